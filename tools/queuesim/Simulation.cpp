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
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "queuesim/ServerQueue.h"

namespace queuesim {

namespace {

// The stop signal's number, looked at before every event: a plain global, so that the
// look is one load.
constinit std::atomic<int> stopSignal{0};

// About this many events to a chunk, by the rates' bound on the events of an episode:
// short enough that a thread's lead over the others stays small, long enough that a
// chunk's bookkeeping weighs nothing.
constexpr double kChunkEvents = 1 << 17;
constexpr std::uint64_t kMaxChunkEpisodes = 4096;
// A worker adds its events to the shared count this often, for the progress line.
constexpr std::uint64_t kShareEvery = 1 << 16;

std::size_t At(int index) { return static_cast<std::size_t>(index); }

bool StopRequested() { return stopSignal.load(std::memory_order_relaxed) != 0; }

End SignalEnd() { return stopSignal.load() == SIGTERM ? End::Terminated : End::Interrupted; }

int ServerCount(const RunRequest& r) { return static_cast<int>(r.Rates.size()); }

// What every event adds to the counts of an episode or of a path: the arrival it
// admitted (and whether it found every server busy) or the one it lost (the arrival
// clock ran out while the system was full), or the completion at its server with the
// customer's W and wait.
struct EventTally {
  std::uint64_t Arrivals = 0, Waited = 0, Lost = 0, Completed = 0;
  double SumW = 0, SumWait = 0;
  std::vector<std::uint64_t> Completions;

  explicit EventTally(int servers) : Completions(At(servers), 0) {}

  // Every count back to 0, the list of completions kept at its length.
  void Clear() {
    Arrivals = Waited = Lost = Completed = 0;
    SumW = SumWait = 0;
    std::fill(Completions.begin(), Completions.end(), 0);
  }

  // After the queue has run the event.
  void Add(const ServerQueue::Event& event, const ServerQueue& queue) {
    if (event.Before == queue.Capacity() && queue.ArrivalClock() <= queue.Dt()) ++Lost;
    if (event.Kind == ServerQueue::Arrival) {
      ++Arrivals;
      Waited += event.Before >= queue.Servers() ? 1u : 0u;
    } else {
      ++Completions[At(event.Kind)];
      ++Completed;
      SumW += event.W;
      SumWait += queue.LastWait();
    }
  }
};

std::uint64_t SplitMix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// The figures of one episode, in the order of its Moments: the fixed ones, then one
// utilization and one count of completions per server.
enum EpisodeFigure : int {
  kL,
  kLq,
  kFull,
  kP0,
  kThroughput,
  kArrivals,
  kLost,
  kOffered,
  kW,
  kWq,
  kPWait,
  kFixedFigures
};

// What one chunk of episodes gave.
struct Chunk {
  std::vector<Moments> Figures;  // over the whole episodes
  std::uint64_t Complete = 0;    // episodes that reached the horizon
  std::uint64_t Cut = 0;         // episodes stopped short of it after an event or more
  std::uint64_t CutEvents = 0;
  std::uint64_t Events = 0, ArrivalCount = 0, LostCount = 0;
  std::vector<std::uint64_t> Completions;
  double SimTime = 0;
  End Ending = End::Complete;       // how its last episode ended
  std::vector<std::uint64_t> Grid;  // sums of L(t_j) over the whole episodes

  explicit Chunk(int servers = 0) : Figures(At(kFixedFigures + 2 * servers)), Completions(At(servers), 0) {}

