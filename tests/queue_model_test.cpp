// QueueModel driven by scripted draws: the first event, selection and its ties, the
// clock update, a full system, arrivals, removals, MeanW, and the order in which the
// show's calls consume draws. Plus the program's own uniform source.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ScriptedUniform.h"
#include "queue/QueueModel.h"
#include "queue/Uniform.h"

namespace qs {
namespace {

using testing::ScriptedUniform;

constexpr float kLargestDraw = 1.0f - 0x1p-24f;

double Residual(float u, double rate) { return -std::log(static_cast<double>(u)) / rate; }

class ModelTest : public ::testing::Test {
 protected:
  ModelTest() { model.ResetEpisode(2, 3, 5); }

  // Puts n customers A, B, C, ... with times 1, 2, 3, ... in the system, customer 0 at
  // server head, and sets the clocks without a pending run-down.
  void Place(int n, int head, double arrival = 10, double clock1 = 10, double clock2 = 10) {
    model.InSystem = n;
    model.HeadServer = head;
    model.Server1Busy = (n >= 2 || (n == 1 && head == 1)) ? 1 : 0;
    for (int k = 0; k < n; ++k) {
      model.CustomerLetter[static_cast<std::size_t>(k)] = static_cast<Letter>('A' + k);
      model.CustomerTime[static_cast<std::size_t>(k)] = k + 1;
    }
    model.ArrivalClock = arrival;
    model.Clock1 = clock1;
    model.Clock2 = clock2;
    model.Dt = 0;
  }

  std::string Letters() const {
    return std::string(model.CustomerLetter.begin(), model.CustomerLetter.begin() + model.InSystem);
  }

  // Carries out the completion the model selected, as the show does.
  Departure Complete() {
    const int server = model.EventKind == QueueModel::CompletionAt1 ? 1 : 2;
    const Departure d = model.BeginCompletion(server);
    model.RemoveCustomer();
    model.CountCompletion(server);
    return d;
  }

  void TearDown() override { EXPECT_EQ(script.Remaining(), 0u) << "scripted draws left unused"; }

