// queuesim's runs of the queue (ServerQueue), with their 95 % confidence intervals.
//
// Episodes: each episode starts empty and runs the saver's way (events while the
// simulated time is below the horizon); its time averages (E[L], E[Lq], the time full,
// the time empty, each server's busy time) are over exactly [0, horizon], the last
// interval cut there, as are its throughput and the share of its arrivals that waited;
// its counts take in every event it ran, as the saver's counters do. The means and
// intervals are over the whole episodes only, from their spread: an episode a stop cut
// short is counted apart (its events among the run's), never in a mean. Episode 0
// draws from the stream it is given (so that a seed gives the saver's first episode);
// episode i > 0 from its own stream, derived from the seed and i. Episodes run in fixed
// chunks, and the chunks' figures are combined in the chunks' order, so the result
// depends on the seed and the work, never on the threads that ran it: --max-events cuts
// the run where one thread running the episodes in turn would.
//
// Horizon: one long path from an empty system on one thread, its intervals by batch
// means: the horizon is cut into kBatches batches of equal length, and an interval is
// given only when each batch lasts at least kMixingTimesPerBatch of the chain's mixing
// times (then neighbouring batch means are all but uncorrelated, and the empty start
// weighs nothing against the run's length). A path cut short (by a signal or
// --max-events) is batched over what ran: the run keeps its figures at the ends of up
// to kSlots equal slots from 0, whose length doubles whenever they fill; the complete
// slots, kBatches equal batches of them, give the intervals by the same rule.
//
// A run stops at the first event after a stop signal (every thread at its own next
// event) and reports what all threads finished.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "queue/Uniform.h"
#include "queuesim/Statistics.h"

namespace queuesim {

constexpr int kBatches = 20;
constexpr double kMixingTimesPerBatch = 50;
// A path cut short keeps its figures at up to this many slot ends (a multiple of kBatches).
constexpr int kSlots = 64 * kBatches;

// The signal that asks a run to stop, 0 while none has come; an async-signal-safe store
// of the signal's number is all a handler does with it.
std::atomic<int>& StopSignal();

enum class End { Complete, MaxEvents, Interrupted, Terminated };

struct RunRequest {
  double Lambda = 1;
  std::vector<double> Rates = {1, 1};  // one per server
  int Capacity = 17;
  bool Episodes = true;  // episodes of Horizon, or one path of Horizon
  double Horizon = 14;
  std::uint64_t EpisodeCount = 1;
  std::uint64_t MaxEvents = 1;
  std::uint64_t Seed = 0;
  qs::EngineUniform First;  // the stream of episode 0, or of the path
  unsigned Threads = 1;
  // Episodes: L(t) summed over the whole episodes at t_j = j Horizon / GridSteps (0: not kept).
  int GridSteps = 0;
  // Path: the first PathEvents events' (time, L after the event) (0: not kept).
  std::size_t PathEvents = 0;
  // Called now and then while the run goes on, from the thread that started it: events
  // run so far, simulated time so far, fraction of the work done.
  std::function<void(std::uint64_t, double, double)> Progress;
  // The chain's mixing time (or a bound above it), for a path's batches; 0 when there
  // is none, and then a path gives no interval.
  double MixingTime = 0;
};

struct RunResult {
  // The standard figures: the time averages of L and of the number waiting Lq, the mean
  // time in the system W and waiting Wq of the customers served, the fraction of time
  // full (which an arrival sees, so the blocking probability), the share of admitted
  // arrivals that found every server busy, admitted arrivals per time unit, the fraction
  // of time empty, and each server's fraction of time busy.
  Estimate MeanL;
  Estimate MeanLq;
  Estimate MeanW;
  Estimate MeanWq;
  Estimate TimeFull;
  Estimate PWait;
  Estimate Throughput;
  Estimate P0;
  std::vector<Estimate> Utilization;
  // Episodes: the means per whole episode of the counts.
  Estimate ArrivalsPerEpisode;
  Estimate LostPerEpisode;
  Estimate OfferedPerEpisode;  // admitted and lost
  std::vector<Estimate> CompletionsPerEpisode;

  // What ran, whole episodes and cut ones alike.
  double SimTime = 0;
  std::uint64_t Arrivals = 0;  // admitted
  std::uint64_t Lost = 0;
  std::vector<std::uint64_t> Completions;  // at each server
  std::uint64_t Events = 0;
  // Episodes that ran to the horizon, and those a stop cut short (one per thread at
  // most) with their events.
  std::uint64_t EpisodesRun = 0;
  std::uint64_t EpisodesCut = 0;
  std::uint64_t CutEvents = 0;
  End Ending = End::Complete;
  unsigned ThreadsUsed = 1;

  // Horizon: the batches (over the horizon, or over what ran of a path cut short) and
  // whether they were long enough.
  double BatchLength = 0;
  double BatchedTime = 0;  // the time the batches cover
  bool BatchesLongEnough = false;

  // Episodes with GridSteps: the mean of L(t_j) over the whole episodes.
  std::vector<double> MeanLOnGrid;
  // Path with PathEvents: (time, L from then on), starting with (0, 0).
  std::vector<std::pair<double, int>> Path;
};

RunResult Run(const RunRequest& request);

// The stream of episode i > 0 of a run with this seed.
qs::EngineUniform EpisodeStream(std::uint64_t seed, std::uint64_t episode);

}  // namespace queuesim
