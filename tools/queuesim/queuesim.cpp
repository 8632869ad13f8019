// queuesim: runs the saver's queue model headless and sets its figures, with their 95 %
// confidence intervals, beside the exact figures of the queue's Markov chain.
//
//   queuesim [--lambda X] [--mu1 Y] [--mu2 Z] [--horizon T | --episodes N] [--seed S]
//            [--threads K] [--max-events M] [--sweep FILE] [--svg FILE] [--json] [--quiet]
//
// --episodes runs N episodes of the saver's 14 units from an empty system (the default is
// one) over K threads and sets their means beside the exact expectations of an episode,
// found by uniformization of the chain; --horizon runs one path of length T beside the
// stationary figures. A rate not given is drawn as the saver draws its first episode's:
// after the two colour draws, 0.01 + 9.99 U for lambda, mu1, mu2 in this order, then the
// two origin draws, so that a seed gives the saver's first episode. Without --seed the
// seed comes from the clock; it is reported. --sweep runs each rate set of a file with
// the other options and prints one JSON line per set; --svg writes a plot of L(t).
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
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CommandLine.h"
#include "Plot.h"
#include "queue/QueueModel.h"
#include "queue/Uniform.h"
#include "queuesim/MarkovChain.h"
#include "queuesim/Simulation.h"
#include "queuesim/Transient.h"

