// Simulation: episodes over threads in fixed chunks combined in order, and the one long
// path with its batch means.
#include "queuesim/Simulation.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstddef>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "queue/QueueModel.h"

namespace queuesim {

namespace {

using qs::QueueModel;

// About this many events to a chunk, by the rates' bound on the events of an episode:
// short enough that a thread's lead over the others stays small, long enough that a
// chunk's bookkeeping weighs nothing.
constexpr double kChunkEvents = 1 << 17;
constexpr std::uint64_t kMaxChunkEpisodes = 4096;
// A worker adds its events to the shared count this often, for the progress line.
constexpr std::uint64_t kShareEvery = 1 << 16;

// Mean and sum of squared deviations, added one value at a time and merged by Chan's
// formula; the same values in the same order give the same bits.
struct Moments {
  std::uint64_t Count = 0;
  double Mean = 0;
  double Squares = 0;

  void Add(double x) {
    ++Count;
    const double delta = x - Mean;
    Mean += delta / static_cast<double>(Count);
    Squares += delta * (x - Mean);
  }
  void Merge(const Moments& other) {
    if (other.Count == 0) return;
    if (Count == 0) {
      *this = other;
      return;
    }
    const double n = static_cast<double>(Count), m = static_cast<double>(other.Count);
    const double delta = other.Mean - Mean;
    Mean += delta * m / (n + m);
    Squares += other.Squares + delta * delta * n * m / (n + m);
    Count += other.Count;
  }
  [[nodiscard]] Estimate Interval() const {
    Estimate e;
    e.Mean = Mean;
    if (Count >= 2) {
      const double n = static_cast<double>(Count);
      e.StandardError = std::sqrt(Squares / (n - 1) / n);
      e.HalfWidth = StudentT975(Count - 1) * e.StandardError;
      e.HasInterval = true;
    }
    return e;
  }
};

bool StopRequested() { return StopSignal().load(std::memory_order_relaxed) != 0; }

End SignalEnd() { return StopSignal().load() == SIGTERM ? End::Terminated : End::Interrupted; }

// What every event adds to the counts of an episode or of a path: the time it spent
// full, the arrival it lost (the arrival clock ran out while the system was full), and
// whether it was an arrival or a completion at server 1 or 2.
struct EventTally {
  double FullTime = 0;
  std::uint64_t Arrivals = 0, Lost = 0, Completions1 = 0, Completions2 = 0;

  // After the model has run the event.
  void Add(const qs::EventRecord& event, const QueueModel& model) {
    if (event.Before == QueueModel::Capacity) {
      FullTime += model.Dt;
      if (model.ArrivalClock <= model.Dt) ++Lost;
    }
    if (event.Kind == QueueModel::Arrival) {
      ++Arrivals;
    } else {
      ++(event.Kind == QueueModel::CompletionAt1 ? Completions1 : Completions2);
    }
  }
};

std::uint64_t SplitMix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// What one chunk of episodes gave.
struct Chunk {
  Moments MeanL, MeanW, TimeFull, Arrivals, Completions1, Completions2, Lost;
  std::uint64_t EpisodesRun = 0;
  std::uint64_t Complete = 0;  // episodes that reached the horizon
  std::uint64_t Cut = 0;       // episodes stopped short of it after an event or more
  std::uint64_t Events = 0, ArrivalCount = 0, LostCount = 0, Completions1Count = 0, Completions2Count = 0;
  double SimTime = 0;
  End Ending = End::Complete;       // how its last episode ended
  std::vector<std::uint64_t> Grid;  // sums of L(t_j)
  std::vector<int> CutCoverage;     // grid points reached by each episode cut short

  void Merge(Chunk&& c) {
    MeanL.Merge(c.MeanL);
    MeanW.Merge(c.MeanW);
    TimeFull.Merge(c.TimeFull);
    Arrivals.Merge(c.Arrivals);
    Completions1.Merge(c.Completions1);
    Completions2.Merge(c.Completions2);
    Lost.Merge(c.Lost);
    EpisodesRun += c.EpisodesRun;
    Complete += c.Complete;
    Cut += c.Cut;
    Events += c.Events;
    ArrivalCount += c.ArrivalCount;
    LostCount += c.LostCount;
    Completions1Count += c.Completions1Count;
    Completions2Count += c.Completions2Count;
    SimTime += c.SimTime;
    if (Grid.size() < c.Grid.size()) Grid.resize(c.Grid.size());
    for (std::size_t j = 0; j < c.Grid.size(); ++j) Grid[j] += c.Grid[j];
    CutCoverage.insert(CutCoverage.end(), c.CutCoverage.begin(), c.CutCoverage.end());
  }
};

// One thread's model and stream, and the count of events it has not yet shared.
class EpisodeRunner {
 public:
  EpisodeRunner(const RunRequest& r, std::atomic<std::uint64_t>& shared)
      : r_(r), shared_(shared), uniform_(r.First), model_(uniform_) {}

