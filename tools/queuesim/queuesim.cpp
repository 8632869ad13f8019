// queuesim: runs the saver's queue model headless and sets its figures beside the
// stationary figures of the queue's Markov chain.
//
//   queuesim [--lambda X] [--mu1 Y] [--mu2 Z] [--horizon T | --episodes N] [--seed S]
//            [--max-events M] [--json] [--quiet]
//
// --horizon runs one episode of length T; --episodes runs N episodes of the saver's 14
// units and reports their means (the default is one such episode). A rate not given is
// drawn as the saver draws its first episode's: after the two colour draws, 0.01 + 9.99 U
// for lambda, mu1, mu2 in this order, then the two origin draws, so that a seed gives the
// saver's first episode. Without --seed the seed comes from the clock; it is reported.
//
// A run ends at its horizon, after --max-events events, or at the first event after
// SIGINT or SIGTERM; the last two print the figures so far, marked truncated. On a
// terminal a progress line on stderr tells how far a long run has come.
//
// Exit status: 0 figures written; 2 bad input (one line on stderr naming the option,
// nothing on stdout); 1 the figures could not be written; 130 / 143 ended by SIGINT /
// SIGTERM, with the figures written.
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "queue/QueueModel.h"
#include "queue/Uniform.h"
#include "queuesim/MarkovChain.h"

