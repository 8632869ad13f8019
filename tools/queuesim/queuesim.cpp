// queuesim: runs the saver's queue headless, or the same queue with any number of servers
// and any room, and sets its figures, with their 95 % confidence intervals, beside the
// exact figures of the queue's Markov chain.
//
//   queuesim [--lambda X] [--mu R1,R2,... | --mu1 Y --mu2 Z] [--capacity K]
//            [--horizon T | --episodes N] [--seed S] [--threads P] [--max-events M]
//            [--sweep FILE] [--svg FILE] [--json] [--quiet]
//
// --episodes runs N episodes of the saver's 14 units from an empty system (the default is
// one) over P threads and sets their means beside the exact expectations of an episode,
// found by uniformization of the chain; --horizon runs one path of length T beside the
// stationary figures. Without --mu, a rate not given is drawn as the saver draws its
// first episode's: after the two colour draws, 0.01 + 9.99 U for lambda, mu1, mu2 in this
// order, then the two origin draws, so that a seed gives the saver's first episode.
// Without --seed the seed comes from the clock; it is reported. --sweep runs each rate set
// of a file with the other options and prints one JSON line per set; --svg writes a plot
// of L(t).
//
// A run ends at its horizon, after --max-events events, or at the first event after
// SIGINT or SIGTERM; the last two print the figures so far, marked truncated. On a
// terminal a progress line on stderr tells how far a long run has come.
//
// Exit status: 0 figures written; 2 bad input (one line on stderr naming the option,
// nothing on stdout); 1 the figures or the plot could not be written; 130 / 143 ended
// by SIGINT / SIGTERM, with the figures written.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CommandLine.h"
#include "Plot.h"
#include "queue/Uniform.h"
#include "queuesim/MarkovChain.h"
#include "queuesim/Report.h"
#include "queuesim/Simulation.h"
#include "queuesim/Transient.h"

namespace {

using queuesim::Options;
using queuesim::Readable;
using queuesim::Settings;
using Clock = std::chrono::steady_clock;

constexpr int kBadInput = 2;
constexpr int kWriteFailed = 1;

using queuesim::End;
using queuesim::Report;
using queuesim::RunResult;
using queuesim::Theory;

// The handler only stores the signal; every thread of the run looks at it before each
// event. (The store is lock-free, so it is safe in a handler.)
static_assert(std::atomic<int>::is_always_lock_free);
extern "C" void OnStopSignal(int signal) { queuesim::StopSignal().store(signal); }

// The grid of the episode plot and of the exact curve: 14 / 560 = 0.025 time units.
constexpr int kGridSteps = 560;
// The events of a path's plot.
constexpr std::size_t kPathEvents = 2000;

// A span of seconds as the progress line gives it.
std::string Duration(double seconds) {
  char text[32];
  if (seconds < 90) {
    std::snprintf(text, sizeof text, "%.0f s", seconds);
  } else if (seconds < 5400) {
    std::snprintf(text, sizeof text, "%.0f min", seconds / 60);
  } else {
    std::snprintf(text, sizeof text, "%.1f h", seconds / 3600);
  }
  return text;
}

// The progress line on stderr: events, simulated time, events per second and an
// estimate of the time left, rewritten in place a few times a second once a run has
// taken a quarter of a second. The run calls Tick only every so many events (its
// own rule), so reading the clock here costs nothing that counts.
class Progress {
 public:
  Progress(const Settings& s, Clock::time_point start) : s_(s), start_(start), next_(start + kInterval) {}

  // fraction: how much of the run is done by its horizon or episodes, 0 to 1.
  void Tick(std::uint64_t events, double simTime, double fraction) {
    const auto now = Clock::now();
    if (now < next_) return;
    next_ = now + kInterval;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    const double byEvents = static_cast<double>(events) / static_cast<double>(s_.MaxEvents);
    const double done = std::fmax(fraction, byEvents);
    char line[160];
    std::snprintf(line, sizeof line, "\rqueuesim: %llu events, simulated time %.6g, %.3g events/s",
                  static_cast<unsigned long long>(events), simTime, static_cast<double>(events) / elapsed);
    std::string text = line;
    if (done > 0) text += ", about " + Duration(elapsed * (1 - done) / done) + " left";
    text += "\033[K";
    std::fputs(text.c_str(), stderr);
    shown_ = true;
  }

  // Clears the line, when one was shown.
  void Clear() const {
    if (shown_) std::fputs("\r\033[K", stderr);
  }