  // Episodes [first, end) with at most budget events in all.
  Chunk Run(std::uint64_t first, std::uint64_t end, std::uint64_t budget) {
    Chunk c;
    if (r_.GridSteps > 0) c.Grid.assign(static_cast<std::size_t>(r_.GridSteps) + 1, 0);
    for (std::uint64_t e = first; e < end; ++e) {
      uniform_ = e == 0 ? r_.First : EpisodeStream(r_.Seed, e);
      const std::uint64_t before = c.Events;
      const End ending = Episode(c, budget);
      if (c.Events == before) {
        c.Ending = ending;
        break;  // stopped before the episode's first event
      }
      ++c.EpisodesRun;
      if (ending != End::Complete) {
        ++c.Cut;
        c.Ending = ending;
        break;
      }
      ++c.Complete;
    }
    Share();
    return c;
  }

 private:
  End Episode(Chunk& c, std::uint64_t budget) {
    const double horizon = r_.Horizon;
    model_.ResetEpisode(r_.Lambda, r_.Mu1, r_.Mu2);
    EventTally tally;
    int last = 0;
    std::uint64_t events = 0;
    std::size_t point = 0;
    const std::size_t points = c.Grid.size();
    const double step = points > 0 ? horizon / static_cast<double>(points - 1) : 0;
    End ending = End::Complete;
    while (model_.SimTime < horizon) {
      if (StopRequested()) {
        ending = SignalEnd();
        break;
      }
      if (c.Events + events >= budget) {
        ending = End::MaxEvents;
        break;
      }
      const qs::EventRecord event = model_.RunEvent();
      ++events;
      if (++unshared_ == kShareEvery) Share();
      last = event.Before;
      tally.Add(event, model_);
      while (point < points && static_cast<double>(point) * step < model_.SimTime)
        c.Grid[point++] += static_cast<std::uint64_t>(last);
    }
    c.Events += events;
    c.ArrivalCount += tally.Arrivals;
    c.LostCount += tally.Lost;
    c.Completions1Count += tally.Completions1;
    c.Completions2Count += tally.Completions2;
    c.SimTime += model_.SimTime;
    if (events == 0) return ending;
    double meanL = model_.MeanL;
    double timeFull = model_.SimTime > 0 ? tally.FullTime / model_.SimTime : 0;
    if (ending == End::Complete) {
      // Cut the last interval at the horizon; the points a last event landing exactly
      // on it left open take the state it left.
      const double over = model_.SimTime - horizon;
      meanL = (model_.AreaL - last * over) / horizon;
      timeFull = (tally.FullTime - (last == QueueModel::Capacity ? over : 0)) / horizon;
      while (point < points) c.Grid[point++] += static_cast<std::uint64_t>(model_.InSystem);
    } else if (points > 0) {
      c.CutCoverage.push_back(static_cast<int>(point));
    }
    c.MeanL.Add(meanL);
    c.TimeFull.Add(timeFull);
    if (model_.Completions > 0) c.MeanW.Add(model_.MeanW);
    c.Arrivals.Add(static_cast<double>(tally.Arrivals));
    c.Completions1.Add(static_cast<double>(tally.Completions1));
    c.Completions2.Add(static_cast<double>(tally.Completions2));
    c.Lost.Add(static_cast<double>(tally.Lost));
    return ending;
  }

  void Share() {
    shared_.fetch_add(unshared_, std::memory_order_relaxed);
    unshared_ = 0;
  }

  const RunRequest& r_;
  std::atomic<std::uint64_t>& shared_;
  qs::EngineUniform uniform_;
  QueueModel model_;
  std::uint64_t unshared_ = 0;
};

// The chunks as the threads finish them, merged in order; the point where
// --max-events cuts the run, once the merged chunks reach it.
class Merger {
 public:
  Merger(std::uint64_t maxEvents, std::uint64_t chunks) : maxEvents_(maxEvents), chunks_(chunks) {}

