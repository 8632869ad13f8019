// Long runs of QueueModel against the stationary figures of its Markov chain.
//
// Each rate set runs as one long horizon from a fixed seed, driven exactly as the show
// drives the model. The run is cut into equal batches of time; the spread of the batch
// means gives the standard error of the run's E[L], of its fraction of arrivals lost,
// of its fraction of time full, and of its MeanW, and each must lie within 4.5 standard
// errors of the chain's E[L], blocking probability (twice: arrivals see time averages)
// and E[W] (Little's law).
//
// Arrivals lost: the model holds one arrival clock, which in a full system runs out at
// most once per completion and is redrawn at the next event. That keeps the number in
// system exactly Markovian (the redrawn clock is memoryless), but the expired clocks
// are fewer than the Poisson arrivals a full system turns away (about half of them at
// lambda = 9, mu1 = mu2 = 0.5). So the fraction lost is measured against the offered
// stream, whose mean count over time T is lambda T: lost = 1 - admitted / (lambda T). A second check runs the same
// harness on a deliberately wrong selection rule and requires the comparison to reject it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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

namespace qs {
namespace {

constexpr int kBatches = 40;
// Each run is long enough for 70000 completions at server 2 (unless the horizon's cap
// comes first): past two wraps of the 16-bit Count2, which MeanW must not feel.
constexpr double kServer2Completions = 70000;
constexpr double kMaxHorizon = 200000;

// The selection rule that lets the idle server's clock veto an arrival when one
// customer is present: after SelectEvent, unless the arrival clock is below both
// completion clocks, the busy server's completion is forced.
enum class Rule { Model, IdleClockVetoes };

struct Estimate {
  double Mean = 0;
  double StandardError = 0;
};

struct RunFigures {
  Estimate MeanL;
  Estimate Lost;      // fraction of offered arrivals lost
  Estimate TimeFull;  // fraction of time with the system full
  Estimate MeanW;
  double RunMeanW = 0;  // the mean of the W values handed out, for cross-checking MeanW
  long long Admitted = 0;
  long long ExpiredWhileFull = 0;  // arrival clocks run out during a completion at L = 17
  long long Completions = 0;
  long long CompletionsAt2 = 0;
  int Count2 = 0;  // the model's 16-bit counter at the end
  long long Events = 0;
};

// The standard error of the mean of batch values.
double BatchError(const std::vector<double>& values) {
  const double n = static_cast<double>(values.size());
  double mean = 0;
  for (double v : values) mean += v;
  mean /= n;
  double sq = 0;
  for (double v : values) sq += (v - mean) * (v - mean);
  return std::sqrt(sq / (n - 1) / n);
}

RunFigures LongRun(double lambda, double mu1, double mu2, double horizon, std::uint64_t seed, Rule rule) {
  EngineUniform uniform(seed);
  QueueModel model(uniform);
  model.ResetEpisode(lambda, mu1, mu2);

  const double batchLength = horizon / kBatches;
  std::array<double, kBatches> area{};
  std::array<double, kBatches> full{};
  std::array<double, kBatches> admitted{};
  std::array<double, kBatches> sumW{};
  std::array<double, kBatches> completed{};
  const auto batchOf = [&](double t) {
    return static_cast<std::size_t>(std::min(kBatches - 1, static_cast<int>(t / batchLength)));
  };

  RunFigures figures;
  double totalW = 0;
  while (model.SimTime < horizon) {
    const double t0 = model.SimTime;
    EventRecord event;
    if (rule == Rule::Model) {
      event = model.RunEvent();
    } else {
      model.SelectEvent();
      if (model.InSystem == 1 && !(model.ArrivalClock < model.Clock1 && model.ArrivalClock < model.Clock2)) {
        model.EventKind = model.Server1Busy == 1 ? QueueModel::CompletionAt1 : QueueModel::CompletionAt2;
        model.Dt = model.Server1Busy == 1 ? model.Clock1 : model.Clock2;
      }
      event = model.FinishEvent();
    }
    ++figures.Events;
    const int before = event.Before;
    if (before == QueueModel::Capacity && model.ArrivalClock <= model.Dt) ++figures.ExpiredWhileFull;
    // The time-weighted area, split exactly at batch boundaries and cut at the horizon.
    double t = t0;
    const double end = std::min(horizon, t0 + model.Dt);
    for (std::size_t k = batchOf(t); t < end; ++k) {
      const double stop = k + 1 == kBatches ? end : std::min(end, batchLength * static_cast<double>(k + 1));
      if (stop > t) {
        area[k] += (stop - t) * before;
        if (before == QueueModel::Capacity) full[k] += stop - t;
      }
      t = std::max(t, stop);
    }
    const std::size_t b = batchOf(model.SimTime);
    if (event.Kind == QueueModel::Arrival) {
      ++figures.Admitted;
      admitted[b] += 1;
    } else {
      ++figures.Completions;
      if (event.Kind == QueueModel::CompletionAt2) ++figures.CompletionsAt2;
      totalW += event.W;
      sumW[b] += event.W;
      completed[b] += 1;
    }
  }

  std::vector<double> batchL, batchLost, batchFull, batchW;
  double timeFull = 0;
  for (std::size_t k = 0; k < kBatches; ++k) {
    batchL.push_back(area[k] / batchLength);
    batchLost.push_back(1 - admitted[k] / (lambda * batchLength));
    batchFull.push_back(full[k] / batchLength);
    timeFull += full[k];
    if (completed[k] > 0) batchW.push_back(sumW[k] / completed[k]);
  }
  figures.MeanL = {model.MeanL, BatchError(batchL)};
  figures.Lost = {1 - static_cast<double>(figures.Admitted) / (lambda * horizon), BatchError(batchLost)};
  figures.TimeFull = {timeFull / horizon, BatchError(batchFull)};
  figures.MeanW = {model.MeanW, BatchError(batchW)};
  figures.RunMeanW = totalW / static_cast<double>(figures.Completions);
  // MeanW must have counted every completion, however often Count2 wrapped round.
  EXPECT_EQ(model.Completions, figures.Completions);
  figures.Count2 = model.Count2;
  return figures;
}

// How many standard errors an estimate lies from the exact value; a zero error (for
// example no loss at all in a light load) counts only a real difference.
double ZScore(const Estimate& e, double exact) {
  const double diff = e.Mean - exact;
  if (e.StandardError > 0) return diff / e.StandardError;
  return std::abs(diff) < 1e-9 ? 0 : std::numeric_limits<double>::infinity();
}

double HorizonFor(const MarkovChain& chain) { return std::min(kMaxHorizon, kServer2Completions / chain.Throughput2()); }

struct RateSet {
  const char* Name;
  double Lambda, Mu1, Mu2;
};

void PrintTo(const RateSet& r, std::ostream* os) {
  *os << r.Name << " (lambda " << r.Lambda << ", mu1 " << r.Mu1 << ", mu2 " << r.Mu2 << ")";
}

class AgreesWithChain : public ::testing::TestWithParam<RateSet> {};

TEST_P(AgreesWithChain, MeanLLossAndMeanW) {
  const RateSet& r = GetParam();
  const MarkovChain chain(r.Lambda, r.Mu1, r.Mu2);
  const double horizon = HorizonFor(chain);
  const RunFigures f = LongRun(r.Lambda, r.Mu1, r.Mu2, horizon, 20240601u, Rule::Model);

  const double zL = ZScore(f.MeanL, chain.MeanL());
  const double zLost = ZScore(f.Lost, chain.Blocking());
  const double zFull = ZScore(f.TimeFull, chain.Blocking());
  const double zW = ZScore(f.MeanW, chain.MeanW());
  std::printf(
      "%s: horizon %.0f, %lld events, %lld arrival clocks expired while full\n"
      "  E[L] %.4f (se %.4f) vs %.4f, z = %+.2f\n"
      "  lost %.5f (se %.5f) vs %.5f, z = %+.2f\n"
      "  full %.5f (se %.5f) vs %.5f, z = %+.2f\n"
      "  E[W] %.4f (se %.4f) vs %.4f, z = %+.2f\n",
      r.Name, horizon, f.Events, f.ExpiredWhileFull, f.MeanL.Mean, f.MeanL.StandardError, chain.MeanL(), zL,
      f.Lost.Mean, f.Lost.StandardError, chain.Blocking(), zLost, f.TimeFull.Mean, f.TimeFull.StandardError,
      chain.Blocking(), zFull, f.MeanW.Mean, f.MeanW.StandardError, chain.MeanW(), zW);
  EXPECT_LT(std::abs(zL), 4.5) << "E[L]";
  EXPECT_LT(std::abs(zLost), 4.5) << "fraction of offered arrivals lost";
  EXPECT_LT(std::abs(zFull), 4.5) << "fraction of time full";
  EXPECT_LT(std::abs(zW), 4.5) << "E[W]";
  // The running mean the model keeps is the plain mean of the W values it handed out.
  EXPECT_NEAR(f.MeanW.Mean, f.RunMeanW, 1e-9 * f.RunMeanW);
}

INSTANTIATE_TEST_SUITE_P(RateSets, AgreesWithChain,
                         ::testing::Values(RateSet{"UnequalServers", 1, 5, 0.2},   //
                                           RateSet{"HeavyOverload", 9, 0.5, 0.5},  //
                                           RateSet{"LightLoad", 0.5, 1, 1.5},      //
                                           RateSet{"FullLoad", 3, 1, 2},           //
                                           RateSet{"SlowServer1", 2, 0.05, 9},     //
                                           RateSet{"SlowServer2", 2, 9, 0.05}),    //
                         [](const ::testing::TestParamInfo<RateSet>& p) { return std::string(p.param.Name); });

// A run with well over 2^16 completions at server 2: the counter the show prints wraps
// round as a 16-bit counter does, and MeanW, weighed by the completions themselves,
// still agrees with the chain's E[W] and is still the plain mean of the W handed out.
TEST(AgreesWithChain, MeanWPastTheWrapOfCount2) {
  const double lambda = 6, mu1 = 1, mu2 = 6;
  const MarkovChain chain(lambda, mu1, mu2);
  const double horizon = 90000 / chain.Throughput2();
  const RunFigures f = LongRun(lambda, mu1, mu2, horizon, 77u, Rule::Model);
  const double zW = ZScore(f.MeanW, chain.MeanW());
  std::printf("past the wrap: %lld completions at server 2, Count2 %d, E[W] %.4f (se %.4f) vs %.4f, z = %+.2f\n",
              f.CompletionsAt2, f.Count2, f.MeanW.Mean, f.MeanW.StandardError, chain.MeanW(), zW);
  ASSERT_GT(f.CompletionsAt2, 65536);
  EXPECT_EQ(f.Count2, static_cast<std::int16_t>(static_cast<std::uint16_t>(f.CompletionsAt2 & 0xffff)));
  EXPECT_LT(std::abs(zW), 4.5) << "E[W]";
  EXPECT_NEAR(f.MeanW.Mean, f.RunMeanW, 1e-9 * f.RunMeanW);
}

// The comparison has the power to see a wrong model: letting the idle server's clock
// veto arrivals at L = 1 thins the arrival stream, and for these rates E[L] drops from
// 1.24 to about 0.96.
TEST(AgreesWithChain, RejectsIdleClockVeto) {
  const double lambda = 2, mu1 = 0.05, mu2 = 9;
  const MarkovChain chain(lambda, mu1, mu2);
  const RunFigures f = LongRun(lambda, mu1, mu2, HorizonFor(chain), 20240601u, Rule::IdleClockVetoes);
  const double zL = ZScore(f.MeanL, chain.MeanL());
  const double zLost = ZScore(f.Lost, chain.Blocking());
  const double zW = ZScore(f.MeanW, chain.MeanW());
  std::printf(
      "idle clock veto: E[L] %.4f (se %.4f) vs %.4f, z = %+.1f; lost %.4f (se %.4f) vs %.4f, z = %+.1f; "
      "E[W] %.4f (se %.4f) vs %.4f, z = %+.1f\n",
      f.MeanL.Mean, f.MeanL.StandardError, chain.MeanL(), zL, f.Lost.Mean, f.Lost.StandardError, chain.Blocking(),
      zLost, f.MeanW.Mean, f.MeanW.StandardError, chain.MeanW(), zW);
  EXPECT_NEAR(f.MeanL.Mean, 0.96, 0.08);
  EXPECT_GT(std::abs(zL), 10) << "the check must reject the wrong rule by a wide margin";
}

}  // namespace
}  // namespace qs