  void Merge(Chunk&& c) {
    for (std::size_t k = 0; k < Figures.size(); ++k) Figures[k].Merge(c.Figures[k]);
    Complete += c.Complete;
    Cut += c.Cut;
    CutEvents += c.CutEvents;
    Events += c.Events;
    ArrivalCount += c.ArrivalCount;
    LostCount += c.LostCount;
    for (std::size_t k = 0; k < Completions.size(); ++k) Completions[k] += c.Completions[k];
    SimTime += c.SimTime;
    if (Grid.size() < c.Grid.size()) Grid.resize(c.Grid.size());
    for (std::size_t j = 0; j < c.Grid.size(); ++j) Grid[j] += c.Grid[j];
  }
};

// One thread's queue and stream, and the count of events it has not yet shared.
class EpisodeRunner {
 public:
  EpisodeRunner(const RunRequest& r, std::atomic<std::uint64_t>& shared)
      : r_(r), shared_(shared), queue_(r.Lambda, r.Rates, r.Capacity), tally_(ServerCount(r)) {}

  // Episodes [first, end) with at most budget events in all.
  Chunk Run(std::uint64_t first, std::uint64_t end, std::uint64_t budget) {
    Chunk c(ServerCount(r_));
    if (r_.GridSteps > 0) {
      c.Grid.assign(At(r_.GridSteps) + 1, 0);
      grid_.assign(c.Grid.size(), 0);
    }
    for (std::uint64_t e = first; e < end; ++e) {
      queue_.SetStream(e == 0 ? r_.First : EpisodeStream(r_.Seed, e));
      const std::uint64_t before = c.Events;
      const End ending = Episode(c, budget);
      if (c.Events == before) {
        c.Ending = ending;
        break;  // stopped before the episode's first event
      }
      if (ending != End::Complete) {
        ++c.Cut;
        c.CutEvents += c.Events - before;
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
    queue_.ResetEpisode();
    EventTally& tally = tally_;
    tally.Clear();
    ServerQueue::Event event;
    std::uint64_t events = 0;
    const std::uint64_t limit = budget - std::min(budget, c.Events);
    std::size_t point = 0;
    const std::size_t points = grid_.size();
    const double step = points > 0 ? horizon / static_cast<double>(points - 1) : 0;
    End ending = End::Complete;
    while (queue_.SimTime() < horizon) {
      if (StopRequested()) {
        ending = SignalEnd();
        break;
      }
      if (events >= limit) {
        ending = End::MaxEvents;
        break;
      }
      event = queue_.RunEvent();
      ++events;
      if (++unshared_ == kShareEvery) Share();
      tally.Add(event, queue_);
      while (point < points && static_cast<double>(point) * step < queue_.SimTime())
        grid_[point++] = static_cast<std::uint64_t>(event.Before);
    }
    c.Events += events;
    c.ArrivalCount += tally.Arrivals;
    c.LostCount += tally.Lost;
    for (std::size_t k = 0; k < tally.Completions.size(); ++k) c.Completions[k] += tally.Completions[k];
    c.SimTime += queue_.SimTime();
    if (events == 0 || ending != End::Complete) return ending;

    // The time averages over exactly [0, horizon]: the last interval, which carried the
    // episode past it, cut there; the points a last event landing exactly on it left
    // open take the state it left.
    queue_.IntegralsAt(horizon, integrals_);
    while (point < points) grid_[point++] = static_cast<std::uint64_t>(queue_.InSystem());
    for (std::size_t j = 0; j < points; ++j) c.Grid[j] += grid_[j];
    // The last event lies past the horizon (or on it): an arrival then is not one of its
    // time's.
    const bool lastArrival = event.Kind == ServerQueue::Arrival && queue_.SimTime() > horizon;
    const auto admitted = static_cast<double>(tally.Arrivals - (lastArrival ? 1 : 0));
    const auto waited = static_cast<double>(tally.Waited - (lastArrival && event.Before >= queue_.Servers() ? 1 : 0));
    std::vector<Moments>& f = c.Figures;
    f[kL].Add(integrals_.AreaL / horizon);
    f[kLq].Add(integrals_.AreaLq / horizon);
    f[kFull].Add(integrals_.Full / horizon);
    f[kP0].Add(integrals_.Empty / horizon);
    f[kThroughput].Add(admitted / horizon);
    f[kArrivals].Add(static_cast<double>(tally.Arrivals));
    f[kLost].Add(static_cast<double>(tally.Lost));
    f[kOffered].Add(static_cast<double>(tally.Arrivals + tally.Lost));
    if (queue_.Completions() > 0) {
      f[kW].Add(queue_.MeanW());
      f[kWq].Add(tally.SumWait / static_cast<double>(tally.Completed));
    }
    if (admitted > 0) f[kPWait].Add(waited / admitted);
    const int servers = queue_.Servers();
    for (int s = 0; s < servers; ++s) {
      f[At(kFixedFigures + s)].Add(integrals_.BusyAt[At(s)] / horizon);
      f[At(kFixedFigures + servers + s)].Add(static_cast<double>(tally.Completions[At(s)]));
    }
    return ending;
  }

  void Share() {
    shared_.fetch_add(unshared_, std::memory_order_relaxed);
    unshared_ = 0;
  }

  const RunRequest& r_;
  std::atomic<std::uint64_t>& shared_;
  ServerQueue queue_;
  EventTally tally_;  // the counts of the episode under way
  ServerQueue::Integrals integrals_;
  std::vector<std::uint64_t> grid_;  // L(t_j) of the episode under way
  std::uint64_t unshared_ = 0;
};

// The chunks as the threads finish them, merged in order; the point where
// --max-events cuts the run, once the merged chunks reach it.
class Merger {
 public:
  Merger(std::uint64_t maxEvents, std::uint64_t chunks, int servers)
      : merged_(servers), maxEvents_(maxEvents), chunks_(chunks) {}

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
  double rates = r.Lambda;
  for (const double mu : r.Rates) rates += mu;
  const double bound = std::max(1.0, r.Horizon * rates);
  const auto perChunk = static_cast<std::uint64_t>(
      std::clamp(std::floor(kChunkEvents / bound), 1.0, static_cast<double>(kMaxChunkEpisodes)));
  const std::uint64_t chunks = r.EpisodeCount / perChunk + (r.EpisodeCount % perChunk != 0 ? 1 : 0);
  const auto threads = static_cast<unsigned>(std::clamp<std::uint64_t>(r.Threads, 1, chunks));
  const auto range = [&](std::uint64_t chunk) {
    return std::pair{chunk * perChunk, std::min(r.EpisodeCount, (chunk + 1) * perChunk)};
  };
  const int servers = ServerCount(r);

  std::atomic<std::uint64_t> nextChunk{0};
  std::atomic<std::uint64_t> finishedEvents{0};
  std::atomic<std::uint64_t> sharedEvents{0};
  std::atomic<std::uint64_t> finishedEpisodes{0};
  std::atomic<bool> enough{false};
  std::atomic<unsigned> running{threads};
  std::mutex waitMutex;
  std::condition_variable wake;
  Merger merger(r.MaxEvents, chunks, servers);

  const auto work = [&] {
    EpisodeRunner runner(r, sharedEvents);
    while (!enough.load() && !StopRequested()) {
      const std::uint64_t chunk = nextChunk.fetch_add(1);
      if (chunk >= chunks) break;
      const auto [first, end] = range(chunk);
      Chunk c = runner.Run(first, end, r.MaxEvents);
      finishedEpisodes.fetch_add(c.Complete + c.Cut);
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

  Chunk rerun(servers);
  const bool again = merger.NeedsRerun() && !StopRequested();
  if (again) {
    EpisodeRunner runner(r, sharedEvents);
    const auto [first, end] = range(merger.CutChunk());
    rerun = runner.Run(first, end, merger.Left());
  }
  RunResult result;
  const Chunk all = merger.Finish(again ? &rerun : nullptr, r.EpisodeCount, &result.Ending);

  const std::vector<Moments>& f = all.Figures;
  result.ThreadsUsed = threads;
  result.MeanL = f[kL].Interval();
  result.MeanLq = f[kLq].Interval();
  result.MeanW = f[kW].Interval();
  result.MeanWq = f[kWq].Interval();
  result.TimeFull = f[kFull].Interval();
  result.PWait = f[kPWait].Interval();
  result.Throughput = f[kThroughput].Interval();
  result.P0 = f[kP0].Interval();
  result.ArrivalsPerEpisode = f[kArrivals].Interval();
  result.LostPerEpisode = f[kLost].Interval();
  result.OfferedPerEpisode = f[kOffered].Interval();
  for (int s = 0; s < servers; ++s) {
    result.Utilization.push_back(f[At(kFixedFigures + s)].Interval());
    result.CompletionsPerEpisode.push_back(f[At(kFixedFigures + servers + s)].Interval());
  }
  result.SimTime = all.SimTime;
  result.EpisodesRun = all.Complete;
  result.EpisodesCut = all.Cut;
  result.CutEvents = all.CutEvents;
  result.Events = all.Events;
  result.Arrivals = all.ArrivalCount;
  result.Lost = all.LostCount;
  result.Completions = all.Completions;
  for (const std::uint64_t sum : all.Grid) {
    result.MeanLOnGrid.push_back(all.Complete > 0 ? static_cast<double>(sum) / static_cast<double>(all.Complete) : 0);
  }
  return result;
}

// The interval of a figure whose batch values are given, about the run's own estimate.
Estimate BatchInterval(double estimate, const std::vector<double>& values) {
  Moments m;
  for (const double v : values) m.Add(v);
  Estimate e = m.Interval();
  e.Mean = estimate;
  return e;
}

// The running figures of a path at one moment.
struct Cumulative {
  double AreaL = 0, AreaLq = 0, Empty = 0, Full = 0;
  double Admitted = 0, Waited = 0, Completed = 0, SumW = 0, SumWait = 0;
  std::vector<double> BusyAt;
};

// A path's figures at the ends of equal slots from 0, the slots' length doubling
// whenever kSlots of them are full. The slot length is the length of the horizon's
// batches halved a whole number of times, so that the slots of a whole run end on its
// batches' ends (as the batches of the horizon reckon them), the last one on the horizon.
class Slots {
 public:
  // The first slots as short as halving the batch gives while they last at least the
  // span that kSlots / kBatches of them must reach for a batch long enough.
  // Without a mixing time no batch is long enough, and one slot to a batch does.
  Slots(double horizon, double mixingTime, int servers) : horizon_(horizon) {
    const double batch = horizon / kBatches;
    length_ = batch;
    perBatch_ = 1;
    const double shortest = mixingTime > 0 ? kMixingTimesPerBatch * mixingTime * kBatches / kSlots : batch;
    while (length_ / 2 >= shortest && length_ / 2 > 0) {
      length_ /= 2;
      perBatch_ *= 2;
    }
    ends_.emplace_back();
    ends_.back().BusyAt.assign(At(servers), 0);
    next_ = End(1);
  }

  [[nodiscard]] double Next() const { return next_; }
  [[nodiscard]] double Length() const { return length_; }
  // The figures at the slot ends so far, from 0.
  [[nodiscard]] const std::vector<Cumulative>& Ends() const { return ends_; }

  // Adds the figures at the end of the slot under way; after the horizon's, none is due.
  void Add(Cumulative&& at) {
    const bool last = next_ == horizon_;
    ends_.push_back(std::move(at));
    if (ends_.size() == static_cast<std::size_t>(kSlots) + 1) {
      for (std::size_t k = 1; 2 * k < ends_.size(); ++k) ends_[k] = std::move(ends_[2 * k]);
      ends_.resize(kSlots / 2 + 1);
      length_ *= 2;
      perBatch_ /= 2;
    }
    next_ = last ? std::numeric_limits<double>::infinity() : End(ends_.size());
  }

 private:
  // The end of slot k (from 1): k slots of the current length, the horizon at the last.
  [[nodiscard]] double End(std::size_t k) const {
    const double perHorizon = perBatch_ * kBatches;
    const auto count = static_cast<double>(k);
    if (count >= perHorizon) return horizon_;
    // Whole batches as the horizon's batches reckon them, then the slots into the next.
    const double batch = horizon_ / kBatches;
    const double batches = std::floor(count / perBatch_);
    const double rest = count - batches * perBatch_;
    if (rest == 0) return batch * batches;
    return batch * batches + length_ * rest;
  }

  double horizon_;
  double length_;
  double perBatch_;  // slots to a batch of the horizon: a power of two, exact in a double
  std::vector<Cumulative> ends_;
  double next_ = 0;
};

// The batch values of the path's figures from its slot ends: kBatches batches of
// `per` slots each, from 0.
struct BatchValues {
  std::vector<double> L, Lq, W, Wq, Full, PWait, Throughput, P0;
  std::vector<std::vector<double>> Utilization;
  bool EveryBatchServes = true, EveryBatchAdmits = true;
};

BatchValues Batch(const std::vector<Cumulative>& ends, std::size_t per, int servers) {
  BatchValues b;
  b.Utilization.resize(At(servers));
  for (std::size_t k = 0; k < static_cast<std::size_t>(kBatches); ++k) {
    const Cumulative& from = ends[k * per];
    const Cumulative& to = ends[(k + 1) * per];
    b.L.push_back(to.AreaL - from.AreaL);
    b.Lq.push_back(to.AreaLq - from.AreaLq);
    b.Full.push_back(to.Full - from.Full);
    b.P0.push_back(to.Empty - from.Empty);
    b.Throughput.push_back(to.Admitted - from.Admitted);
    const double admitted = to.Admitted - from.Admitted, served = to.Completed - from.Completed;
    b.EveryBatchAdmits = b.EveryBatchAdmits && admitted > 0;
    b.EveryBatchServes = b.EveryBatchServes && served > 0;
    b.PWait.push_back(admitted > 0 ? (to.Waited - from.Waited) / admitted : 0);
    b.W.push_back(served > 0 ? (to.SumW - from.SumW) / served : 0);
    b.Wq.push_back(served > 0 ? (to.SumWait - from.SumWait) / served : 0);
    for (int s = 0; s < servers; ++s) b.Utilization[At(s)].push_back(to.BusyAt[At(s)] - from.BusyAt[At(s)]);
  }
  return b;
}

std::vector<double> Scaled(std::vector<double> values, double by) {
  for (double& v : values) v /= by;
  return values;
}

RunResult RunPath(const RunRequest& r) {
  ServerQueue queue(r.Lambda, r.Rates, r.Capacity);
  queue.SetStream(r.First);
  const int servers = queue.Servers();

  RunResult result;
  const double horizon = r.Horizon;
  const double length = horizon / kBatches;
  constexpr std::size_t kCount = kBatches;
  std::array<double, kBatches> area{}, full{}, sumW{}, completed{};
  std::size_t batch = 0;
  double boundary = length;
  EventTally tally(servers);
  Slots slots(horizon, r.MixingTime, servers);
  ServerQueue::Integrals integrals;
  // The figures at time t within the last event's interval, its own effect not yet counted.
  const auto cumulative = [&](double t) {
    queue.IntegralsAt(t, integrals);
    Cumulative c;
    c.AreaL = integrals.AreaL;
    c.AreaLq = integrals.AreaLq;
    c.Empty = integrals.Empty;
    c.Full = integrals.Full;
    c.BusyAt = integrals.BusyAt;
    c.Admitted = static_cast<double>(tally.Arrivals);
    c.Waited = static_cast<double>(tally.Waited);
    c.Completed = static_cast<double>(tally.Completed);
    c.SumW = tally.SumW;
    c.SumWait = tally.SumWait;
    return c;
  };
  if (r.PathEvents > 0) result.Path.emplace_back(0, 0);
  std::uint64_t events = 0;
  // The loop looks up from its work at the budget's end, and in between as often as the
  // progress line asks.
  const auto checkpoint = [&] { return std::min<std::uint64_t>(r.MaxEvents, events + kShareEvery); };
  std::uint64_t next = checkpoint();
  double nextSlot = slots.Next();
  const int capacity = queue.Capacity();
  ServerQueue::Event event;
  while (queue.SimTime() < horizon) {
    if (StopRequested()) {
      result.Ending = SignalEnd();
      break;
    }
    if (events == next) {
      if (events >= r.MaxEvents) {
        result.Ending = End::MaxEvents;
        break;
      }
      if (r.Progress) r.Progress(events, queue.SimTime(), queue.SimTime() / horizon);
      next = checkpoint();
    }
    double t = queue.SimTime();
    event = queue.RunEvent();
    ++events;
    const int before = event.Before;
    // The interval's time in each batch it spans, cut at the horizon; most lie in one.
    const double end = std::min(horizon, queue.SimTime());
    if (end < boundary || batch + 1 == kCount) {
      area[batch] += (end - t) * before;
      if (before == capacity) full[batch] += end - t;
    } else {
      while (t < end) {
        const double stop = batch + 1 == kCount ? end : std::min(end, boundary);
        area[batch] += (stop - t) * before;
        if (before == capacity) full[batch] += stop - t;
        t = stop;
        if (t >= boundary && batch + 1 < kCount) {
          ++batch;
          boundary = length * static_cast<double>(batch + 1);
        }
      }
    }
    if (event.Kind != ServerQueue::Arrival && queue.SimTime() <= horizon) {
      sumW[batch] += event.W;
      completed[batch] += 1;
    }
    for (; nextSlot <= queue.SimTime(); nextSlot = slots.Next()) slots.Add(cumulative(nextSlot));
    tally.Add(event, queue);
    if (r.PathEvents > 0 && result.Path.size() <= r.PathEvents)
      result.Path.emplace_back(queue.SimTime(), queue.InSystem());
  }
  result.Events = events;
  result.Arrivals = tally.Arrivals;
  result.Lost = tally.Lost;
  result.Completions = tally.Completions;
  result.EpisodesRun = result.Ending == End::Complete && result.Events > 0 ? 1 : 0;
  result.EpisodesCut = result.Ending != End::Complete && result.Events > 0 ? 1 : 0;
  result.CutEvents = result.EpisodesCut == 1 ? result.Events : 0;
  result.SimTime = queue.SimTime();
  const bool whole = result.Ending == End::Complete;
  const double mixing = r.MixingTime > 0 ? r.MixingTime : std::numeric_limits<double>::infinity();

  // The estimates: over [0, horizon] for a whole run, over what ran for one cut short.
  const double span = whole ? horizon : queue.SimTime();
  if (result.Events > 0) {
    queue.IntegralsAt(span, integrals);
    const double admitted =
        static_cast<double>(tally.Arrivals - (event.Kind == ServerQueue::Arrival && queue.SimTime() > span ? 1 : 0));
    const double waited = static_cast<double>(
        tally.Waited -
        (event.Kind == ServerQueue::Arrival && queue.SimTime() > span && event.Before >= servers ? 1u : 0u));
    result.MeanL.Mean = queue.MeanL();
    result.TimeFull.Mean = integrals.Full / span;
    result.MeanLq.Mean = integrals.AreaLq / span;
    result.P0.Mean = integrals.Empty / span;
    result.Throughput.Mean = admitted / span;
    result.PWait.Mean = admitted > 0 ? waited / admitted : 0;
    result.PWait.HasValue = admitted > 0;
    result.MeanW.Mean = queue.MeanW();
    result.MeanWq.Mean = tally.Completed > 0 ? tally.SumWait / static_cast<double>(tally.Completed) : 0;
    result.MeanW.HasValue = result.MeanWq.HasValue = tally.Completed > 0;
    for (int s = 0; s < servers; ++s) {
      Estimate u;
      u.Mean = integrals.BusyAt[At(s)] / span;
      result.Utilization.push_back(u);
    }
  } else {
    for (Estimate* e : {&result.MeanL, &result.MeanLq, &result.MeanW, &result.MeanWq, &result.TimeFull, &result.PWait,
                        &result.Throughput, &result.P0})
      e->HasValue = false;
    result.Utilization.assign(At(servers), Estimate{0, 0, false, 0, false});
  }

  // The batches: the horizon's 20 for a whole run, the slots' for one cut short.
  const std::vector<Cumulative>& ends = slots.Ends();
  const std::size_t slotCount = ends.size() - 1;
  const std::size_t per = slotCount / kCount;
  if (per == 0) {
    result.BatchLength = whole ? length : 0;
    result.BatchedTime = 0;
    result.BatchesLongEnough = false;
    return result;
  }
  const BatchValues b = Batch(ends, per, servers);
  const double batchLength = whole ? length : slots.Length() * static_cast<double>(per);
  result.BatchLength = batchLength;
  result.BatchedTime = whole ? horizon : batchLength * kBatches;
  result.BatchesLongEnough = batchLength >= kMixingTimesPerBatch * mixing;
  const auto interval = [&](Estimate& e, const std::vector<double>& values, double scale, bool possible) {
    const double mean = e.Mean;
    const bool has = e.HasValue;
    e = BatchInterval(mean, Scaled(values, scale));
    e.HasValue = has;
    e.HasInterval = e.HasInterval && possible && result.BatchesLongEnough;
  };
  if (whole) {
    // The figures the horizon's batches keep themselves, summed as they always were.
    std::vector<double> batchL, batchFull, batchW;
    double totalArea = 0, totalFull = 0;
    bool everyBatchServes = true;
    for (std::size_t k = 0; k < kCount; ++k) {
      totalArea += area[k];
      totalFull += full[k];
      batchL.push_back(area[k] / length);
      batchFull.push_back(full[k] / length);
      everyBatchServes = everyBatchServes && completed[k] > 0;
      batchW.push_back(completed[k] > 0 ? sumW[k] / completed[k] : 0);
    }
    result.MeanL.Mean = totalArea / horizon;
    result.TimeFull.Mean = totalFull / horizon;
    interval(result.MeanL, batchL, 1, true);
    interval(result.TimeFull, batchFull, 1, true);
    interval(result.MeanW, batchW, 1, everyBatchServes && result.MeanW.HasValue);
  } else {
    interval(result.MeanL, b.L, batchLength, true);
    interval(result.TimeFull, b.Full, batchLength, true);
    interval(result.MeanW, b.W, 1, b.EveryBatchServes && result.MeanW.HasValue);
  }
  interval(result.MeanLq, b.Lq, batchLength, true);
  interval(result.MeanWq, b.Wq, 1, b.EveryBatchServes && result.MeanWq.HasValue);
  interval(result.P0, b.P0, batchLength, true);
  interval(result.Throughput, b.Throughput, batchLength, true);
  interval(result.PWait, b.PWait, 1, b.EveryBatchAdmits && result.PWait.HasValue);
  for (int s = 0; s < servers; ++s) interval(result.Utilization[At(s)], b.Utilization[At(s)], batchLength, true);
  return result;
}

}  // namespace

std::atomic<int>& StopSignal() { return stopSignal; }

qs::EngineUniform EpisodeStream(std::uint64_t seed, std::uint64_t episode) {
  const std::uint64_t key = SplitMix(seed) + episode * 0x9e3779b97f4a7c15ULL;
  return {SplitMix(key), SplitMix(key ^ 0x5851f42d4c957f2dULL) >> 1};
}

RunResult Run(const RunRequest& request) { return request.Episodes ? RunEpisodes(request) : RunPath(request); }

}  // namespace queuesim
