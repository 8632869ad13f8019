// queuesim: runs the saver's queue model headless and sets its figures beside the
// stationary figures of the queue's Markov chain.
//
//   queuesim --lambda X --mu1 Y --mu2 Z [--horizon T | --episodes N] [--seed S] [--json]
//
// --horizon runs one episode of length T; --episodes runs N episodes of the saver's 14
// units and reports their means (the default is one such episode). A rate not given is
// drawn as the saver draws its first episode's: after the two colour draws, 0.01 + 9.99 U
// for lambda, mu1, mu2 in this order, then the two origin draws, so that a seed gives the
// saver's first episode. Without --seed the seed comes from the clock; it is reported.
//
// Bad input gets one line on stderr naming the option, exit status 2 and no output.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "queuesim/MarkovChain.h"
#include "queue/QueueModel.h"
#include "queue/Uniform.h"

namespace {

using qs::QueueModel;

constexpr int kBadInput = 2;
constexpr double kSaverHorizon = 14;

struct Settings {
  double Lambda = 0;
  double Mu1 = 0;
  double Mu2 = 0;
  double Horizon = kSaverHorizon;
  long long Episodes = 1;
  std::uint64_t Seed = 0;
  bool Json = false;
};

struct Totals {
  double MeanL = 0;     // one episode: its E[L]; several: the mean of their E[L]
  double MeanW = 0;     // one episode: mean W of its completions; several: mean of their E[W]
  double TimeFull = 0;  // fraction of the simulated time with the system full
  long long Arrivals = 0;
  long long Lost = 0;
  long long Completions1 = 0;
  long long Completions2 = 0;
  long long Events = 0;
  double WallSeconds = 0;
};

// One episode driven as the show drives the model, counting what the model's state
// shows. An arrival is lost when its clock runs out while the system is full: the
// completion that is selected instead lets the clock run below 0, and it is redrawn at
// the next event. (The model's one arrival clock runs out at most once per event, so
// these are fewer than a Poisson stream's arrivals into a full system; the fraction
// of time full is the measure that compares with the blocking probability.)
struct EpisodeFigures {
  double MeanL = 0;
  double SumW = 0;
  double TimeFull = 0;
  double Length = 0;
  long long Completions = 0;
};

EpisodeFigures RunEpisode(QueueModel& model, const Settings& s, double horizon, Totals& totals) {
  model.ResetEpisode(s.Lambda, s.Mu1, s.Mu2);
  EpisodeFigures e;
  while (model.SimTime < horizon) {
    model.SelectEvent();
    ++totals.Events;
    const int before = model.InSystem;
    if (before == QueueModel::Capacity) {
      e.TimeFull += model.Dt;
      if (model.ArrivalClock <= model.Dt) ++totals.Lost;
    }
    model.AdvanceStatistics();
    if (model.EventKind == QueueModel::Arrival) {
      const qs::Letter letter = model.ChooseLetter();
      if (before == 0) model.ChooseServerForFirst();
      model.Admit(letter);
      ++totals.Arrivals;
    } else {
      const int server = model.EventKind == QueueModel::CompletionAt1 ? 1 : 2;
      e.SumW += model.BeginCompletion(server).W;
      model.RemoveCustomer();
      model.CountCompletion(server);
      ++e.Completions;
      ++(server == 1 ? totals.Completions1 : totals.Completions2);
    }
  }
  e.MeanL = model.MeanL;
  e.Length = model.SimTime;
  return e;
}

Totals Run(qs::EngineUniform& uniform, const Settings& s) {
  QueueModel model(uniform);
  for (int k = 0; k < QueueModel::LetterCount; ++k)
    model.Alphabet[static_cast<std::size_t>(k)] = static_cast<qs::Letter>('A' + k);
  Totals t;
  double sumL = 0, sumW = 0, full = 0, length = 0;
  long long withCompletion = 0;
  const auto start = std::chrono::steady_clock::now();
  for (long long n = 0; n < s.Episodes; ++n) {
    const EpisodeFigures e = RunEpisode(model, s, s.Horizon, t);
    sumL += e.MeanL;
    full += e.TimeFull;
    length += e.Length;
    if (e.Completions > 0) {
      sumW += e.SumW / static_cast<double>(e.Completions);
      ++withCompletion;
    }
  }
  t.WallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  t.MeanL = sumL / static_cast<double>(s.Episodes);
  t.MeanW = withCompletion > 0 ? sumW / static_cast<double>(withCompletion) : 0;
  t.TimeFull = length > 0 ? full / length : 0;
  return t;
}

double EventsPerSecond(const Totals& t) {
  return t.WallSeconds > 0 ? static_cast<double>(t.Events) / t.WallSeconds : 0;
}

void PrintText(const Settings& s, const Totals& t, const qs::MarkovChain& chain) {
  std::printf("queuesim: lambda %.6g, mu1 %.6g, mu2 %.6g, capacity %d, seed %llu\n", s.Lambda, s.Mu1, s.Mu2,
              QueueModel::Capacity, static_cast<unsigned long long>(s.Seed));
  if (s.Episodes == 1) {
    std::printf("one episode of %.6g time units\n\n", s.Horizon);
  } else {
    std::printf("%lld episodes of %.6g time units, means over episodes\n\n", s.Episodes, s.Horizon);
  }
  std::printf("%-24s %12s %12s\n", "", "run", "chain");
  std::printf("%-24s %12.6f %12.6f\n", "E[L]", t.MeanL, chain.MeanL());
  std::printf("%-24s %12.6f %12.6f\n", "E[W]", t.MeanW, chain.MeanW());
  std::printf("%-24s %12.6f %12.6f\n", "time full / blocking", t.TimeFull, chain.Blocking());
  std::printf("\n%-24s %12lld\n", "arrivals admitted", t.Arrivals);
  std::printf("%-24s %12lld   (arrival clock ran out while full)\n", "lost arrivals", t.Lost);
  std::printf("%-24s %12lld\n", "completions at server 1", t.Completions1);
  std::printf("%-24s %12lld\n", "completions at server 2", t.Completions2);
  std::printf("%-24s %12lld\n", "events", t.Events);
  std::printf("%-24s %12.6f s, %.3g events/s\n", "wall time", t.WallSeconds, EventsPerSecond(t));
}

void PrintJson(const Settings& s, const Totals& t, const qs::MarkovChain& chain) {
  std::printf(
      "{\"lambda\": %.17g, \"mu1\": %.17g, \"mu2\": %.17g, \"horizon\": %.17g, \"episodes\": %lld, \"seed\": %llu, "
      "\"mean_l\": %.17g, \"mean_w\": %.17g, \"time_full\": %.17g, \"arrivals\": %lld, \"lost\": %lld, "
      "\"completions1\": %lld, \"completions2\": %lld, \"events\": %lld, \"wall_seconds\": %.17g, "
      "\"events_per_second\": %.17g, "
      "\"theory\": {\"mean_l\": %.17g, \"mean_w\": %.17g, \"blocking\": %.17g}}\n",
      s.Lambda, s.Mu1, s.Mu2, s.Horizon, s.Episodes, static_cast<unsigned long long>(s.Seed), t.MeanL, t.MeanW,
      t.TimeFull, t.Arrivals, t.Lost, t.Completions1, t.Completions2, t.Events, t.WallSeconds, EventsPerSecond(t),
      chain.MeanL(), chain.MeanW(), chain.Blocking());
}

std::string Shown(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

int BadInput(const std::string& message) {
  std::string line = message;
  std::replace(line.begin(), line.end(), '\n', ' ');
  std::cerr << "queuesim: " << line << '\n';
  return kBadInput;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Runs the two-server queue with room for 17 headless and compares it with theory.", "queuesim"};
  std::optional<double> lambda, mu1, mu2, horizon;
  std::optional<long long> episodes;
  std::optional<std::string> seedText;
  bool json = false;
  app.add_option("--lambda", lambda, "arrival rate (drawn when not given)");
  app.add_option("--mu1", mu1, "service rate of server 1 (drawn when not given)");
  app.add_option("--mu2", mu2, "service rate of server 2 (drawn when not given)");
  auto* horizonOption = app.add_option("--horizon", horizon, "run one episode of this length");
  auto* episodesOption = app.add_option("--episodes", episodes, "run this many episodes of 14 time units");
  horizonOption->excludes(episodesOption);
  app.add_option("--seed", seedText, "seed of the uniform draws, 0 to 2^64 - 1 (from the clock when not given)");
  app.add_flag("--json", json, "print one JSON object");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return 0;
  } catch (const CLI::ParseError& e) {
    return BadInput(e.what());
  }

  for (const auto& [name, value] : {std::pair{"--lambda", lambda}, std::pair{"--mu1", mu1}, std::pair{"--mu2", mu2}}) {
    if (value && !(std::isfinite(*value) && *value > 0)) {
      return BadInput(std::string(name) + " must be a finite rate above 0, got " + Shown(*value));
    }
  }
  if (horizon && !(std::isfinite(*horizon) && *horizon > 0)) {
    return BadInput("--horizon must be a finite length above 0, got " + Shown(*horizon));
  }
  if (episodes && *episodes <= 0) {
    return BadInput("--episodes must be a whole number above 0, got " + std::to_string(*episodes));
  }
  // The seed is read strictly: digits only, within 64 bits (a plain conversion would
  // wrap -1 round to 2^64 - 1).
  std::optional<std::uint64_t> seed;
  if (seedText) {
    std::uint64_t value = 0;
    const char* first = seedText->data();
    const char* last = first + seedText->size();
    const auto [end, error] = std::from_chars(first, last, value);
    if (seedText->empty() || error != std::errc() || end != last) {
      return BadInput("--seed must be a whole number from 0 to 18446744073709551615, got '" + *seedText + "'");
    }
    seed = value;
  }

  Settings s;
  s.Json = json;
  s.Seed = seed ? *seed
                : static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                                 std::chrono::system_clock::now().time_since_epoch())
                                                 .count());
  if (horizon) s.Horizon = *horizon;
  if (episodes) s.Episodes = *episodes;

  qs::EngineUniform uniform(s.Seed);
  if (!lambda || !mu1 || !mu2) {
    uniform.Draw();  // the colour's two draws
    uniform.Draw();
    const double drawnLambda = 0.01 + 9.99 * uniform.Draw();
    const double drawnMu1 = 0.01 + 9.99 * uniform.Draw();
    const double drawnMu2 = 0.01 + 9.99 * uniform.Draw();
    uniform.Draw();  // the origin's two draws
    uniform.Draw();
    s.Lambda = lambda.value_or(drawnLambda);
    s.Mu1 = mu1.value_or(drawnMu1);
    s.Mu2 = mu2.value_or(drawnMu2);
  } else {
    s.Lambda = *lambda;
    s.Mu1 = *mu1;
    s.Mu2 = *mu2;
  }

  const qs::MarkovChain chain(s.Lambda, s.Mu1, s.Mu2);
  const Totals totals = Run(uniform, s);
  if (s.Json) {
    PrintJson(s, totals, chain);
  } else {
    PrintText(s, totals, chain);
  }
  return 0;
}
