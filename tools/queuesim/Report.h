// queuesim's output: a run's figures with their intervals beside the exact ones, as a
// table for a person or as one JSON object for a script.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "queuesim/MarkovChain.h"
#include "queuesim/Simulation.h"
#include "queuesim/Transient.h"

namespace queuesim {

// What a run was asked for.
struct Settings {
  double Lambda = 0;
  std::vector<double> Rates;  // one per server
  int Capacity = 17;
  bool EpisodeMode = true;
  double Horizon = 14;
  std::uint64_t Episodes = 1;
  std::uint64_t MaxEvents = 1;
  std::uint64_t Seed = 0;
  unsigned Threads = 1;
  bool Json = false;
  bool Progress = false;
};

// The exact figures a run is held against, where there are any, and why not elsewhere.
struct Theory {
  std::optional<qs::MarkovChain> Chain;  // the stationary chain
  std::string ChainMissing;              // why there is none
  std::optional<qs::Transient> Exact;    // episodes: the chain from an empty system
  std::optional<qs::EpisodeTheory> Episode;
  std::string EpisodeMissing;
  double MixingTime = 0;      // a path's: the chain's, a bound on it, or infinite when unknown
  std::string MixingMissing;  // why it is unknown
};

// A run's figures with what they are held against.
struct Report {
  RunResult Run;
  double WallSeconds = 0;
  const Theory* Exact = nullptr;
};

// The table, and the JSON object (one line).
std::string TextReport(const Settings& s, const Report& r);
std::string JsonReport(const Settings& s, const Report& r);

// The queue in a few words: "lambda 2.5, 3 servers at mu 1, capacity 10".
std::string QueueText(const Settings& s);

// The shortest text that reads back as the same double; the same with plain digits
// where the shortest form would take an exponent for a number of ordinary size.
std::string Shortest(double value);
std::string Readable(double value);

}  // namespace queuesim