  ScriptedUniform script;
  QueueModel model{script};
};

// The first event of an episode draws all three clocks, in the order arrival, server 1,
// server 2, and is an arrival even when the arrival clock is the largest.
TEST_F(ModelTest, FirstEventDrawsAllClocksAndIsAnArrival) {
  const std::vector<std::vector<float>> cases = {
      {0.5f, 0.5f, 0.5f}, {0.9f, 0.1f, 0.2f}, {0.001f, 0.9f, 0.8f}, {kLargestDraw, 0.25f, 0.75f}};
  for (const auto& draws : cases) {
    model.ResetEpisode(2, 3, 5);
    script.Script(draws);
    model.SelectEvent();
    EXPECT_EQ(script.Used(), 3u);
    EXPECT_DOUBLE_EQ(model.ArrivalClock, Residual(draws[0], 2));
    EXPECT_DOUBLE_EQ(model.Clock1, Residual(draws[1], 3));
    EXPECT_DOUBLE_EQ(model.Clock2, Residual(draws[2], 5));
    EXPECT_EQ(model.EventKind, QueueModel::Arrival);
    EXPECT_EQ(model.Dt, model.ArrivalClock);
  }
}

// A draw of exactly 0 stands for 2^-25: the residual is long but finite.
TEST_F(ModelTest, ZeroDrawGivesFiniteResidual) {
  script.Script({0.0f, 0.5f, 0.5f});
  model.SelectEvent();
  EXPECT_DOUBLE_EQ(model.ArrivalClock, 25 * std::log(2.0) / 2);
  EXPECT_EQ(model.Dt, model.ArrivalClock);
}

// Every clock runs down by the last Dt, busy or idle; those at or below 0 are redrawn,
// arrival first, then server 1, then server 2.
TEST_F(ModelTest, ClocksRunDownAndExpiredOnesAreRedrawnInOrder) {
  Place(0, 1, 1.0, 3.0, 0.5);
  model.Dt = 1.0;
  script.Script({0.25f, 0.75f});
  model.SelectEvent();
  EXPECT_DOUBLE_EQ(model.ArrivalClock, Residual(0.25f, 2));  // ran down to exactly 0
  EXPECT_DOUBLE_EQ(model.Clock1, 2.0);                       // idle, still runs down
  EXPECT_DOUBLE_EQ(model.Clock2, Residual(0.75f, 5));        // ran below 0
}

struct SelectionCase {
  const char* Name;
  int L;
  int Head;  // server of customer 0
  double A, C1, C2;
  int Kind;
  double Dt;
};

// Selection with the clocks already run down (Dt = 0, so nothing is redrawn).
TEST_F(ModelTest, SelectionRulesAndTies) {
  constexpr int A = QueueModel::Arrival, S1 = QueueModel::CompletionAt1, S2 = QueueModel::CompletionAt2;
  const SelectionCase cases[] = {
      {"empty, arrival clock largest", 0, 1, 3, 1, 2, A, 3},
      {"empty, tie with server 1", 0, 1, 1, 1, 2, A, 1},
      {"one at 1, idle clock 2 below arrival below clock 1", 1, 1, 2, 3, 1, A, 2},
      {"one at 1, arrival tied with idle clock 2", 1, 1, 1, 3, 1, A, 1},
      {"one at 1, clock 1 first though idle clock 2 is earlier", 1, 1, 2, 1.5, 1, S1, 1.5},
      {"one at 1, arrival tied with clock 1", 1, 1, 1.5, 1.5, 1, S1, 1.5},
      {"one at 2, idle clock 1 below arrival below clock 2", 1, 2, 2, 1, 3, A, 2},
      {"one at 2, clock 2 first though idle clock 1 is earlier", 1, 2, 2, 1, 1.5, S2, 1.5},
      {"one at 2, arrival first", 1, 2, 0.5, 1, 1.5, A, 0.5},
      {"five, arrival first", 5, 1, 0.5, 1, 2, A, 0.5},
      {"five, server 1 first", 5, 1, 3, 1, 2, S1, 1},
      {"five, server 2 first", 5, 2, 3, 2, 1, S2, 1},
      {"five, equal completion clocks select server 2", 5, 1, 3, 1, 1, S2, 1},
      {"five, arrival tied with server 1", 5, 1, 1, 1, 2, S1, 1},
      {"full, arrival clock smallest", 17, 1, 0.1, 1, 2, S1, 1},
      {"full, server 2 first", 17, 2, 0.1, 2, 1, S2, 1},
      {"full, equal completion clocks select server 2", 17, 1, 0.1, 1, 1, S2, 1},
  };
  for (const SelectionCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Place(c.L, c.Head, c.A, c.C1, c.C2);
    model.SelectEvent();
    EXPECT_EQ(model.EventKind, c.Kind);
    EXPECT_EQ(model.Dt, c.Dt);
  }
}

// With 17 present the arrival clock keeps running past 0 during the completion and is
// redrawn at the next event: that arrival is lost, and the list never grows past 17.
TEST_F(ModelTest, FullSystemLosesTheArrivalAndRedrawsItsClock) {
  Place(17, 1, 0.1, 0.5, 0.7);
  model.SelectEvent();
  ASSERT_EQ(model.EventKind, QueueModel::CompletionAt1);
  ASSERT_EQ(model.Dt, 0.5);
  model.AdvanceStatistics();
  const Departure d = Complete();
  EXPECT_EQ(d.Index, 0);
  EXPECT_EQ(model.InSystem, 16);
  EXPECT_EQ(model.ArrivalClock, 0.1);  // not touched until the next clock update

  script.Script({0.3f, 0.6f});  // arrival clock at -0.4, clock 1 at 0: both redrawn
  model.SelectEvent();
  EXPECT_DOUBLE_EQ(model.ArrivalClock, Residual(0.3f, 2));
  EXPECT_DOUBLE_EQ(model.Clock1, Residual(0.6f, 3));
  EXPECT_DOUBLE_EQ(model.Clock2, 0.7 - 0.5);
  EXPECT_EQ(model.InSystem, 16);
}

struct RemovalCase {
  int L, Head, Server;
  int Index;  // expected departing entry
  int HeadAfter, Server1BusyAfter;
  const char* LettersAfter;
};

// Who leaves, where the rest go, and the flags after each removal case.
TEST_F(ModelTest, RemovalCases) {
  const RemovalCase cases[] = {
      {1, 1, 1, 0, 1, 0, ""},
      {1, 2, 2, 0, 2, 0, ""},  //
      {2, 1, 1, 0, 2, 0, "B"},
      {2, 1, 2, 1, 1, 1, "A"},  //
      {2, 2, 1, 1, 2, 0, "A"},
      {2, 2, 2, 0, 1, 1, "B"},  //
      {3, 1, 1, 0, 2, 1, "BC"},
      {3, 1, 2, 1, 1, 1, "AC"},  //
      {3, 2, 1, 1, 2, 1, "AC"},
      {3, 2, 2, 0, 1, 1, "BC"},  //
      {17, 2, 1, 1, 2, 1, "ACDEFGHIJKLMNOPQ"},
  };
  for (const RemovalCase& c : cases) {
    SCOPED_TRACE("L=" + std::to_string(c.L) + " head=" + std::to_string(c.Head) + " s=" + std::to_string(c.Server));
    Place(c.L, c.Head);
    model.Dt = 0.5;
    const Departure d = model.BeginCompletion(c.Server);
    EXPECT_EQ(d.Index, c.Index);
    EXPECT_EQ(d.DepartingLetter, static_cast<Letter>('A' + c.Index));
    EXPECT_EQ(d.W, c.Index + 1 + 0.5);
    model.RemoveCustomer();
    EXPECT_EQ(model.InSystem, c.L - 1);
    EXPECT_EQ(Letters(), c.LettersAfter);
    EXPECT_EQ(model.HeadServer, c.HeadAfter);
    EXPECT_EQ(model.Server1Busy, c.Server1BusyAfter);
    // The freed slot is cleared; everyone left is aged by Dt.
    EXPECT_EQ(model.CustomerLetter[static_cast<std::size_t>(c.L - 1)], 0);
    EXPECT_EQ(model.CustomerTime[static_cast<std::size_t>(c.L - 1)], 0);
    for (int k = 0; k < model.InSystem; ++k) {
      const int was = k < c.Index ? k : k + 1;
      EXPECT_EQ(model.CustomerTime[static_cast<std::size_t>(k)], was + 1 + 0.5) << "entry " << k;
    }
  }
}

// Entry 1 leaving: entry 0's time is raised on its own, then the queue shifts from 2 on.
TEST_F(ModelTest, CompletionOfEntry1RaisesEntry0Separately) {
  Place(4, 1);
  model.CustomerTime = {};
  model.CustomerTime[0] = 7;
  model.CustomerTime[1] = 5;
  model.CustomerTime[2] = 3;
  model.CustomerTime[3] = 1;
  model.Dt = 0.25;
  const Departure d = model.BeginCompletion(2);
  ASSERT_EQ(d.Index, 1);
  EXPECT_EQ(d.W, 5.25);
  EXPECT_EQ(d.DepartingLetter, 'B');
  model.RemoveCustomer();
  EXPECT_EQ(Letters(), "ACD");
  EXPECT_EQ(model.CustomerTime[0], 7.25);
  EXPECT_EQ(model.CustomerTime[1], 3.25);
  EXPECT_EQ(model.CustomerTime[2], 1.25);
  EXPECT_EQ(model.CustomerTime[3], 0);
  EXPECT_EQ(model.HeadServer, 1);
  EXPECT_EQ(model.Server1Busy, 1);
}

// MeanW starts as the first customer's W and then weighs each W by the completions
// counted at both servers.
TEST_F(ModelTest, MeanWIsTheRunningMeanOverBothServers) {
  Place(3, 2);
  model.Dt = 1;
  const Departure first = model.BeginCompletion(2);  // entry 0, W = 2
  EXPECT_EQ(model.MeanW, first.W);
  model.RemoveCustomer();
  model.CountCompletion(2);
  EXPECT_EQ(model.Count2, 1);
  model.Dt = 2;
  const Departure second = model.BeginCompletion(1);  // entry 1 after the shift
  EXPECT_DOUBLE_EQ(model.MeanW, (first.W + second.W) / 2);
  model.RemoveCustomer();
  model.CountCompletion(1);
  EXPECT_EQ(model.Count1, 1);

  EXPECT_EQ(model.Completions, 2);

  model.Count1 = 2;
  model.Count2 = 1;
  model.Completions = 3;
  model.MeanW = 4;
  Place(1, 1);
  model.Dt = 7;
  model.BeginCompletion(1);  // W = 8
  EXPECT_DOUBLE_EQ(model.MeanW, (3 * 4.0 + 8) / 4);
}

// Count2 is the 16-bit counter the show prints and wraps round after 32767 (Count1
// after 2^31 - 1); MeanW goes on weighing each W by the completions counted, and a new
// episode starts the count afresh.
TEST_F(ModelTest, MeanWOutlastsTheWrapOfTheCounters) {
  model.Count1 = 5;
  model.Count2 = 32767;
  model.Completions = 32772;
  model.MeanW = 2;
  Place(1, 2);
  model.Dt = 1;
  model.BeginCompletion(2);  // W = 2
  model.RemoveCustomer();
  model.CountCompletion(2);
  EXPECT_EQ(model.Count2, -32768);
  EXPECT_EQ(model.Completions, 32773);
  EXPECT_EQ(model.MeanW, 2);

  Place(1, 2);
  model.Dt = 33772;
  model.BeginCompletion(2);  // W = 33773: weighed 1 against 32773
  model.CountCompletion(2);
  EXPECT_EQ(model.Count2, -32767);
  EXPECT_DOUBLE_EQ(model.MeanW, (32773 * 2.0 + 33773) / 32774);

  model.Count1 = 2147483647;
  model.CountCompletion(1);
  EXPECT_EQ(model.Count1, -2147483647 - 1);
  EXPECT_EQ(model.Completions, 32775);

  model.ResetEpisode(2, 3, 5);
  EXPECT_EQ(model.Completions, 0);
  Place(1, 1);
  model.Dt = 1;
  model.BeginCompletion(1);
  EXPECT_EQ(model.MeanW, 2);
}

// An arrival into an empty system: Int(2U) = 1 is server 1, 0 is server 2.
TEST_F(ModelTest, FirstCustomerServerChoice) {
  const std::pair<float, int> cases[] = {{0.0f, 2}, {0.5f - 0x1p-24f, 2}, {0.5f, 1}, {kLargestDraw, 1}};
  for (const auto& [u, server] : cases) {
    SCOPED_TRACE(u);
    Place(0, 3 - server);
    model.Server1Busy = 0;
    script.Script({u});
    EXPECT_EQ(model.ChooseServerForFirst(), server);
    EXPECT_EQ(model.HeadServer, server);
    EXPECT_EQ(model.Server1Busy, server == 1 ? 1 : 0);
    model.Admit('Q');
    EXPECT_EQ(model.InSystem, 1);
    EXPECT_EQ(model.HeadServer, server);
  }
}

// Admission: the newcomer takes the free server with one present and waits with two or
// more; everyone present is aged by Dt, the newcomer starts at 0.
TEST_F(ModelTest, AdmissionPlacesAndAges) {
  struct Case {
    int L, Head, HeadAfter, Server1BusyAfter;
  };
  const Case cases[] = {{1, 1, 1, 1}, {1, 2, 2, 1}, {2, 1, 1, 1}, {2, 2, 2, 1}, {16, 2, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE("L=" + std::to_string(c.L) + " head=" + std::to_string(c.Head));
    Place(c.L, c.Head);
    model.Dt = 0.5;
    model.Admit('Z');
    EXPECT_EQ(model.InSystem, c.L + 1);
    EXPECT_EQ(model.HeadServer, c.HeadAfter);
    EXPECT_EQ(model.Server1Busy, c.Server1BusyAfter);
    EXPECT_EQ(model.CustomerLetter[static_cast<std::size_t>(c.L)], 'Z');
    EXPECT_EQ(model.CustomerTime[static_cast<std::size_t>(c.L)], 0);
    for (int k = 0; k < c.L; ++k) EXPECT_EQ(model.CustomerTime[static_cast<std::size_t>(k)], k + 1.5);
  }
}

// A model comes with its alphabet: the capitals in 0..25, the last two entries empty.
TEST(Alphabet, TheModelFillsItsOwn) {
  ScriptedUniform none;
  const QueueModel model(none);
  EXPECT_EQ(std::string(model.Alphabet.begin(), model.Alphabet.begin() + 26), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(model.Alphabet[26], 0);
  EXPECT_EQ(model.Alphabet[27], 0);
}

// Alphabet(Int(26 U)).
TEST_F(ModelTest, LetterFromOneDraw) {
  const std::pair<float, Letter> cases[] = {{0.0f, 'A'}, {0.04f, 'B'}, {0.5f, 'N'}, {kLargestDraw, 'Z'}};
  for (const auto& [u, letter] : cases) {
    script.Script({u});
    EXPECT_EQ(model.ChooseLetter(), letter) << u;
  }
}

// Time and area advance by Dt with L as before the event.
TEST_F(ModelTest, StatisticsUseLBeforeTheEvent) {
  Place(3, 1);
  model.Dt = 0.5;
  model.AdvanceStatistics();
  EXPECT_EQ(model.SimTime, 0.5);
  EXPECT_EQ(model.AreaL, 1.5);
  EXPECT_EQ(model.MeanL, 3);
  model.InSystem = 0;
  model.Dt = 1;
  model.AdvanceStatistics();
  EXPECT_EQ(model.MeanL, 1);
}

// The show's order of calls consumes the draws in order: three clocks, the letter, the
// server; then the next event redraws only the expired arrival clock.
TEST_F(ModelTest, ShowOrderConsumesDrawsInOrder) {
  model.HeadServer = 2;
  model.InSystem = 5;
  model.SimTime = 9;
  model.Count1 = 4;
  model.ResetEpisode(4, 0.5, 0.25);
  EXPECT_EQ(model.InSystem, 0);
  EXPECT_EQ(model.SimTime, 0);
  EXPECT_EQ(model.Count1, 0);
  EXPECT_EQ(model.Horizon, 14);
  EXPECT_EQ(model.HeadServer, 2);  // kept: rewritten before it is read

  script.Script({0.5f, 0.2f, 0.3f, 0.5f, 0.75f, 0.6f});
  model.SelectEvent();
  const double a = Residual(0.5f, 4);
  EXPECT_EQ(model.Dt, a);
  model.AdvanceStatistics();
  EXPECT_EQ(model.SimTime, a);
  EXPECT_EQ(model.AreaL, 0);
  const Letter letter = model.ChooseLetter();
  EXPECT_EQ(letter, 'N');
  EXPECT_EQ(model.ChooseServerForFirst(), 1);
  model.Admit(letter);
  EXPECT_EQ(model.Server1Busy, 1);
  EXPECT_EQ(Letters(), "N");
  EXPECT_EQ(model.CustomerTime[0], 0);

  model.SelectEvent();
  EXPECT_DOUBLE_EQ(model.ArrivalClock, Residual(0.6f, 4));
  EXPECT_DOUBLE_EQ(model.Clock1, Residual(0.2f, 0.5) - a);
  EXPECT_DOUBLE_EQ(model.Clock2, Residual(0.3f, 0.25) - a);
  EXPECT_EQ(model.EventKind, QueueModel::Arrival);  // 0.128 < 3.0 (server 1's clock)
}

// The same double, bit for bit (the 32-bit Windows build computes in SSE2 too).
bool Same(double a, double b) { return a == b; }

// RunEvent is the show's sequence of calls, nothing more: two models on the same draws,
// one stepped as the show steps it and one by RunEvent, agree in every field after
// every event, across episodes at random rates, and RunEvent says what it did.
TEST(RunEventTest, IsTheShowsSequenceOfCalls) {
  EngineUniform stepDraws(11u), runDraws(11u), rates(12u);
  QueueModel stepped(stepDraws), run(runDraws);
  long long events = 0, arrivalsIntoEmpty = 0, completionsOfEntry1 = 0;
  for (int episode = 0; episode < 400; ++episode) {
    const double lambda = 0.01 + 9.99 * rates.Draw(), mu1 = 0.01 + 9.99 * rates.Draw(),
                 mu2 = 0.01 + 9.99 * rates.Draw();
    stepped.ResetEpisode(lambda, mu1, mu2);
    run.ResetEpisode(lambda, mu1, mu2);
    while (stepped.SimTime < 40) {
      stepped.SelectEvent();
      const int before = stepped.InSystem;
      stepped.AdvanceStatistics();
      double w = 0;
      if (stepped.EventKind == QueueModel::Arrival) {
        const Letter letter = stepped.ChooseLetter();
        if (before == 0) {
          stepped.ChooseServerForFirst();
          ++arrivalsIntoEmpty;
        }
        stepped.Admit(letter);
      } else {
        const int server = stepped.EventKind == QueueModel::CompletionAt1 ? 1 : 2;
        const Departure d = stepped.BeginCompletion(server);
        w = d.W;
        completionsOfEntry1 += d.Index;
        stepped.RemoveCustomer();
        stepped.CountCompletion(server);
      }
      const EventRecord record = run.RunEvent();
      ++events;
      ASSERT_EQ(record.Kind, stepped.EventKind);
      ASSERT_EQ(record.Before, before);
      ASSERT_PRED2(Same, record.W, w);
      ASSERT_EQ(run.EventKind, stepped.EventKind);
      ASSERT_PRED2(Same, run.Dt, stepped.Dt);
      ASSERT_PRED2(Same, run.ArrivalClock, stepped.ArrivalClock);
      ASSERT_PRED2(Same, run.Clock1, stepped.Clock1);
      ASSERT_PRED2(Same, run.Clock2, stepped.Clock2);
      ASSERT_PRED2(Same, run.SimTime, stepped.SimTime);
      ASSERT_PRED2(Same, run.AreaL, stepped.AreaL);
      ASSERT_PRED2(Same, run.MeanL, stepped.MeanL);
      ASSERT_PRED2(Same, run.MeanW, stepped.MeanW);
      ASSERT_EQ(run.Count1, stepped.Count1);
      ASSERT_EQ(run.Count2, stepped.Count2);
      ASSERT_EQ(run.Completions, stepped.Completions);
      ASSERT_EQ(run.InSystem, stepped.InSystem);
      ASSERT_EQ(run.Server1Busy, stepped.Server1Busy);
      ASSERT_EQ(run.HeadServer, stepped.HeadServer);
      ASSERT_EQ(run.CustomerLetter, stepped.CustomerLetter);
      for (std::size_t k = 0; k < run.CustomerTime.size(); ++k)
        ASSERT_PRED2(Same, run.CustomerTime[k], stepped.CustomerTime[k]);
    }
  }
  EXPECT_GT(events, 100000);
  EXPECT_GT(arrivalsIntoEmpty, 1000);
  EXPECT_GT(completionsOfEntry1, 1000);
}

// The program's own source is PCG32 (XSH RR): seeded with 42 on stream 54 it gives
// the generator's published first outputs, and each draw is an output's top 24 bits
// times 2^-24.
TEST(EngineUniformTest, Pcg32WithItsPublishedOutputs) {
  const std::uint32_t published[] = {0xa15c02b7u, 0x7b47f409u, 0xba1d3330u, 0x83d2f293u, 0xbfa4784bu, 0xcbed606eu};
  EngineUniform bits(42u, 54u);
  for (const std::uint32_t expected : published) EXPECT_EQ(bits.NextBits(), expected);
  EngineUniform draws(42u, 54u);
  for (const std::uint32_t expected : published) EXPECT_EQ(draws.Draw(), static_cast<float>(expected >> 8) * 0x1p-24f);
  // Seed restarts the same stream.
  draws.Seed(42u);
  EXPECT_EQ(draws.NextBits(), published[0]);
}

TEST(EngineUniformTest, DrawsStayBelowOneAndRepeatFromASeed) {
  EngineUniform a(123u), b(124u);
  std::vector<float> first;
  bool differs = false;
  for (int k = 0; k < 200000; ++k) {
    const float u = a.Draw();
    ASSERT_GE(u, 0.0f);
    ASSERT_LT(u, 1.0f);
    ASSERT_EQ(u * 16777216.0f, std::floor(u * 16777216.0f));
    if (k < 100) first.push_back(u);
    differs = differs || b.Draw() != u;
  }
  EXPECT_TRUE(differs);
  a.Seed(123u);
  for (float u : first) EXPECT_EQ(a.Draw(), u);
}

}  // namespace
}  // namespace qs