 private:
  static constexpr std::chrono::milliseconds kInterval{250};
  const Settings& s_;
  Clock::time_point start_;
  Clock::time_point next_;
  bool shown_ = false;
};

int BadInput(const std::string& message) {
  std::fprintf(stderr, "queuesim: %s\n", message.c_str());
  return kBadInput;
}

// Writes the whole text to stdout and makes sure it got there.
bool WriteOut(const std::string& text) {
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  const bool flushed = std::fflush(stdout) == 0;
  if (written && flushed && std::ferror(stdout) == 0) return true;
  const int error = errno;
  std::fprintf(stderr, "queuesim: could not write the figures to standard output: %s\n",
               error != 0 ? std::strerror(error) : "write error");
  return false;
}

// The seed from the clock, for a run without --seed.
std::uint64_t ClockSeed() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

// The cores this process may run on.
unsigned Cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
  return std::max(1u, std::thread::hardware_concurrency());
}

// A file's whole text, up to a limit; nothing, with the reason, when it cannot be read.
constexpr std::size_t kMaxSweepBytes = 16u << 20;
std::optional<std::string> ReadFile(const std::string& path, std::string& why) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    why = std::strerror(errno);
    return std::nullopt;
  }
  std::string text;
  char buffer[1 << 16];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() <= kMaxSweepBytes) text.append(buffer, got);
  const bool failed = std::ferror(f) != 0;
  const int error = errno;
  std::fclose(f);
  if (failed) {
    why = std::strerror(error);
    return std::nullopt;
  }
  if (text.size() > kMaxSweepBytes) {
    why = "larger than 16 MiB";
    return std::nullopt;
  }
  return text;
}

// The exact figures for the rate set: the stationary chain, and for episodes its
// transient from an empty system (on the plot's grid), or for a path its mixing time.
Theory TheoryOf(const Settings& s) {
  Theory t;
  t.ChainMissing = qs::MarkovChain::Unavailable(s.Rates);
  if (!t.ChainMissing.empty()) {
    t.MixingTime = std::numeric_limits<double>::infinity();
    t.MixingMissing = "no exact chain";
    return t;
  }
  t.Chain.emplace(s.Lambda, s.Rates, s.Capacity);
  if (s.EpisodeMode) {
    t.Exact.emplace(*t.Chain, qs::MarkovChain::EmptyState, s.Horizon, kGridSteps);
    if (t.Exact->Complete()) {
      t.Episode = qs::EpisodeExpectations(*t.Chain, *t.Exact);
    } else {
      t.EpisodeMissing = "its solution over the episode would take more than " +
                         queuesim::Shortest(qs::Transient::kWorkLimit) + " operations on its " +
                         std::to_string(t.Chain->StateCount()) + " states";
      t.Exact.reset();
    }
  } else {
    t.MixingTime = qs::MixingTime(*t.Chain);
    if (!std::isfinite(t.MixingTime)) {
      t.MixingMissing = "not found within " + queuesim::Shortest(qs::Transient::kWorkLimit) + " operations on its " +
                        std::to_string(t.Chain->StateCount()) + " states";
    }
  }
  return t;
}

// One run of a rate set.
Report RunSet(const Settings& s, const qs::EngineUniform& first, const Theory& theory, bool plot) {
  Report r;
  r.Exact = &theory;
  queuesim::RunRequest q;
  q.Lambda = s.Lambda;
  q.Rates = s.Rates;
  q.Capacity = s.Capacity;
  q.Episodes = s.EpisodeMode;
  q.Horizon = s.Horizon;
  q.EpisodeCount = s.Episodes;
  q.MaxEvents = s.MaxEvents;
  q.Seed = s.Seed;
  q.First = first;
  q.Threads = s.Threads;
  q.GridSteps = s.EpisodeMode && plot ? kGridSteps : 0;
  q.PathEvents = !s.EpisodeMode && plot ? kPathEvents : 0;
  q.MixingTime = std::isfinite(theory.MixingTime) ? theory.MixingTime : 0;
  const auto start = Clock::now();
  Progress progress(s, start);
  if (s.Progress) {
    q.Progress = [&progress](std::uint64_t events, double simTime, double fraction) {
      progress.Tick(events, simTime, fraction);
    };
  }
  r.Run = queuesim::Run(q);
  r.WallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  progress.Clear();
  return r;
}

// The plot's title: the queue and the run.
std::string PlotTitle(const Settings& s, const RunResult& t) {
  std::string title = queuesim::QueueText(s) + ", ";
  title += s.EpisodeMode ? std::to_string(t.EpisodesRun) + " episode(s)" : "one path of " + Readable(s.Horizon);
  return title + ", seed " + std::to_string(s.Seed);
}

// The plot of a run, with the exact curves where the theory gives them.
std::string PlotOf(const Settings& s, const Report& r) {
  const Theory& theory = *r.Exact;
  const std::optional<double> stationary = theory.Chain ? std::optional<double>(theory.Chain->MeanL()) : std::nullopt;
  if (!s.EpisodeMode) return queuesim::PathPlot(PlotTitle(s, r.Run), r.Run.Path, stationary);
  std::vector<double> exact;
  if (theory.Exact) {
    for (int j = 0; j <= kGridSteps; ++j) exact.push_back(theory.Exact->MeanLAt(j));
  }
  return queuesim::EpisodePlot(PlotTitle(s, r.Run), s.Horizon, r.Run.MeanLOnGrid, exact, stationary);
}