namespace {

using qs::QueueModel;
using queuesim::Options;
using Clock = std::chrono::steady_clock;

constexpr int kBadInput = 2;
constexpr int kWriteFailed = 1;

using queuesim::End;
using queuesim::Estimate;
using queuesim::RunResult;

// The handler only stores the signal; every thread of the run looks at it before each
// event. (The store is lock-free, so it is safe in a handler.)
static_assert(std::atomic<int>::is_always_lock_free);
extern "C" void OnStopSignal(int signal) { queuesim::StopSignal().store(signal); }

// The grid of the episode plot and of the exact curve: 14 / 560 = 0.025 time units.
constexpr int kGridSteps = 560;
// The events of a path's plot.
constexpr std::size_t kPathEvents = 2000;

struct Settings {
  double Lambda = 0;
  double Mu1 = 0;
  double Mu2 = 0;
  bool EpisodeMode = true;
  double Horizon = queuesim::kSaverHorizon;
  std::uint64_t Episodes = 1;
  std::uint64_t MaxEvents = queuesim::kDefaultMaxEvents;
  std::uint64_t Seed = 0;
  unsigned Threads = 1;
  bool Json = false;
  bool Progress = false;
};

// A run's figures with what they are held against.
struct Report {
  RunResult Run;
  double WallSeconds = 0;
  std::optional<qs::EpisodeTheory> Episode;  // episodes: the exact expectations
  double MixingTime = 0;                     // horizon: the chain's
};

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

double EventsPerSecond(const Report& r) {
  return r.WallSeconds > 0 ? static_cast<double>(r.Run.Events) / r.WallSeconds : 0;
}

// The shortest text that reads back as the same double.
std::string Shortest(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// The same for a reader of the table: plain digits where the shortest form would take
// an exponent for a number of ordinary size (100000, not 1e+05); it still reads back
// as the same double.
std::string Readable(double value) {
  const double size = std::fabs(value);
  if (size < 1e-5 || size >= 1e16) return Shortest(value);
  char text[48];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  return std::string(text, result.ptr);
}

std::string Whole(std::uint64_t value) { return std::to_string(value); }

const char* StoppedBy(End end) {
  switch (end) {
    case End::MaxEvents:
      return "max-events";
    case End::Interrupted:
      return "SIGINT";
    case End::Terminated:
      return "SIGTERM";
    case End::Complete:
      break;
  }
  return nullptr;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// A figure and its interval as the table shows them: "1.234567 ± 0.001234", or the
// figure alone with the reason there is no interval.
std::string WithInterval(const Estimate& e, const char* none) {
  if (e.HasInterval) return Format("%12.6f ± %-10.6f", e.Mean, e.HalfWidth);
  return Format("%12.6f  %-11s", e.Mean, none);
}

std::string TextOutput(const Settings& s, const Report& r, const qs::MarkovChain& chain) {
  const RunResult& t = r.Run;
  std::string out = "queuesim: lambda " + Readable(s.Lambda) + ", mu1 " + Readable(s.Mu1) + ", mu2 " + Readable(s.Mu2) +
                    ", capacity " + std::to_string(QueueModel::Capacity) + ", seed " + Whole(s.Seed) + "\n";
  if (!s.EpisodeMode) {
    out += "one path of " + Readable(s.Horizon) + " time units from an empty system; intervals by " +
           std::to_string(queuesim::kBatches) + " batch means of " + Readable(t.BatchLength) + " (the chain mixes in " +
           Readable(r.MixingTime) + ")\n";
  } else if (s.Episodes == 1) {
    out += "one episode of " + Readable(s.Horizon) + " time units from an empty system\n";
  } else {
    out += Whole(s.Episodes) + " episodes of " + Readable(s.Horizon) +
           " time units from an empty system, means over episodes, " + std::to_string(t.ThreadsUsed) + " thread(s)\n";
  }
  if (t.Ending != End::Complete) {
    out += "truncated: ";
    out += t.Ending == End::MaxEvents ? "--max-events " + Whole(s.MaxEvents) + " reached"
                                      : std::string(StoppedBy(t.Ending));
    out += " after " + Whole(t.Events) + " events, " + Whole(t.EpisodesRun) + " episode(s) run, ";
    out += t.EpisodesCut <= 1 ? std::string(t.EpisodesCut == 1 ? "the last cut short\n" : "none cut short\n")
                              : Whole(t.EpisodesCut) + " cut short (one on each thread)\n";
  }
  // Why a figure has no interval.
  const char* none = s.EpisodeMode               ? "(1 episode)"
                     : t.Ending != End::Complete ? "(cut short)"
                     : !t.BatchesLongEnough      ? "(short run)"
                                                 : "(no spread)";
  out += '\n';
  if (s.EpisodeMode) {
    const qs::EpisodeTheory& e = *r.Episode;
    out += Format("%-24s %12s %-13s %14s %12s\n", "", "run", "± 95 %", "exact episode", "stationary");
    out += Format("%-24s %s %14.6f %12.6f\n", "E[L]", WithInterval(t.MeanL, none).c_str(), e.MeanL, chain.MeanL());
    out += Format("%-24s %s %14s %12.6f\n", "E[W]", WithInterval(t.MeanW, none).c_str(), "", chain.MeanW());
    out += Format("%-24s %s %14.6f %12.6f\n", "time full / blocking", WithInterval(t.TimeFull, none).c_str(),
                  e.TimeFull, chain.Blocking());
    out += '\n';
    out += Format("%-24s %12s %-13s %14s\n", "per episode", "run", "± 95 %", "exact episode");
    out +=
        Format("%-24s %s %14.6f\n", "arrivals admitted", WithInterval(t.ArrivalsPerEpisode, none).c_str(), e.Arrivals);
    out += Format("%-24s %s %14.6f\n", "lost arrivals", WithInterval(t.LostPerEpisode, none).c_str(), e.Lost);
    out += Format("%-24s %s %14.6f\n", "completions at server 1", WithInterval(t.Completions1PerEpisode, none).c_str(),
                  e.Completions1);
    out += Format("%-24s %s %14.6f\n", "completions at server 2", WithInterval(t.Completions2PerEpisode, none).c_str(),
                  e.Completions2);
  } else {
    out += Format("%-24s %12s %-13s %12s\n", "", "run", "± 95 %", "chain");
    out += Format("%-24s %s %12.6f\n", "E[L]", WithInterval(t.MeanL, none).c_str(), chain.MeanL());
    out += Format("%-24s %s %12.6f\n", "E[W]", WithInterval(t.MeanW, none).c_str(), chain.MeanW());
    out +=
        Format("%-24s %s %12.6f\n", "time full / blocking", WithInterval(t.TimeFull, none).c_str(), chain.Blocking());
  }
  out += '\n';
  out += Format("%-24s %12s\n", "simulated time", Readable(t.SimTime).c_str());
  out += Format("%-24s %12s\n", "arrivals admitted", Whole(t.Arrivals).c_str());
  out += Format("%-24s %12s   (arrival clock ran out while full)\n", "lost arrivals", Whole(t.Lost).c_str());
  out += Format("%-24s %12s\n", "completions at server 1", Whole(t.Completions1).c_str());
  out += Format("%-24s %12s\n", "completions at server 2", Whole(t.Completions2).c_str());
  out += Format("%-24s %12s\n", "events", Whole(t.Events).c_str());
  out += Format("%-24s %12.6f s, %.3g events/s\n", "wall time", r.WallSeconds, EventsPerSecond(r));
  return out;
}

// One JSON object, keys in a fixed order. Every number is finite by construction; a
// value that were not would be written as null, so the output stays JSON.
class JsonObject {
 public:
  JsonObject& Number(const char* key, double value) {
    return Raw(key, std::isfinite(value) ? Shortest(value) : std::string("null"));
  }
  JsonObject& Number(const char* key, std::uint64_t value) { return Raw(key, Whole(value)); }
  JsonObject& Bool(const char* key, bool value) { return Raw(key, value ? "true" : "false"); }
  // A plain ASCII text without quotes or backslashes, or null.
  JsonObject& Text(const char* key, const char* value) {
    return Raw(key, value != nullptr ? std::string("\"") + value + "\"" : std::string("null"));
  }
  JsonObject& Object(const char* key, const JsonObject& inner) { return Raw(key, inner.Str()); }
  [[nodiscard]] std::string Str() const { return "{" + body_ + "}"; }
  // A value already in JSON.
  JsonObject& Raw(const char* key, const std::string& value) {
    if (!body_.empty()) body_ += ", ";
    body_ += std::string("\"") + key + "\": " + value;
    return *this;
  }

 private:
  std::string body_;
};

// [low, high] of a figure's interval, or null.
std::string IntervalJson(const Estimate& e) {
  if (!e.HasInterval) return "null";
  const double low = e.Mean - e.HalfWidth, high = e.Mean + e.HalfWidth;
  if (!std::isfinite(low) || !std::isfinite(high)) return "null";
  return "[" + Shortest(low) + ", " + Shortest(high) + "]";
}

std::string JsonOutput(const Settings& s, const Report& r, const qs::MarkovChain& chain) {
  const RunResult& t = r.Run;
  JsonObject theory;
  theory.Number("mean_l", chain.MeanL()).Number("mean_w", chain.MeanW()).Number("blocking", chain.Blocking());
  JsonObject ci;
  ci.Raw("mean_l", IntervalJson(t.MeanL))
      .Raw("mean_w", IntervalJson(t.MeanW))
      .Raw("time_full", IntervalJson(t.TimeFull));
  JsonObject o;
  o.Number("lambda", s.Lambda)
      .Number("mu1", s.Mu1)
      .Number("mu2", s.Mu2)
      .Number("horizon", s.Horizon)
      .Number("episodes", s.Episodes)
      .Number("seed", s.Seed)
      .Number("max_events", s.MaxEvents)
      .Number("threads", std::uint64_t{t.ThreadsUsed})
      .Bool("truncated", t.Ending != End::Complete)
      .Text("stopped_by", StoppedBy(t.Ending))
      .Number("episodes_run", t.EpisodesRun)
      .Number("episodes_cut", t.EpisodesCut)
      .Number("sim_time", t.SimTime)
      .Number("mean_l", t.MeanL.Mean)
      .Number("mean_w", t.MeanW.Mean)
      .Number("time_full", t.TimeFull.Mean)
      .Object("ci95", ci)
      .Text("ci_method", s.EpisodeMode ? "episodes" : "batch means")
      .Number("arrivals", t.Arrivals)
      .Number("lost", t.Lost)
      .Number("completions1", t.Completions1)
      .Number("completions2", t.Completions2)
      .Number("events", t.Events)
      .Object("theory", theory);
  if (s.EpisodeMode) {
    const qs::EpisodeTheory& e = *r.Episode;
    JsonObject episode;
    episode.Number("mean_l", e.MeanL)
        .Number("time_full", e.TimeFull)
        .Number("arrivals", e.Arrivals)
        .Number("completions1", e.Completions1)
        .Number("completions2", e.Completions2)
        .Number("lost", e.Lost);
    o.Object("episode_theory", episode).Raw("batch_means", "null");
  } else {
    JsonObject batches;
    batches.Number("batches", std::uint64_t{queuesim::kBatches})
        .Number("batch_length", t.BatchLength)
        .Number("mixing_time", r.MixingTime)
        .Bool("long_enough", t.BatchesLongEnough);
    o.Raw("episode_theory", "null").Object("batch_means", batches);
  }
  o.Number("wall_seconds", r.WallSeconds).Number("events_per_second", EventsPerSecond(r));
  return o.Str() + "\n";
}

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

// One run of a rate set, with the exact figures it is held against.
struct Outcome {
  Report Figures;
  std::optional<qs::Transient> Exact;  // episodes: the chain from an empty system
};

Outcome RunSet(const Settings& s, const qs::EngineUniform& first, const qs::MarkovChain& chain, bool plot) {
  Outcome o;
  Report& r = o.Figures;
  queuesim::RunRequest q;
  q.Lambda = s.Lambda;
  q.Mu1 = s.Mu1;
  q.Mu2 = s.Mu2;
  q.Episodes = s.EpisodeMode;
  q.Horizon = s.Horizon;
  q.EpisodeCount = s.Episodes;
  q.MaxEvents = s.MaxEvents;
  q.Seed = s.Seed;
  q.First = first;
  q.Threads = s.Threads;
  if (s.EpisodeMode) {
    o.Exact.emplace(chain, qs::MarkovChain::EmptyState, s.Horizon, kGridSteps);
    r.Episode = qs::EpisodeExpectations(chain, *o.Exact);
    q.GridSteps = plot ? kGridSteps : 0;
  } else {
    r.MixingTime = qs::MixingTime(chain);
    q.MixingTime = r.MixingTime;
    q.PathEvents = plot ? kPathEvents : 0;
  }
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
  return o;
}

// The plot's title: the rates and the run.
std::string PlotTitle(const Settings& s, const RunResult& t) {
  std::string title = "lambda " + Readable(s.Lambda) + ", mu1 " + Readable(s.Mu1) + ", mu2 " + Readable(s.Mu2) + ", ";
  title += s.EpisodeMode ? Whole(t.EpisodesRun) + " episode(s)" : "one path of " + Readable(s.Horizon);
  return title + ", seed " + Whole(s.Seed);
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

  Settings s;
  s.Json = o.Json || o.Sweep.has_value();
  s.Progress = !o.Quiet && isatty(STDERR_FILENO) == 1;
  s.Seed = o.Seed.value_or(ClockSeed());
  s.EpisodeMode = !o.Horizon.has_value();
  s.Horizon = o.Horizon.value_or(queuesim::kSaverHorizon);
  s.Episodes = o.Episodes.value_or(1);
  s.MaxEvents = o.MaxEvents;
  s.Threads = static_cast<unsigned>(o.Threads.value_or(std::min<std::uint64_t>(Cores(), queuesim::kMaxThreads)));

  std::vector<queuesim::RateSet> sets;
  if (o.Sweep) {
    std::string why;
    const std::optional<std::string> text = ReadFile(*o.Sweep, why);
    if (!text) return BadInput("--sweep cannot read " + queuesim::QuotedValue(*o.Sweep) + ": " + why);
    queuesim::SweepFile file = queuesim::ParseSweep(*text);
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
    if (!o.Lambda || !o.Mu1 || !o.Mu2) {
      uniform.Draw();  // the colour's two draws
      uniform.Draw();
      const double drawnLambda = 0.01 + 9.99 * uniform.Draw();
      const double drawnMu1 = 0.01 + 9.99 * uniform.Draw();
      const double drawnMu2 = 0.01 + 9.99 * uniform.Draw();
      uniform.Draw();  // the origin's two draws
      uniform.Draw();
      sets.push_back({o.Lambda.value_or(drawnLambda), o.Mu1.value_or(drawnMu1), o.Mu2.value_or(drawnMu2)});
    } else {
      sets.push_back({*o.Lambda, *o.Mu1, *o.Mu2});
    }
  }

  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);

  // Each rate set runs as its own run would: a sweep's lines are the runs of those rates
  // with the same options and seed, so that they differ only by the rates.
  End ending = End::Complete;
  for (const queuesim::RateSet& set : sets) {
    s.Lambda = set.Lambda;
    s.Mu1 = set.Mu1;
    s.Mu2 = set.Mu2;
    const qs::MarkovChain chain(s.Lambda, s.Mu1, s.Mu2);
    const Outcome outcome = RunSet(s, uniform, chain, plot != nullptr);
    const Report& r = outcome.Figures;
    ending = r.Run.Ending;
    if (!WriteOut(s.Json ? JsonOutput(s, r, chain) : TextOutput(s, r, chain))) {
      if (plot != nullptr) std::fclose(plot);
      return kWriteFailed;
    }
    if (plot != nullptr) {
      std::string svg;
      if (s.EpisodeMode) {
        std::vector<double> exact;
        for (int j = 0; j <= kGridSteps; ++j) exact.push_back(outcome.Exact->MeanLAt(j));
        svg = queuesim::EpisodePlot(PlotTitle(s, r.Run), s.Horizon, r.Run.MeanLOnGrid, exact, chain.MeanL());
      } else {
        svg = queuesim::PathPlot(PlotTitle(s, r.Run), r.Run.Path, chain.MeanL());
      }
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