  // Takes a finished chunk; returns false once the run needs no more chunks.
  bool Add(std::uint64_t index, Chunk&& c) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (c.Ending == End::Interrupted || c.Ending == End::Terminated) signalled_ = true;
    pending_.emplace(index, std::move(c));
    while (!reached_ && !pending_.empty() && pending_.begin()->first == next_) {
      Chunk& head = pending_.begin()->second;
      const std::uint64_t left = maxEvents_ - merged_.Events;
      // More events than the chunks before it left: the cut lies in it, and it must be
      // run again with what they left. (A chunk cut by its own budget, the whole
      // budget, is cut where the run is only when nothing was merged before it.)
      if (head.Events > left) {
        cut_ = next_;
        reached_ = true;
        break;
      }
      const bool cutHere = head.Ending == End::MaxEvents;
      merged_.Merge(std::move(head));
      pending_.erase(pending_.begin());
      ++next_;
      if (cutHere || merged_.Events == maxEvents_) reached_ = true;
    }
    return !reached_ && !signalled_;
  }

  // After every thread has stopped: the chunk to run again with the budget left, or none.
  [[nodiscard]] bool NeedsRerun() const { return cut_ != kNone; }
  [[nodiscard]] std::uint64_t CutChunk() const { return cut_; }
  [[nodiscard]] std::uint64_t Left() const { return maxEvents_ - merged_.Events; }

  // The figures: a stopped run takes in every chunk that threads finished or cut short.
  Chunk Finish(Chunk* rerun, std::uint64_t episodes, End* ending) {
    if (rerun != nullptr) {
      merged_.Merge(std::move(*rerun));
      ++next_;
    }
    if (signalled_ || (StopRequested() && !reached_)) {
      for (auto& [index, c] : pending_) {
        if (index >= next_) merged_.Merge(std::move(c));
      }
      pending_.clear();
    }
    const bool all = next_ == chunks_ && merged_.Complete == episodes;
    if (all) {
      *ending = End::Complete;
    } else if (signalled_ || StopRequested()) {
      *ending = SignalEnd();
    } else {
      *ending = End::MaxEvents;
    }
    return std::move(merged_);
  }

