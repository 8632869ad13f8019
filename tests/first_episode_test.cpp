// queuesim given no rates runs the saver's first episode: for a seed, the rates it
// reports and its one episode are those of the show started with that seed, to the
// bit. The show here is the real one, with the program's own uniform source, on the
// fake host's virtual clock; queuesim is the program as built, run as a script would.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fakes.h"
#include "queue/Uniform.h"
#include "recording.h"
#include "saver/Form1.h"

namespace qs {
namespace {

using testing::FakeHost;
using testing::RecordingSurface;

// What `queuesim --json --seed S` writes.
std::string QueuesimJson(std::uint64_t seed) {
  const std::string command = std::string(QS_QUEUESIM) + " --json --quiet --seed " + std::to_string(seed);
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string out;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  EXPECT_EQ(pclose(pipe), 0) << command;
  return out;
}

// The number of one of its members, the first of that name: the run's own figures
// come before the theory's, which repeat some of their names.
double Member(const std::string& json, const std::string& name) {
  const std::string key = "\"" + name + "\": ";
  const std::size_t at = json.find(key);
  if (at == std::string::npos) {
    ADD_FAILURE() << "queuesim's JSON has no " << name << ": " << json;
    return -1;
  }
  return std::strtod(json.c_str() + at + key.size(), nullptr);
}

// The show's first episode from the host's seed, stopped as it ends.
struct FirstEpisode {
  explicit FirstEpisode(std::uint64_t seed) {
    host.seed = seed;
    host.surface = &surface;
    form.SetShowObserver(&host);
    host.onEpisodeEnd = [this](std::size_t) { form.RequestStop(); };
    form.Form_Load();
  }
  FakeHost host;
  RecordingSurface surface{1920, 1080};
  EngineUniform uniform;
  Form1 form{host, surface.Drawing(), uniform, host};
};

TEST(FirstEpisode, QueuesimWithoutRatesRunsTheSaversFirstEpisodeOfItsSeed) {
  for (const std::uint64_t seed :
       {std::uint64_t{1}, std::uint64_t{4711}, std::uint64_t{20240611}, std::uint64_t{18446744073709551615u}}) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    const FirstEpisode show(seed);
    const QueueModel& model = show.form.Model();
    ASSERT_EQ(show.host.episodes.size(), 1u);
    const std::string json = QueuesimJson(seed);
    // The rates as drawn, after the colour's two draws and before the origin's.
    EXPECT_EQ(Member(json, "lambda"), model.Lambda);
    EXPECT_EQ(Member(json, "mu1"), model.Mu1);
    EXPECT_EQ(Member(json, "mu2"), model.Mu2);
    // The episode from the stream after the origin's draws: every event the same.
    EXPECT_EQ(Member(json, "episodes_run"), 1);
    EXPECT_EQ(Member(json, "sim_time"), model.SimTime);
    EXPECT_EQ(Member(json, "completions1"), model.Count1);
    EXPECT_EQ(Member(json, "completions2"), model.Count2);
  }
}

}  // namespace
}  // namespace qs
