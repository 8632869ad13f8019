// queuesim's queue of any servers and room (ServerQueue): with two servers and room for
// 17 it is the saver's model, event for event and bit for bit; with any other servers
// and room its integrals and counts keep their own books straight.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "queue/QueueModel.h"
#include "queue/Uniform.h"
#include "queuesim/ServerQueue.h"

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
        ASSERT_GE(e.W, e.Wait);
        ASSERT_GE(e.Wait, 0);
      }
      areaL += queue.Dt() * before;
      busy += queue.Dt() * std::min(before, servers);
      empty += before == 0 ? queue.Dt() : 0;
      full += before == c.Capacity ? queue.Dt() : 0;
    }
    ServerQueue::Integrals i;
    queue.IntegralsAt(queue.SimTime(), true, i);
    const double scale = queue.SimTime() * 1e-9;
    EXPECT_NEAR(i.AreaL, areaL, scale * c.Capacity);
    EXPECT_NEAR(i.Busy, busy, scale * servers);
    EXPECT_NEAR(i.Empty, empty, scale);
    EXPECT_NEAR(i.Full, full, scale);
    double perServer = 0;
    for (const double b : i.BusyAt) perServer += b;
    EXPECT_NEAR(perServer, i.Busy, scale * servers);
  }
}

}  // namespace
}  // namespace queuesim