 private:
  static constexpr std::uint64_t kNone = ~std::uint64_t{0};
  std::mutex mutex_;
  std::map<std::uint64_t, Chunk> pending_;
  Chunk merged_;
  std::uint64_t next_ = 0;
  std::uint64_t maxEvents_;
  std::uint64_t chunks_;
  std::uint64_t cut_ = kNone;
  bool reached_ = false;
  bool signalled_ = false;
};

RunResult RunEpisodes(const RunRequest& r) {
  const double bound = std::max(1.0, r.Horizon * (r.Lambda + r.Mu1 + r.Mu2));
  const auto perChunk = static_cast<std::uint64_t>(
      std::clamp(std::floor(kChunkEvents / bound), 1.0, static_cast<double>(kMaxChunkEpisodes)));
  const std::uint64_t chunks = r.EpisodeCount / perChunk + (r.EpisodeCount % perChunk != 0 ? 1 : 0);
  const auto threads = static_cast<unsigned>(std::clamp<std::uint64_t>(r.Threads, 1, chunks));
  const auto range = [&](std::uint64_t chunk) {
    return std::pair{chunk * perChunk, std::min(r.EpisodeCount, (chunk + 1) * perChunk)};
  };

  std::atomic<std::uint64_t> nextChunk{0};
  std::atomic<std::uint64_t> finishedEvents{0};
  std::atomic<std::uint64_t> sharedEvents{0};
  std::atomic<std::uint64_t> finishedEpisodes{0};
  std::atomic<bool> enough{false};
  std::atomic<unsigned> running{threads};
  std::mutex waitMutex;
  std::condition_variable wake;
  Merger merger(r.MaxEvents, chunks);

  const auto work = [&] {
    EpisodeRunner runner(r, sharedEvents);
    while (!enough.load() && !StopRequested()) {
      const std::uint64_t chunk = nextChunk.fetch_add(1);
      if (chunk >= chunks) break;
      const auto [first, end] = range(chunk);
      Chunk c = runner.Run(first, end, r.MaxEvents);
      finishedEpisodes.fetch_add(c.EpisodesRun);
      // Once the chunks finished hold the budget, every chunk up to the cut has been
      // handed out: later ones would be thrown away.
      if (finishedEvents.fetch_add(c.Events) + c.Events >= r.MaxEvents) enough.store(true);
      if (!merger.Add(chunk, std::move(c))) enough.store(true);
    }
    {
      const std::lock_guard<std::mutex> lock(waitMutex);
      running.fetch_sub(1);
    }
    wake.notify_all();
  };

  std::vector<std::thread> pool;
  pool.reserve(threads);
  for (unsigned k = 0; k < threads; ++k) pool.emplace_back(work);
  {
    std::unique_lock<std::mutex> lock(waitMutex);
    while (running.load() > 0) {
      wake.wait_for(lock, std::chrono::milliseconds(100));
      if (r.Progress) {
        const auto episodes = static_cast<double>(finishedEpisodes.load());
        r.Progress(sharedEvents.load(), episodes * r.Horizon, episodes / static_cast<double>(r.EpisodeCount));
      }
    }
  }
  for (std::thread& t : pool) t.join();

  Chunk rerun;
  const bool again = merger.NeedsRerun() && !StopRequested();
  if (again) {
    EpisodeRunner runner(r, sharedEvents);
    const auto [first, end] = range(merger.CutChunk());
    rerun = runner.Run(first, end, merger.Left());
  }
  RunResult result;
  const Chunk all = merger.Finish(again ? &rerun : nullptr, r.EpisodeCount, &result.Ending);

  result.ThreadsUsed = threads;
  result.MeanL = all.MeanL.Interval();
  result.MeanW = all.MeanW.Interval();
  result.TimeFull = all.TimeFull.Interval();
  result.ArrivalsPerEpisode = all.Arrivals.Interval();
  result.Completions1PerEpisode = all.Completions1.Interval();
  result.Completions2PerEpisode = all.Completions2.Interval();
  result.LostPerEpisode = all.Lost.Interval();
  result.SimTime = all.SimTime;
  result.EpisodesRun = all.EpisodesRun;
  result.EpisodesCut = all.Cut;
  result.Events = all.Events;
  result.Arrivals = all.ArrivalCount;
  result.Lost = all.LostCount;
  result.Completions1 = all.Completions1Count;
  result.Completions2 = all.Completions2Count;
  for (std::size_t j = 0; j < all.Grid.size(); ++j) {
    std::uint64_t reached = all.Complete;
    for (const int covered : all.CutCoverage) reached += covered > static_cast<int>(j) ? 1 : 0;
    result.MeanLOnGrid.push_back(reached > 0 ? static_cast<double>(all.Grid[j]) / static_cast<double>(reached) : 0);
  }
  return result;
}

// The interval of a figure whose batch values are given, about the run's own estimate.
Estimate BatchInterval(double estimate, const std::array<double, kBatches>& values) {
  Moments m;
  for (const double v : values) m.Add(v);
  Estimate e = m.Interval();
  e.Mean = estimate;
  return e;
}

RunResult RunPath(const RunRequest& r) {
  qs::EngineUniform uniform = r.First;
  QueueModel model(uniform);
  model.ResetEpisode(r.Lambda, r.Mu1, r.Mu2);

  RunResult result;
  const double horizon = r.Horizon;
  const double length = horizon / kBatches;
  constexpr std::size_t kCount = kBatches;
  std::array<double, kBatches> area{}, full{}, sumW{}, completed{};
  std::size_t batch = 0;
  double boundary = length;
  EventTally tally;
  if (r.PathEvents > 0) result.Path.emplace_back(0, 0);
  std::uint64_t sinceProgress = 0;
  while (model.SimTime < horizon) {
    if (StopRequested()) {
      result.Ending = SignalEnd();
      break;
    }
    if (result.Events >= r.MaxEvents) {
      result.Ending = End::MaxEvents;
      break;
    }
    if (r.Progress && ++sinceProgress == kShareEvery) {
      sinceProgress = 0;
      r.Progress(result.Events, model.SimTime, model.SimTime / horizon);
    }
    double t = model.SimTime;
    const qs::EventRecord event = model.RunEvent();
    ++result.Events;
    const int before = event.Before;
    tally.Add(event, model);
    // The interval's time in each batch it spans, cut at the horizon.
    const double end = std::min(horizon, model.SimTime);
    while (t < end) {
      const double stop = batch + 1 == kCount ? end : std::min(end, boundary);
      area[batch] += (stop - t) * before;
      if (before == QueueModel::Capacity) full[batch] += stop - t;
      t = stop;
      if (t >= boundary && batch + 1 < kCount) {
        ++batch;
        boundary = length * static_cast<double>(batch + 1);
      }
    }
    if (event.Kind != QueueModel::Arrival && model.SimTime <= horizon) {
      sumW[batch] += event.W;
      completed[batch] += 1;
    }
    if (r.PathEvents > 0 && result.Path.size() <= r.PathEvents) result.Path.emplace_back(model.SimTime, model.InSystem);
  }
  result.Arrivals = tally.Arrivals;
  result.Lost = tally.Lost;
  result.Completions1 = tally.Completions1;
  result.Completions2 = tally.Completions2;
  result.EpisodesRun = result.Events > 0 ? 1 : 0;
  result.EpisodesCut = result.Ending != End::Complete ? result.EpisodesRun : 0;
  result.SimTime = model.SimTime;
  result.BatchLength = length;
  result.BatchesLongEnough = length >= kMixingTimesPerBatch * r.MixingTime;
  if (result.Ending != End::Complete) {
    // Cut short: the batches laid over the horizon are not all there.
    result.MeanL.Mean = model.MeanL;
    result.MeanW.Mean = model.MeanW;
    result.TimeFull.Mean = model.SimTime > 0 ? tally.FullTime / model.SimTime : 0;
    return result;
  }
  std::array<double, kBatches> batchL{}, batchFull{}, batchW{};
  double totalArea = 0, totalFull = 0;
  bool everyBatchServes = true;
  for (std::size_t k = 0; k < kCount; ++k) {
    totalArea += area[k];
    totalFull += full[k];
    batchL[k] = area[k] / length;
    batchFull[k] = full[k] / length;
    everyBatchServes = everyBatchServes && completed[k] > 0;
    batchW[k] = completed[k] > 0 ? sumW[k] / completed[k] : 0;
  }
  result.MeanL = BatchInterval(totalArea / horizon, batchL);
  result.TimeFull = BatchInterval(totalFull / horizon, batchFull);
  result.MeanW = BatchInterval(model.MeanW, batchW);
  result.MeanW.HasInterval = result.MeanW.HasInterval && everyBatchServes;
  if (!result.BatchesLongEnough) {
    for (Estimate* e : {&result.MeanL, &result.MeanW, &result.TimeFull}) e->HasInterval = false;
  }
  return result;
}

}  // namespace