namespace {

using qs::QueueModel;
using queuesim::Options;
using Clock = std::chrono::steady_clock;

constexpr int kBadInput = 2;
constexpr int kWriteFailed = 1;

// The signal that asks the run to end, 0 while none has come. The handler does nothing
// else; the run looks at it before every event.
volatile std::sig_atomic_t gStopSignal = 0;

extern "C" void OnStopSignal(int signal) { gStopSignal = signal; }

struct Settings {
  double Lambda = 0;
  double Mu1 = 0;
  double Mu2 = 0;
  double Horizon = queuesim::kSaverHorizon;
  std::uint64_t Episodes = 1;
  std::uint64_t MaxEvents = queuesim::kDefaultMaxEvents;
  std::uint64_t Seed = 0;
  bool Json = false;
  bool Progress = false;
};

enum class End { Complete, MaxEvents, Interrupted, Terminated };

struct Totals {
  double MeanL = 0;     // one episode: its E[L]; several: the mean of their E[L]
  double MeanW = 0;     // one episode: its MeanW; several: the mean of the MeanW of those with a completion
  double TimeFull = 0;  // fraction of the simulated time with the system full
  double SimTime = 0;   // simulated time over all episodes run
  std::uint64_t EpisodesRun = 0;
  std::uint64_t Arrivals = 0;
  std::uint64_t Lost = 0;
  std::uint64_t Completions1 = 0;
  std::uint64_t Completions2 = 0;
  std::uint64_t Events = 0;
  double WallSeconds = 0;
  End Ending = End::Complete;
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
// taken a quarter of a second. The clock is read only every kCheckEvery events.
class Progress {
 public:
  static constexpr std::uint64_t kCheckEvery = 1u << 18;  // about 10 ms of events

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

// What one episode gave.
struct EpisodeFigures {
  double MeanL = 0;
  double MeanW = 0;
  double TimeFull = 0;
  double Length = 0;
  std::int64_t Completions = 0;
};

// One episode through the model's whole-event call, counting what the model's state
// shows. An arrival is lost when its clock runs out while the system is full: the
// completion that is selected instead lets the clock run below 0, and it is redrawn at
// the next event. (The model's one arrival clock runs out at most once per event, so
// these are fewer than a Poisson stream's arrivals into a full system; the fraction
// of time full is the measure that compares with the blocking probability.)
EpisodeFigures RunEpisode(QueueModel& model, const Settings& s, std::uint64_t episode, Totals& totals,
                          Progress* progress) {
  model.ResetEpisode(s.Lambda, s.Mu1, s.Mu2);
  EpisodeFigures e;
  while (model.SimTime < s.Horizon) {
    if (gStopSignal != 0) {
      totals.Ending = gStopSignal == SIGTERM ? End::Terminated : End::Interrupted;
      break;
    }
    if (totals.Events >= s.MaxEvents) {
      totals.Ending = End::MaxEvents;
      break;
    }
    if (progress != nullptr && totals.Events % Progress::kCheckEvery == 0) {
      const double fraction =
          (static_cast<double>(episode) + model.SimTime / s.Horizon) / static_cast<double>(s.Episodes);
      progress->Tick(totals.Events, totals.SimTime + model.SimTime, fraction);
    }
    const qs::EventRecord event = model.RunEvent();
    ++totals.Events;
    if (event.Before == QueueModel::Capacity) {
      e.TimeFull += model.Dt;
      if (model.ArrivalClock <= model.Dt) ++totals.Lost;
    }
    if (event.Kind == QueueModel::Arrival) {
      ++totals.Arrivals;
    } else {
      ++(event.Kind == QueueModel::CompletionAt1 ? totals.Completions1 : totals.Completions2);
    }
  }
  e.MeanL = model.MeanL;
  e.MeanW = model.MeanW;
  e.Length = model.SimTime;
  e.Completions = model.Completions;
  return e;
}

Totals Run(qs::EngineUniform& uniform, const Settings& s) {
  QueueModel model(uniform);
  for (int k = 0; k < QueueModel::LetterCount; ++k)
    model.Alphabet[static_cast<std::size_t>(k)] = static_cast<qs::Letter>('A' + k);
  Totals t;
  double sumL = 0, sumW = 0, full = 0;
  std::uint64_t withCompletion = 0;
  const auto start = Clock::now();
  Progress progress(s, start);
  for (std::uint64_t n = 0; n < s.Episodes && t.Ending == End::Complete; ++n) {
    const std::uint64_t before = t.Events;
    const EpisodeFigures e = RunEpisode(model, s, n, t, s.Progress ? &progress : nullptr);
    if (t.Events == before) break;  // stopped before the episode's first event
    ++t.EpisodesRun;
    sumL += e.MeanL;
    full += e.TimeFull;
    t.SimTime += e.Length;
    if (e.Completions > 0) {
      sumW += e.MeanW;
      ++withCompletion;
    }
  }
  t.WallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  progress.Clear();
  if (t.EpisodesRun > 0) t.MeanL = sumL / static_cast<double>(t.EpisodesRun);
  if (withCompletion > 0) t.MeanW = sumW / static_cast<double>(withCompletion);
  if (t.SimTime > 0) t.TimeFull = full / t.SimTime;
  return t;
}

double EventsPerSecond(const Totals& t) {
  return t.WallSeconds > 0 ? static_cast<double>(t.Events) / t.WallSeconds : 0;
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

std::string TextOutput(const Settings& s, const Totals& t, const qs::MarkovChain& chain) {
  std::string out = "queuesim: lambda " + Readable(s.Lambda) + ", mu1 " + Readable(s.Mu1) + ", mu2 " + Readable(s.Mu2) +
                    ", capacity " + std::to_string(QueueModel::Capacity) + ", seed " + Whole(s.Seed) + "\n";
  if (s.Episodes == 1) {
    out += "one episode of " + Readable(s.Horizon) + " time units\n";
  } else {
    out += Whole(s.Episodes) + " episodes of " + Readable(s.Horizon) + " time units, means over episodes\n";
  }
  if (t.Ending != End::Complete) {
    out += "truncated: ";
    out += t.Ending == End::MaxEvents ? "--max-events " + Whole(s.MaxEvents) + " reached"
                                      : std::string(StoppedBy(t.Ending));
    out += " after " + Whole(t.Events) + " events, " + Whole(t.EpisodesRun) + " episode(s) run, the last cut short\n";
  }
  out += '\n';
  out += Format("%-24s %12s %12s\n", "", "run", "chain");
  out += Format("%-24s %12.6f %12.6f\n", "E[L]", t.MeanL, chain.MeanL());
  out += Format("%-24s %12.6f %12.6f\n", "E[W]", t.MeanW, chain.MeanW());
  out += Format("%-24s %12.6f %12.6f\n", "time full / blocking", t.TimeFull, chain.Blocking());
  out += '\n';
  out += Format("%-24s %12s\n", "simulated time", Readable(t.SimTime).c_str());
  out += Format("%-24s %12s\n", "arrivals admitted", Whole(t.Arrivals).c_str());
  out += Format("%-24s %12s   (arrival clock ran out while full)\n", "lost arrivals", Whole(t.Lost).c_str());
  out += Format("%-24s %12s\n", "completions at server 1", Whole(t.Completions1).c_str());
  out += Format("%-24s %12s\n", "completions at server 2", Whole(t.Completions2).c_str());
  out += Format("%-24s %12s\n", "events", Whole(t.Events).c_str());
  out += Format("%-24s %12.6f s, %.3g events/s\n", "wall time", t.WallSeconds, EventsPerSecond(t));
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

 private:
  JsonObject& Raw(const char* key, const std::string& value) {
    if (!body_.empty()) body_ += ", ";
    body_ += std::string("\"") + key + "\": " + value;
    return *this;
  }
  std::string body_;
};

std::string JsonOutput(const Settings& s, const Totals& t, const qs::MarkovChain& chain) {
  JsonObject theory;
  theory.Number("mean_l", chain.MeanL()).Number("mean_w", chain.MeanW()).Number("blocking", chain.Blocking());
  JsonObject o;
  o.Number("lambda", s.Lambda)
      .Number("mu1", s.Mu1)
      .Number("mu2", s.Mu2)
      .Number("horizon", s.Horizon)
      .Number("episodes", s.Episodes)
      .Number("seed", s.Seed)
      .Number("max_events", s.MaxEvents)
      .Bool("truncated", t.Ending != End::Complete)
      .Text("stopped_by", StoppedBy(t.Ending))
      .Number("episodes_run", t.EpisodesRun)
      .Number("sim_time", t.SimTime)
      .Number("mean_l", t.MeanL)
      .Number("mean_w", t.MeanW)
      .Number("time_full", t.TimeFull)
      .Number("arrivals", t.Arrivals)
      .Number("lost", t.Lost)
      .Number("completions1", t.Completions1)
      .Number("completions2", t.Completions2)
      .Number("events", t.Events)
      .Object("theory", theory)
      .Number("wall_seconds", t.WallSeconds)
      .Number("events_per_second", EventsPerSecond(t));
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

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const queuesim::ParseResult parsed = queuesim::ParseCommandLine(args);
  if (!parsed.Error.empty()) return BadInput(parsed.Error);
  const Options& o = parsed.Parsed;
  if (o.Help) return WriteOut(queuesim::HelpText()) ? 0 : kWriteFailed;

  Settings s;
  s.Json = o.Json;
  s.Progress = !o.Quiet && isatty(STDERR_FILENO) == 1;
  s.Seed = o.Seed.value_or(ClockSeed());
  s.Horizon = o.Horizon.value_or(queuesim::kSaverHorizon);
  s.Episodes = o.Episodes.value_or(1);
  s.MaxEvents = o.MaxEvents;

  qs::EngineUniform uniform(s.Seed);
  if (!o.Lambda || !o.Mu1 || !o.Mu2) {
    uniform.Draw();  // the colour's two draws
    uniform.Draw();
    const double drawnLambda = 0.01 + 9.99 * uniform.Draw();
    const double drawnMu1 = 0.01 + 9.99 * uniform.Draw();
    const double drawnMu2 = 0.01 + 9.99 * uniform.Draw();
    uniform.Draw();  // the origin's two draws
    uniform.Draw();
    s.Lambda = o.Lambda.value_or(drawnLambda);
    s.Mu1 = o.Mu1.value_or(drawnMu1);
    s.Mu2 = o.Mu2.value_or(drawnMu2);
  } else {
    s.Lambda = *o.Lambda;
    s.Mu1 = *o.Mu1;
    s.Mu2 = *o.Mu2;
  }

  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);

  const qs::MarkovChain chain(s.Lambda, s.Mu1, s.Mu2);
  const Totals totals = Run(uniform, s);
  if (!WriteOut(s.Json ? JsonOutput(s, totals, chain) : TextOutput(s, totals, chain))) return kWriteFailed;
  switch (totals.Ending) {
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
