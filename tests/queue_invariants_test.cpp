// QueueModel over long random runs, followed step by step by a plain shadow of the
// queue that records where each customer is served and when it arrived.
//
// After every event: 0 <= L <= 17; customers 0 and 1 sit at different servers and
// HeadServer is customer 0's; Server1Busy is 1 exactly when server 1 holds someone;
// the departing customer is the one at the completing server; letters follow the
// queue; every CustomerTime equals the time since that customer's arrival, hence
// is never negative; MeanW is the mean of the W handed out; completions happen only
// at busy servers, and the selected interval is the earliest relevant clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>

#include "queue/QueueModel.h"
#include "queue/Uniform.h"

namespace qs {
namespace {

struct ShadowCustomer {
  Letter Name = 0;
  double ArrivedAt = 0;
  int Server = 0;  // 0 while waiting
};

struct RunCounts {
  long long Events = 0;
  long long FullEvents = 0;
  long long Completions = 0;
};

// Runs episodes of the given length with rates drawn as the saver draws them, checking
// the model against the shadow after every event.
void CheckEpisodes(std::uint64_t seed, int episodes, double horizon, RunCounts& counts) {
  EngineUniform uniform(seed);
  QueueModel model(uniform);
  for (int e = 0; e < episodes; ++e) {
    const double lambda = 0.01 + 9.99 * uniform.Draw();
    const double mu1 = 0.01 + 9.99 * uniform.Draw();
    const double mu2 = 0.01 + 9.99 * uniform.Draw();
    model.ResetEpisode(lambda, mu1, mu2);
    std::deque<ShadowCustomer> shadow;
    double sumW = 0;
    long long completed = 0;
    while (model.SimTime < horizon) {
      model.SelectEvent();
      ++counts.Events;
      const int before = model.InSystem;
      if (before == QueueModel::Capacity) ++counts.FullEvents;
      ASSERT_GT(model.Dt, 0);
      // The interval is the earliest clock among those that can fire.
      if (model.EventKind == QueueModel::Arrival) {
        ASSERT_LT(before, QueueModel::Capacity);
        ASSERT_EQ(model.Dt, model.ArrivalClock);
        if (before == 1) {
          ASSERT_LT(model.ArrivalClock, model.Server1Busy == 1 ? model.Clock1 : model.Clock2);
        }
        if (before >= 2) {
          ASSERT_LT(model.ArrivalClock, std::min(model.Clock1, model.Clock2));
        }
      } else {
        const int server = model.EventKind == QueueModel::CompletionAt1 ? 1 : 2;
        ASSERT_GE(before, 1);
        ASSERT_TRUE(std::any_of(shadow.begin(), shadow.end(), [&](const ShadowCustomer& c) {
          return c.Server == server;
        })) << "completion at an idle server";
        ASSERT_EQ(model.Dt, server == 1 ? model.Clock1 : model.Clock2);
        if (before >= 2) {
          ASSERT_EQ(model.Dt, std::min(model.Clock1, model.Clock2));
        }
        if (before < QueueModel::Capacity) {
          ASSERT_LE(model.Dt, model.ArrivalClock);
        }
      }
      model.AdvanceStatistics();

      if (model.EventKind == QueueModel::Arrival) {
        const Letter letter = model.ChooseLetter();
        ASSERT_GE(letter, 'A');
        ASSERT_LE(letter, 'Z');
        ShadowCustomer c{letter, model.SimTime, 0};
        if (before == 0) {
          c.Server = model.ChooseServerForFirst();
        } else if (before == 1) {
          c.Server = 3 - shadow.front().Server;
        }
        model.Admit(letter);
        shadow.push_back(c);
      } else {
        const int server = model.EventKind == QueueModel::CompletionAt1 ? 1 : 2;
        const auto at =
            std::find_if(shadow.begin(), shadow.end(), [&](const ShadowCustomer& c) { return c.Server == server; });
        const Departure d = model.BeginCompletion(server);
        ASSERT_EQ(d.Index, at - shadow.begin());
        ASSERT_EQ(d.DepartingLetter, at->Name);
        ASSERT_NEAR(d.W, model.SimTime - at->ArrivedAt, 1e-9 * (1 + model.SimTime));
        shadow.erase(at);
        if (shadow.size() >= 2) shadow[1].Server = server;  // the first in line takes the freed server
        model.RemoveCustomer();
        model.CountCompletion(server);
        sumW += d.W;
        ++completed;
        ++counts.Completions;
        ASSERT_NEAR(model.MeanW, sumW / static_cast<double>(completed), 1e-9 * (1 + model.MeanW));
      }

      const int L = model.InSystem;
      ASSERT_EQ(L, static_cast<int>(shadow.size()));
      ASSERT_GE(L, 0);
      ASSERT_LE(L, QueueModel::Capacity);
      const bool server1Held =
          std::any_of(shadow.begin(), shadow.end(), [](const ShadowCustomer& c) { return c.Server == 1; });
      ASSERT_EQ(model.Server1Busy, server1Held ? 1 : 0);
      if (L >= 1) {
        ASSERT_EQ(model.HeadServer, shadow[0].Server);
      }
      if (L >= 2) {
        ASSERT_NE(shadow[0].Server, shadow[1].Server);
      }
      for (int k = 0; k < L; ++k) {
        const auto uk = static_cast<std::size_t>(k);
        ASSERT_EQ(model.CustomerLetter[uk], shadow[uk].Name) << "entry " << k;
        ASSERT_GE(model.CustomerTime[uk], 0) << "entry " << k;
        ASSERT_NEAR(model.CustomerTime[uk], model.SimTime - shadow[uk].ArrivedAt, 1e-9 * (1 + model.SimTime));
      }
      ASSERT_EQ(static_cast<long long>(model.Count1) + model.Count2, completed);
    }
  }
}

// Many of the saver's own 14-unit episodes with its random rates.
TEST(QueueInvariants, SaverEpisodes) {
  RunCounts counts;
  CheckEpisodes(7u, 3000, 14, counts);
  EXPECT_GT(counts.FullEvents, 1000) << "the run should reach a full system often";
  EXPECT_GT(counts.Completions, 10000);
}

// Longer episodes, so that runs of a full system and long queues occur at many rates.
TEST(QueueInvariants, LongEpisodes) {
  RunCounts counts;
  CheckEpisodes(99u, 300, 500, counts);
  EXPECT_GT(counts.FullEvents, 15000);
}

}  // namespace
}  // namespace qs