std::atomic<int>& StopSignal() {
  static std::atomic<int> signal{0};
  return signal;
}

qs::EngineUniform EpisodeStream(std::uint64_t seed, std::uint64_t episode) {
  const std::uint64_t key = SplitMix(seed) + episode * 0x9e3779b97f4a7c15ULL;
  return {SplitMix(key), SplitMix(key ^ 0x5851f42d4c957f2dULL) >> 1};
}

double StudentT975(std::uint64_t degrees) {
  static constexpr std::array<double, 30> kTable = {
      12.7062047, 4.3026527, 3.1824463, 2.7764451, 2.5705818, 2.4469119, 2.3646243, 2.3060041, 2.2621572, 2.2281389,
      2.2009852,  2.1788128, 2.1603687, 2.1447867, 2.1314495, 2.1199053, 2.1098156, 2.1009220, 2.0930241, 2.0859634,
      2.0796138,  2.0738731, 2.0686576, 2.0638986, 2.0595386, 2.0555294, 2.0518305, 2.0484071, 2.0452296, 2.0422725};
  if (degrees >= 1 && degrees <= kTable.size()) return kTable[static_cast<std::size_t>(degrees - 1)];
  // Cornish-Fisher expansion about the normal quantile, good to 1e-7 from 30 degrees.
  const double z = 1.959963984540054, v = static_cast<double>(std::max<std::uint64_t>(degrees, 1));
  const double z2 = z * z;
  const double g1 = z * (z2 + 1) / 4;
  const double g2 = z * ((5 * z2 + 16) * z2 + 3) / 96;
  const double g3 = z * (((3 * z2 + 19) * z2 + 17) * z2 - 15) / 384;
  const double g4 = z * ((((79 * z2 + 776) * z2 + 1482) * z2 - 1920) * z2 - 945) / 92160;
  return z + g1 / v + g2 / (v * v) + g3 / (v * v * v) + g4 / (v * v * v * v);
}

RunResult Run(const RunRequest& request) { return request.Episodes ? RunEpisodes(request) : RunPath(request); }

}  // namespace queuesim
