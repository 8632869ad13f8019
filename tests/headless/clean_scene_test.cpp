// The clean scene: a minute of the real show (real glyphs, a fixed seed, virtual
// time) at 1920 x 1080, where after every event the screen holds no ink that a
// fresh drawing of the present state would not put there: nothing left by a walk
// below or beside the walk lane, in the queue slots, the server cells or the exit
// lanes, and nothing between the fields of the parameter and status lines; nor
// is anything of what stands now missing, but for the one row that the show's own
// clear of server 1's cell takes from the asterisk below it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "HeadlessShow.h"
#include "Reference.h"
#include "platform/freetype/FreeTypeGlyphs.h"

namespace qs {
namespace {

using headless::Config;
using headless::Difference;
using headless::HeadlessShow;
using headless::Moment;
using headless::Reference;
using headless::SceneRecord;

constexpr std::uint64_t kSeed = 20240611;

class CleanSceneTest : public ::testing::TestWithParam<int> {};

TEST_P(CleanSceneTest, AMinuteOfTheShowLeavesNoInkWhereNothingIsDrawnNow) {
  const Config config{kSeed, 1920 * GetParam() / 96, 1080 * GetParam() / 96, GetParam()};
  FreeTypeGlyphs glyphs;
  HeadlessShow show(config, glyphs);
  SceneRecord record;
  show.SetDrawingObserver(&record);
  Reference reference(config.Width, config.Height, config.Dpi, glyphs);

  int completions[3] = {0, 0, 0}, busyCompletions = 0, episodes = 0, compared = 0;
  std::string letters;
  int failures = 0, lostEvents = 0, maxLost = 0;
  show.Run([&](const Moment& m) {
    const Form1& form = show.Show();
    const QueueModel& model = form.Model();
    record.EventEnded(model);
    const bool arrival = m.Kind == QueueModel::Arrival;
    const int after = model.InSystem;
    if (!arrival) {
      ++completions[m.Kind == QueueModel::CompletionAt1 ? 1 : 2];
      if (after + 1 >= 3) ++busyCompletions;
    } else {
      letters += model.CustomerLetter[static_cast<std::size_t>(after - 1)];
    }
    const Difference d = CheckScene(show.Buffer(), form, show.Drawing().ForeColour(), record, reference);
    ++compared;
    if (d.lost > 0) {
      ++lostEvents;
      maxLost = std::max(maxLost, d.lost);
    }
    if (d.lostElsewhere > 0 && ++failures <= 5)
      ADD_FAILURE() << "after event " << m.Event << ": " << d.lostElsewhere
                    << " device pixels of what stands now are missing, first at scene" << d.lostWhere;
    if (d.stray > 0 && ++failures <= 5)
      ADD_FAILURE() << "after event " << m.Event << " (episode " << m.Episode << ", L " << after << ", "
                    << (arrival ? "arrival" : "completion") << "): " << d.stray
                    << " stray device pixels, first at scene" << d.where;
    if (m.EndsEpisode) ++episodes;
    return !(m.EndsEpisode && show.ShowTimeNs() >= 60'000'000'000);
  });
  // The run was the kind that leaves traces when the text is wrong: about a minute,
  // completions at both servers with a queue, many letters.
  EXPECT_GE(show.ShowTimeNs(), 60'000'000'000);
  EXPECT_LE(show.ShowTimeNs(), 120'000'000'000);
  EXPECT_GE(episodes, 1);
  EXPECT_GE(completions[1], 10);
  EXPECT_GE(completions[2], 10);
  EXPECT_GE(busyCompletions, 10);
  for (char c : std::string("JQWMTAVY")) EXPECT_NE(letters.find(c), std::string::npos) << c << " never walked";
  std::printf("%d events compared over %d episodes, %.1f s of show, completions %d + %d (%d with L >= 3); "
              "the asterisk under server 1 short of ink after %d events, at most %d device pixels\n",
              compared, episodes, static_cast<double>(show.ShowTimeNs()) / 1e9, completions[1], completions[2],
              busyCompletions, lostEvents, maxLost);
}

INSTANTIATE_TEST_SUITE_P(Dpis, CleanSceneTest, ::testing::Values(96, 144));

}  // namespace
}  // namespace qs
