// queuesim's runs of the queue model, with their 95 % confidence intervals.
//
// Episodes: each episode starts empty and runs the saver's way (events while the
// simulated time is below the horizon); its E[L] and its fraction of time full are time
// averages over exactly [0, horizon], the last interval cut there, and its counts take
// in every event it ran, as the saver's counters do. The intervals come from the spread
// across episodes. Episode 0 draws from the stream it is given (so that a seed gives the
// saver's first episode); episode i > 0 from its own stream, derived from the seed and
// i. Episodes run in fixed chunks, and the chunks' figures are combined in the chunks'
// order, so the result depends on the seed and the work, never on the threads that ran
// it: --max-events cuts the run where one thread running the episodes in turn would.
//
// Horizon: one long path from an empty system on one thread, its intervals by batch
// means: the horizon is cut into kBatches batches of equal length, and an interval is
// given only when each batch lasts at least kMixingTimesPerBatch of the chain's mixing
// times (then neighbouring batch means are all but uncorrelated, and the empty start
// weighs nothing against the run's length), and only when the run reached its horizon.
//
// A run stops at the first event after a stop signal (every thread at its own next
// event) and reports what all threads finished, the episodes cut short included.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "queue/Uniform.h"

namespace queuesim {

constexpr int kBatches = 20;
constexpr double kMixingTimesPerBatch = 50;

// The signal that asks a run to stop, 0 while none has come; an async-signal-safe store
// of the signal's number is all a handler does with it.
std::atomic<int>& StopSignal();

enum class End { Complete, MaxEvents, Interrupted, Terminated };

// A figure with its 95 % interval Mean +- HalfWidth, when the run gives one.
struct Estimate {
  double Mean = 0;
  double HalfWidth = 0;
  bool HasInterval = false;
  double StandardError = 0;
};

struct RunRequest {
  double Lambda = 1;
  double Mu1 = 1;
  double Mu2 = 1;
  bool Episodes = true;  // episodes of Horizon, or one path of Horizon
  double Horizon = 14;
  std::uint64_t EpisodeCount = 1;
  std::uint64_t MaxEvents = 1;
  std::uint64_t Seed = 0;
  qs::EngineUniform First;  // the stream of episode 0, or of the path
  unsigned Threads = 1;
  // Episodes: L(t) summed over episodes at t_j = j Horizon / GridSteps (0: not kept).
  int GridSteps = 0;
  // Path: the first PathEvents events' (time, L after the event) (0: not kept).
  std::size_t PathEvents = 0;
  // Called now and then while the run goes on, from the thread that started it: events
  // run so far, simulated time so far, fraction of the work done.
  std::function<void(std::uint64_t, double, double)> Progress;
  double MixingTime = 0;  // the chain's, for the horizon's batches
};

struct RunResult {
  Estimate MeanL;
  Estimate MeanW;
  Estimate TimeFull;
  // Episodes: the means per episode of the counts.
  Estimate ArrivalsPerEpisode;
  Estimate Completions1PerEpisode;
  Estimate Completions2PerEpisode;
  Estimate LostPerEpisode;

  double SimTime = 0;
  std::uint64_t EpisodesRun = 0;
  std::uint64_t EpisodesCut = 0;  // of those, stopped before the horizon (one per thread at most)
  std::uint64_t Arrivals = 0;
  std::uint64_t Lost = 0;
  std::uint64_t Completions1 = 0;
  std::uint64_t Completions2 = 0;
  std::uint64_t Events = 0;
  End Ending = End::Complete;
  unsigned ThreadsUsed = 1;

  // Horizon: the batches and whether they were long enough.
  double BatchLength = 0;
  bool BatchesLongEnough = false;

  // Episodes with GridSteps: the mean of L(t_j) over the episodes that reached t_j.
  std::vector<double> MeanLOnGrid;
  // Path with PathEvents: (time, L from then on), starting with (0, 0).
  std::vector<std::pair<double, int>> Path;
};

RunResult Run(const RunRequest& request);

// The stream of episode i > 0 of a run with this seed.
qs::EngineUniform EpisodeStream(std::uint64_t seed, std::uint64_t episode);

// The 0.975 quantile of Student's t with the degrees of freedom given (at least 1).
double StudentT975(std::uint64_t degrees);

}  // namespace queuesim
