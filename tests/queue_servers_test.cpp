// queuesim's queue of any servers and room (ServerQueue): with two servers and room for
// 17 it is the saver's model, event for event and bit for bit; with any other servers
// and room its integrals and counts keep their own books straight. queuesim's runs of it:
// every standard figure of long paths within 4.5 standard errors of the chain's, for
// equal and unequal rates, a loss system and a room past the saver's (and a chain with
// the servers' rates reversed rejected); episodes against the exact episode; the
// intervals of paths cut short covering the chain's figures about 95 % of the time; the
// means over whole episodes only; and the interval statistics merged in chunks of every
// size as they are added one by one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "queue/QueueModel.h"
#include "queue/Uniform.h"
#include "queuesim/MarkovChain.h"
#include "queuesim/ServerQueue.h"
#include "queuesim/Simulation.h"
#include "queuesim/Statistics.h"
#include "queuesim/Transient.h"

namespace queuesim {
namespace {

using qs::QueueModel;

struct Rates {
  double Lambda, Mu1, Mu2;
};

// The saver's model and ServerQueue from the same stream, episode after episode: every
// event the same kind, interval, L and W, every statistic the same bits.
TEST(ServerQueueTest, TwoServersAreTheSaversModel) {
  const Rates sets[] = {{4, 3, 5}, {9, 0.5, 0.5}, {1, 5, 0.2}, {2, 0.05, 9}, {0.3, 1, 1}, {1e6, 1e-6, 1}, {3, 1, 2}};
  for (const Rates& r : sets) {
    SCOPED_TRACE(::testing::Message() << r.Lambda << " " << r.Mu1 << " " << r.Mu2);
    qs::EngineUniform saverStream(77);
    QueueModel saver(saverStream);
    ServerQueue queue(r.Lambda, {r.Mu1, r.Mu2}, 17);
    queue.SetStream(qs::EngineUniform(77));
    long mismatches = 0;
    for (int episode = 0; episode < 40 && mismatches == 0; ++episode) {
      saver.ResetEpisode(r.Lambda, r.Mu1, r.Mu2);
      queue.ResetEpisode();
      for (int k = 0; k < 5000 && mismatches == 0; ++k) {
        const qs::EventRecord a = saver.RunEvent();
        const ServerQueue::Event b = queue.RunEvent();
        const int kind = b.Kind == ServerQueue::Arrival ? QueueModel::Arrival
                         : b.Kind == 0                  ? QueueModel::CompletionAt1
                                                        : QueueModel::CompletionAt2;
        const bool same = a.Kind == kind && a.Before == b.Before && a.W == b.W && saver.Dt == queue.Dt() &&
                          saver.SimTime == queue.SimTime() && saver.AreaL == queue.AreaL() &&
                          saver.MeanL == queue.MeanL() && saver.MeanW == queue.MeanW() &&
                          saver.InSystem == queue.InSystem() && saver.ArrivalClock == queue.ArrivalClock() &&
                          (saver.Server1Busy == 1) == queue.Busy(0);
        if (!same) {
          ++mismatches;
          ADD_FAILURE() << "episode " << episode << ", event " << k << ": kind " << a.Kind << " / " << kind
                        << ", L before " << a.Before << " / " << b.Before << ", W " << a.W << " / " << b.W;
        }
      }
    }
  }
}

// Over a run of any servers and room: the integrals hold the state's own time averages
// (busy servers min(L, c), the busy time of each server summing to them), an arrival
// never finds the system over its room, and W is never below the wait.
TEST(ServerQueueTest, IntegralsAndCountsAgree) {
  struct Case {
    double Lambda;
    std::vector<double> Rates;
    int Capacity;
  };
  const Case cases[] = {
      {2.5, {1, 1, 1}, 10}, {5, {1}, 1}, {0.5, {2}, 30}, {12, {1, 2, 3, 4, 5}, 5}, {30, {1, 1, 1, 1}, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Lambda << ", " << c.Rates.size() << " servers, room " << c.Capacity);
    ServerQueue queue(c.Lambda, c.Rates, c.Capacity);
    queue.SetStream(qs::EngineUniform(5));
    const int servers = static_cast<int>(c.Rates.size());
    double areaL = 0, busy = 0, empty = 0, full = 0;
    for (int k = 0; k < 200000; ++k) {
      const int before = queue.InSystem();
      const ServerQueue::Event e = queue.RunEvent();
      ASSERT_EQ(e.Before, before);
      ASSERT_LE(queue.InSystem(), c.Capacity);
      int busyNow = 0;
      for (int s = 0; s < servers; ++s) busyNow += queue.Busy(s) ? 1 : 0;
      ASSERT_EQ(busyNow, std::min(queue.InSystem(), servers));
      if (e.Kind != ServerQueue::Arrival) {
        ASSERT_GE(e.W, queue.LastWait());
        ASSERT_GE(queue.LastWait(), 0);
      }
      areaL += queue.Dt() * before;
      busy += queue.Dt() * std::min(before, servers);
      empty += before == 0 ? queue.Dt() : 0;
      full += before == c.Capacity ? queue.Dt() : 0;
    }
    ServerQueue::Integrals i;
    queue.IntegralsAt(queue.SimTime(), i);
    const double scale = queue.SimTime() * 1e-9;
    ASSERT_EQ(i.BusyAt.size(), c.Rates.size());
    double perServer = 0;
    for (const double b : i.BusyAt) perServer += b;
    EXPECT_NEAR(i.AreaL, areaL, scale * c.Capacity);
    EXPECT_NEAR(perServer, busy, scale * servers);
    EXPECT_NEAR(i.Empty, empty, scale);
    EXPECT_NEAR(i.Full, full, scale);
    EXPECT_NEAR(i.AreaLq, i.AreaL - perServer, scale * c.Capacity);
  }
}

// With room for 32 a customer's W is summed event by event, with 33 it is its time of
// completion less its time of arrival; in a light load that never fills either, the two
// runs take the same events and give the same W but for the last bits.
TEST(ServerQueueTest, TimesOfArrivalGiveTheSameW) {
  ServerQueue summed(1, {1, 2, 3}, 32), stamped(1, {1, 2, 3}, 33);
  summed.SetStream(qs::EngineUniform(9));
  stamped.SetStream(qs::EngineUniform(9));
  for (int k = 0; k < 100000; ++k) {
    const ServerQueue::Event a = summed.RunEvent(), b = stamped.RunEvent();
    ASSERT_EQ(a.Kind, b.Kind);
    ASSERT_EQ(a.Before, b.Before);
    ASSERT_LT(a.Before, 32);
    ASSERT_NEAR(a.W, b.W, 1e-9 * (1 + summed.SimTime() * 1e-6));
    ASSERT_NEAR(summed.LastWait(), stamped.LastWait(), 1e-9 * (1 + summed.SimTime() * 1e-6));
  }
  EXPECT_NEAR(summed.MeanW(), stamped.MeanW(), 1e-10);
}

// Values merged in chunks of every size, down to one value a chunk, give the mean and
// squares of the same values added one by one; so does merging into an empty one.
TEST(StatisticsTest, ChunksMergeAsValuesAdd) {
  std::vector<double> values;
  qs::EngineUniform u(3);
  for (int k = 0; k < 40; ++k) values.push_back(100 + 10 * u.Next() * (k % 3 == 0 ? -1 : 1));
  Moments one;
  for (const double v : values) one.Add(v);
  for (std::size_t size = 1; size <= values.size(); ++size) {
    SCOPED_TRACE(::testing::Message() << "chunks of " << size);
    Moments merged;
    for (std::size_t first = 0; first < values.size(); first += size) {
      Moments chunk;
      for (std::size_t k = first; k < std::min(values.size(), first + size); ++k) chunk.Add(values[k]);
      merged.Merge(chunk);
    }
    EXPECT_EQ(merged.Count, one.Count);
    EXPECT_NEAR(merged.Mean, one.Mean, 1e-12 * std::abs(one.Mean));
    EXPECT_NEAR(merged.Squares, one.Squares, 1e-9 * one.Squares);
    const Estimate a = merged.Interval(), b = one.Interval();
    EXPECT_TRUE(a.HasInterval);
    EXPECT_GT(a.HalfWidth, 0);
    EXPECT_NEAR(a.HalfWidth, b.HalfWidth, 1e-9 * b.HalfWidth);
  }
  Moments none;
  EXPECT_FALSE(none.Interval().HasValue);
  none.Add(5);
  EXPECT_TRUE(none.Interval().HasValue);
  EXPECT_FALSE(none.Interval().HasInterval);
}

struct QueueCase {
  const char* Name;
  double Lambda;
  std::vector<double> Rates;
  int Capacity;
};

void PrintTo(const QueueCase& q, std::ostream* os) { *os << q.Name; }

RunRequest PathRequest(const QueueCase& q, double mixingBatches, std::uint64_t seed) {
  const qs::MarkovChain chain(q.Lambda, q.Rates, q.Capacity);
  RunRequest r;
  r.Lambda = q.Lambda;
  r.Rates = q.Rates;
  r.Capacity = q.Capacity;
  r.Episodes = false;
  r.MixingTime = qs::MixingTime(chain);
  r.Horizon = kBatches * kMixingTimesPerBatch * r.MixingTime * mixingBatches;
  r.MaxEvents = 1'000'000'000;
  r.Seed = seed;
  r.First = qs::EngineUniform(seed);
  return r;
}

// Every figure of a run with its exact value, and how many standard errors apart.
struct Compared {
  const char* Figure;
  Estimate Run;
  double Exact;
  [[nodiscard]] double Z() const {
    if (Run.StandardError > 0) return (Run.Mean - Exact) / Run.StandardError;
    return std::abs(Run.Mean - Exact) < 1e-12 ? 0 : std::numeric_limits<double>::infinity();
  }
};

std::vector<Compared> Stationary(const RunResult& run, const qs::MarkovChain& chain) {
  std::vector<Compared> c = {{"E[L]", run.MeanL, chain.MeanL()},
                             {"E[Lq]", run.MeanLq, chain.MeanLq()},
                             {"E[W]", run.MeanW, chain.MeanW()},
                             {"E[Wq]", run.MeanWq, chain.MeanWq()},
                             {"P(block)", run.TimeFull, chain.Blocking()},
                             {"P(wait)", run.PWait, chain.PWait()},
                             {"throughput", run.Throughput, chain.Throughput()},
                             {"P0", run.P0, chain.P0()}};
  for (int s = 0; s < chain.Servers(); ++s)
    c.push_back({"utilization", run.Utilization[static_cast<std::size_t>(s)], chain.Utilization(s)});
  return c;
}

const QueueCase kQueues[] = {
    {"MM3_10", 2.5, {1, 1, 1}, 10},         // the worked example
    {"Unequal3", 2, {0.5, 1, 3}, 8},        // the chain over busy sets
    {"MM1_5", 0.8, {1}, 5},                 // one server
    {"ErlangLoss", 4, {1, 1, 1, 1, 1}, 5},  // no room to wait
    {"WideRoom", 3.2, {1, 1, 2}, 60},       // times of arrival instead of sums
    {"Twelve", 20, {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4}, 16},
};

class PathsAgreeWithChain : public ::testing::TestWithParam<QueueCase> {};

TEST_P(PathsAgreeWithChain, EveryFigure) {
  const QueueCase& q = GetParam();
  const qs::MarkovChain chain(q.Lambda, q.Rates, q.Capacity);
  const RunResult run = queuesim::Run(PathRequest(q, 3, 20240601u));
  ASSERT_EQ(run.Ending, End::Complete);
  ASSERT_TRUE(run.BatchesLongEnough);
  std::printf("%s: %llu events\n", q.Name, static_cast<unsigned long long>(run.Events));
  for (const Compared& c : Stationary(run, chain)) {
    std::printf("  %-11s %.6f (se %.6f) vs %.6f, z = %+.2f\n", c.Figure, c.Run.Mean, c.Run.StandardError, c.Exact,
                c.Z());
    if (q.Capacity == static_cast<int>(q.Rates.size()) && std::string(c.Figure).find("q]") != std::string::npos)
      continue;  // no room to wait: Lq and Wq are 0 in every batch
    EXPECT_TRUE(c.Run.HasInterval) << c.Figure;
    EXPECT_LT(std::abs(c.Z()), 4.5) << c.Figure;
  }
}

INSTANTIATE_TEST_SUITE_P(Queues, PathsAgreeWithChain, ::testing::ValuesIn(kQueues),
                         [](const ::testing::TestParamInfo<QueueCase>& p) { return std::string(p.param.Name); });

// The comparison has the power to see a wrong chain: the same servers in reverse order
// put the slow server's long stays at the fast one.
TEST(PathsAgreeWithChain, RejectsTheServersReversed) {
  const QueueCase q{"Unequal3", 2, {0.5, 1, 3}, 8};
  const qs::MarkovChain reversed(q.Lambda, {3, 1, 0.5}, q.Capacity);
  const RunResult run = queuesim::Run(PathRequest(q, 3, 20240601u));
  const Compared first{"utilization", run.Utilization[0], reversed.Utilization(0)};
  std::printf("reversed servers: utilization of server 1 %.4f vs %.4f, z = %+.1f\n", first.Run.Mean, first.Exact,
              first.Z());
  EXPECT_GT(std::abs(first.Z()), 10);
}

// Episodes of other servers and room against the exact episode from an empty system.
TEST(EpisodesAgreeWithTransient, OtherServersAndRoom) {
  for (const QueueCase& q : {kQueues[0], kQueues[1], kQueues[3]}) {
    SCOPED_TRACE(q.Name);
    const qs::MarkovChain chain(q.Lambda, q.Rates, q.Capacity);
    const qs::EpisodeTheory e =
        qs::EpisodeExpectations(chain, qs::Transient(chain, qs::MarkovChain::EmptyState, 14, 560));
    RunRequest r;
    r.Lambda = q.Lambda;
    r.Rates = q.Rates;
    r.Capacity = q.Capacity;
    r.EpisodeCount = 20000;
    r.MaxEvents = 1'000'000'000;
    r.Seed = 11;
    r.First = qs::EngineUniform(11);
    r.Threads = 2;
    const RunResult run = queuesim::Run(r);
    std::vector<Compared> c = {{"E[L]", run.MeanL, e.MeanL},
                               {"time full", run.TimeFull, e.TimeFull},
                               {"arrivals", run.ArrivalsPerEpisode, e.Arrivals},
                               {"lost", run.LostPerEpisode, e.Lost}};
    for (std::size_t s = 0; s < q.Rates.size(); ++s)
      c.push_back({"completions", run.CompletionsPerEpisode[s], e.Completions[s]});
    for (const Compared& f : c) {
      std::printf("%s %-11s %.5f (se %.5f) vs %.5f, z = %+.2f\n", q.Name, f.Figure, f.Run.Mean, f.Run.StandardError,
                  f.Exact, f.Z());
      EXPECT_LT(std::abs(f.Z()), 4.5) << f.Figure;
    }
  }
}

// A path cut short by --max-events is batched over what ran: over 200 seeds, its
// intervals cover the chain's E[L], P0 and utilization about 95 % of the time.
TEST(IntervalsCover, PathsCutShort) {
  const QueueCase q{"Unequal3", 2, {0.5, 1, 3}, 8};
  const qs::MarkovChain chain(q.Lambda, q.Rates, q.Capacity);
  int covered[3] = {}, runs = 0;
  for (std::uint64_t seed = 1; seed <= 200; ++seed) {
    RunRequest r = PathRequest(q, 1, seed);
    r.Horizon = 1e300;
    r.MaxEvents = 60000 + 97 * seed;  // some 4 to 6 times the run the rule needs
    const RunResult run = queuesim::Run(r);
    ASSERT_EQ(run.Ending, End::MaxEvents);
    ASSERT_TRUE(run.BatchesLongEnough) << "batch " << run.BatchLength << ", mixing time " << r.MixingTime;
    ASSERT_TRUE(run.MeanL.HasInterval && run.P0.HasInterval && run.Utilization[0].HasInterval);
    ++runs;
    covered[0] += std::abs(run.MeanL.Mean - chain.MeanL()) <= run.MeanL.HalfWidth ? 1 : 0;
    covered[1] += std::abs(run.P0.Mean - chain.P0()) <= run.P0.HalfWidth ? 1 : 0;
    covered[2] += std::abs(run.Utilization[0].Mean - chain.Utilization(0)) <= run.Utilization[0].HalfWidth ? 1 : 0;
  }
  std::printf("paths cut short: E[L] covered %d, P0 %d, utilization %d of %d\n", covered[0], covered[1], covered[2],
              runs);
  for (const int c : covered) {
    EXPECT_GE(c, 176);
    EXPECT_LE(c, 198);
  }
}

// A run of episodes cut short counts only its whole episodes in its means: the figures
// of 30 whole episodes and a 31st cut 5 events in are those of the 30 alone, to the bit,
// on any number of threads; the cut episode's events are counted apart.
TEST(EpisodesAgreeWithTransient, WholeEpisodesOnly) {
  RunRequest r;
  r.Lambda = 4;
  r.Rates = {3, 5};
  r.MaxEvents = 1'000'000'000;
  r.Seed = 5;
  r.First = qs::EngineUniform(5);
  r.EpisodeCount = 30;
  const RunResult whole = queuesim::Run(r);
  ASSERT_EQ(whole.EpisodesRun, 30u);
  r.EpisodeCount = 50;
  r.MaxEvents = whole.Events + 5;
  for (const unsigned threads : {1u, 3u}) {
    r.Threads = threads;
    const RunResult cut = queuesim::Run(r);
    EXPECT_EQ(cut.Ending, End::MaxEvents);
    EXPECT_EQ(cut.EpisodesRun, 30u);
    EXPECT_EQ(cut.EpisodesCut, 1u);
    EXPECT_EQ(cut.CutEvents, 5u);
    EXPECT_EQ(cut.Events, whole.Events + 5);
    for (const auto& [a, b] :
         {std::pair{cut.MeanL, whole.MeanL}, std::pair{cut.MeanW, whole.MeanW}, std::pair{cut.TimeFull, whole.TimeFull},
          std::pair{cut.P0, whole.P0}, std::pair{cut.ArrivalsPerEpisode, whole.ArrivalsPerEpisode}}) {
      EXPECT_EQ(a.Mean, b.Mean);
      EXPECT_EQ(a.HalfWidth, b.HalfWidth);
    }
  }
  // No whole episode: no figure at all, rather than the figures of a part.
  r.MaxEvents = 20;
  const RunResult none = queuesim::Run(r);
  EXPECT_EQ(none.EpisodesRun, 0u);
  EXPECT_FALSE(none.MeanL.HasValue);
  EXPECT_EQ(none.Events, 20u);
}

// The figures of other servers and room depend on the seed and the work alone.
TEST(EpisodesAgreeWithTransient, ThreadsChangeNothingForOtherServers) {
  RunRequest r;
  r.Lambda = 2.5;
  r.Rates = {1, 2, 0.5};
  r.Capacity = 10;
  r.EpisodeCount = 5000;
  r.MaxEvents = 123'457;
  r.Seed = 8;
  r.First = qs::EngineUniform(8);
  r.Threads = 1;
  const RunResult one = queuesim::Run(r);
  r.Threads = 4;
  const RunResult four = queuesim::Run(r);
  EXPECT_EQ(one.Events, four.Events);
  EXPECT_EQ(one.EpisodesRun, four.EpisodesRun);
  EXPECT_EQ(one.MeanLq.Mean, four.MeanLq.Mean);
  EXPECT_EQ(one.PWait.HalfWidth, four.PWait.HalfWidth);
  for (std::size_t s = 0; s < 3; ++s) EXPECT_EQ(one.Utilization[s].Mean, four.Utilization[s].Mean);
}

}  // namespace
}  // namespace queuesim