int ExitStatus(End ending) {
  switch (ending) {
    case End::Interrupted:
      return 128 + SIGINT;
    case End::Terminated:
      return 128 + SIGTERM;
    case End::Complete:
    case End::MaxEvents:
      break;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const queuesim::ParseResult parsed = queuesim::ParseCommandLine(args);
  if (!parsed.Error.empty()) return BadInput(parsed.Error);
  const Options& o = parsed.Parsed;
  if (o.Help) return WriteOut(queuesim::HelpText()) ? 0 : kWriteFailed;
  if (o.Version) return WriteOut(queuesim::VersionText()) ? 0 : kWriteFailed;

  Settings s;
  s.Json = o.Json || o.Sweep.has_value();
  s.Progress = !o.Quiet && isatty(STDERR_FILENO) == 1;
  s.Seed = o.Seed.value_or(ClockSeed());
  s.EpisodeMode = !o.Horizon.has_value();
  s.Horizon = o.Horizon.value_or(queuesim::kSaverHorizon);
  s.Episodes = o.Episodes.value_or(1);
  s.MaxEvents = o.MaxEvents;
  s.Capacity = o.Capacity.value_or(queuesim::kSaverCapacity);
  s.Threads = static_cast<unsigned>(o.Threads.value_or(std::min<std::uint64_t>(Cores(), queuesim::kMaxThreads)));

  std::vector<queuesim::RateSet> sets;
  if (o.Sweep) {
    std::string why;
    const std::optional<std::string> text = ReadFile(*o.Sweep, why);
    if (!text) return BadInput("--sweep cannot read " + queuesim::QuotedValue(*o.Sweep) + ": " + why);
    queuesim::SweepFile file = queuesim::ParseSweep(*text, o.Mu.value_or(std::vector<double>{}));
    if (!file.Error.empty()) return BadInput("--sweep " + queuesim::QuotedValue(*o.Sweep) + ": " + file.Error);
    sets = std::move(file.Sets);
  }
  std::FILE* plot = nullptr;
  if (o.Svg) {
    plot = std::fopen(o.Svg->c_str(), "wb");
    if (plot == nullptr) {
      return BadInput("--svg cannot write " + queuesim::QuotedValue(*o.Svg) + ": " + std::strerror(errno));
    }
  }

  qs::EngineUniform uniform(s.Seed);
  if (!o.Sweep) {
    if (!o.Lambda || (!o.Mu && (!o.Mu1 || !o.Mu2))) {
      uniform.Draw();  // the colour's two draws
      uniform.Draw();
      const double drawnLambda = 0.01 + 9.99 * uniform.Draw();
      const double drawnMu1 = 0.01 + 9.99 * uniform.Draw();
      const double drawnMu2 = 0.01 + 9.99 * uniform.Draw();
      uniform.Draw();  // the origin's two draws
      uniform.Draw();
      sets.push_back({o.Lambda.value_or(drawnLambda),
                      o.Mu ? *o.Mu : std::vector<double>{o.Mu1.value_or(drawnMu1), o.Mu2.value_or(drawnMu2)}});
    } else {
      sets.push_back({*o.Lambda, o.Mu ? *o.Mu : std::vector<double>{*o.Mu1, *o.Mu2}});
    }
  }

  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);

  // Each rate set runs as its own run would: a sweep's lines are the runs of those rates
  // with the same options and seed, so that they differ only by the rates.
  End ending = End::Complete;
  for (const queuesim::RateSet& set : sets) {
    s.Lambda = set.Lambda;
    s.Rates = set.Rates;
    const Theory theory = TheoryOf(s);
    const Report r = RunSet(s, uniform, theory, plot != nullptr);
    ending = r.Run.Ending;
    if (!WriteOut(s.Json ? queuesim::JsonReport(s, r) : queuesim::TextReport(s, r))) {
      if (plot != nullptr) std::fclose(plot);
      return kWriteFailed;
    }
    if (plot != nullptr) {
      const std::string svg = PlotOf(s, r);
      errno = 0;
      const bool written = std::fwrite(svg.data(), 1, svg.size(), plot) == svg.size();
      const bool closed = std::fclose(plot) == 0;
      if (!written || !closed) {
        std::fprintf(stderr, "queuesim: could not write the plot to %s: %s\n", queuesim::QuotedValue(*o.Svg).c_str(),
                     errno != 0 ? std::strerror(errno) : "write error");
        return kWriteFailed;
      }
    }
    if (ending == End::Interrupted || ending == End::Terminated) break;
  }
  return ExitStatus(ending);
}
