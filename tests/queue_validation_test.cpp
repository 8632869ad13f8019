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
//
// queuesim's episodes, run as queuesim runs them (over threads, each from its own
// stream), against the exact expectations of an episode from an empty system, found by
// uniformization of the chain; the same comparison rejects the expectations of a chain
// started with one customer. And queuesim's 95 % intervals, over 200 seeded runs, cover
// the exact figures about 95 % of the time: across episodes against the episode's exact
// E[L], and by batch means against the stationary E[L] and E[W].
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
#include "queuesim/Simulation.h"
#include "queuesim/Transient.h"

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

// queuesim's episodes from a seed, with the rates given.
queuesim::RunResult Episodes(double lambda, double mu1, double mu2, std::uint64_t episodes, std::uint64_t seed,
                             unsigned threads) {
  queuesim::RunRequest r;
  r.Lambda = lambda;
  r.Rates = {mu1, mu2};
  r.EpisodeCount = episodes;
  r.MaxEvents = 1'000'000'000;
  r.Seed = seed;
  r.First = EngineUniform(seed);
  r.Threads = threads;
  return queuesim::Run(r);
}

// How far, in standard errors, each figure of the episodes lies from an episode's
// expectations; the largest of them.
struct EpisodeZ {
  double L, Full, Arrivals, Completions1, Completions2, Lost;
  [[nodiscard]] double Largest() const {
    double z = 0;
    for (const double v : {L, Full, Arrivals, Completions1, Completions2, Lost}) z = std::max(z, std::abs(v));
    return z;
  }
};

EpisodeZ Compare(const queuesim::RunResult& run, const EpisodeTheory& e) {
  const auto z = [](const queuesim::Estimate& s, double exact) { return ZScore({s.Mean, s.StandardError}, exact); };
  return {z(run.MeanL, e.MeanL),
          z(run.TimeFull, e.TimeFull),
          z(run.ArrivalsPerEpisode, e.Arrivals),
          z(run.CompletionsPerEpisode[0], e.Completions[0]),
          z(run.CompletionsPerEpisode[1], e.Completions[1]),
          z(run.LostPerEpisode, e.Lost)};
}

class EpisodesAgreeWithTransient : public ::testing::TestWithParam<RateSet> {};

TEST_P(EpisodesAgreeWithTransient, EveryFigureOfAnEpisode) {
  const RateSet& r = GetParam();
  const MarkovChain chain(r.Lambda, r.Mu1, r.Mu2);
  const EpisodeTheory exact = EpisodeExpectations(chain, Transient(chain, MarkovChain::EmptyState, 14, 560));
  const queuesim::RunResult run = Episodes(r.Lambda, r.Mu1, r.Mu2, 40000, 20240601u, 2);
  ASSERT_EQ(run.Ending, queuesim::End::Complete);
  const EpisodeZ z = Compare(run, exact);
  std::printf(
      "%s: %llu events\n"
      "  E[L] %.5f (se %.5f) vs %.5f, z = %+.2f;  full %.6f (se %.6f) vs %.6f, z = %+.2f\n"
      "  arrivals %.4f vs %.4f, z = %+.2f;  completions %.4f vs %.4f, z = %+.2f, %.4f vs %.4f, z = %+.2f\n"
      "  lost %.5f vs %.5f, z = %+.2f\n",
      r.Name, static_cast<unsigned long long>(run.Events), run.MeanL.Mean, run.MeanL.StandardError, exact.MeanL, z.L,
      run.TimeFull.Mean, run.TimeFull.StandardError, exact.TimeFull, z.Full, run.ArrivalsPerEpisode.Mean,
      exact.Arrivals, z.Arrivals, run.CompletionsPerEpisode[0].Mean, exact.Completions[0], z.Completions1,
      run.CompletionsPerEpisode[1].Mean, exact.Completions[1], z.Completions2, run.LostPerEpisode.Mean, exact.Lost,
      z.Lost);
  EXPECT_LT(z.Largest(), 4.5);
}

INSTANTIATE_TEST_SUITE_P(RateSets, EpisodesAgreeWithTransient,
                         ::testing::Values(RateSet{"UnequalServers", 1, 5, 0.2},   //
                                           RateSet{"HeavyOverload", 9, 0.5, 0.5},  //
                                           RateSet{"LightLoad", 0.5, 1, 1.5},      //
                                           RateSet{"FullLoad", 3, 1, 2},           //
                                           RateSet{"SlowServer1", 2, 0.05, 9}),    //
                         [](const ::testing::TestParamInfo<RateSet>& p) { return std::string(p.param.Name); });

// The comparison has the power to see a wrong transient: the chain started with one
// customer at server 1 instead of none.
TEST(EpisodesAgreeWithTransient, RejectsTheChainStartedWithOneCustomer) {
  const double lambda = 1, mu1 = 0.2, mu2 = 5;
  const MarkovChain chain(lambda, mu1, mu2);
  const EpisodeTheory right = EpisodeExpectations(chain, Transient(chain, MarkovChain::EmptyState, 14, 560));
  const EpisodeTheory wrong = EpisodeExpectations(chain, Transient(chain, MarkovChain::OneAtServer1, 14, 560));
  const queuesim::RunResult run = Episodes(lambda, mu1, mu2, 40000, 7u, 2);
  const EpisodeZ z = Compare(run, wrong);
  std::printf("started with one: E[L] %.4f vs %.4f (empty start %.4f), z = %+.1f; completions at 1 z = %+.1f\n",
              run.MeanL.Mean, wrong.MeanL, right.MeanL, z.L, z.Completions1);
  EXPECT_LT(Compare(run, right).Largest(), 4.5);
  EXPECT_GT(std::abs(z.L), 10) << "the check must reject the wrong start by a wide margin";
}

// The figures depend on the seed and the work, not on the threads: bit for bit, also
// where --max-events cuts the run in the middle of an episode.
TEST(EpisodesAgreeWithTransient, ThreadsChangeNothing) {
  for (const std::uint64_t maxEvents : {std::uint64_t{1'000'000'000}, std::uint64_t{777'777}}) {
    queuesim::RunRequest r;
    r.Lambda = 4;
    r.Rates = {1, 2.5};
    r.EpisodeCount = 30000;
    r.MaxEvents = maxEvents;
    r.Seed = 99;
    r.First = EngineUniform(99);
    r.GridSteps = 100;
    std::vector<queuesim::RunResult> runs;
    for (const unsigned threads : {1u, 2u, 5u, 8u}) {
      r.Threads = threads;
      runs.push_back(queuesim::Run(r));
    }
    for (const queuesim::RunResult& run : runs) {
      SCOPED_TRACE(::testing::Message() << "max events " << maxEvents << ", threads " << run.ThreadsUsed);
      EXPECT_EQ(run.Ending, maxEvents < 1'000'000'000 ? queuesim::End::MaxEvents : queuesim::End::Complete);
      EXPECT_EQ(run.Events, std::min<std::uint64_t>(maxEvents, runs[0].Events));
      EXPECT_EQ(run.EpisodesRun, runs[0].EpisodesRun);
      EXPECT_EQ(run.Arrivals, runs[0].Arrivals);
      EXPECT_EQ(run.Completions, runs[0].Completions);
      EXPECT_EQ(run.Lost, runs[0].Lost);
      EXPECT_EQ(run.SimTime, runs[0].SimTime);
      EXPECT_EQ(run.MeanL.Mean, runs[0].MeanL.Mean);
      EXPECT_EQ(run.MeanL.HalfWidth, runs[0].MeanL.HalfWidth);
      EXPECT_EQ(run.MeanW.Mean, runs[0].MeanW.Mean);
      EXPECT_EQ(run.TimeFull.Mean, runs[0].TimeFull.Mean);
      EXPECT_EQ(run.MeanLOnGrid, runs[0].MeanLOnGrid);
    }
  }
}

// Over 200 seeds, the interval of a run of 200 episodes covers the episode's exact E[L].
TEST(IntervalsCover, EpisodeMeanL) {
  const double lambda = 2, mu1 = 1, mu2 = 1.5;
  const MarkovChain chain(lambda, mu1, mu2);
  const double exact = EpisodeExpectations(chain, Transient(chain, MarkovChain::EmptyState, 14, 560)).MeanL;
  int covered = 0;
  constexpr int kRuns = 200;
  for (int seed = 1; seed <= kRuns; ++seed) {
    const queuesim::RunResult run = Episodes(lambda, mu1, mu2, 200, static_cast<std::uint64_t>(seed), 1);
    ASSERT_TRUE(run.MeanL.HasInterval);
    covered += std::abs(run.MeanL.Mean - exact) <= run.MeanL.HalfWidth ? 1 : 0;
  }
  std::printf("episode E[L]: %d of %d intervals cover %.5f\n", covered, kRuns, exact);
  EXPECT_GE(covered, 176);
  EXPECT_LE(covered, 198);
}

// Over 200 seeds, the batch-means intervals of a path cover the stationary E[L] and E[W].
TEST(IntervalsCover, PathBatchMeans) {
  const double lambda = 1.5, mu1 = 1, mu2 = 2;
  const MarkovChain chain(lambda, mu1, mu2);
  queuesim::RunRequest r;
  r.Lambda = lambda;
  r.Rates = {mu1, mu2};
  r.Episodes = false;
  r.MixingTime = MixingTime(chain);
  r.Horizon = queuesim::kBatches * queuesim::kMixingTimesPerBatch * r.MixingTime;
  r.MaxEvents = 1'000'000'000;
  int coveredL = 0, coveredW = 0;
  constexpr int kRuns = 200;
  for (int seed = 1; seed <= kRuns; ++seed) {
    r.First = EngineUniform(static_cast<std::uint64_t>(seed));
    const queuesim::RunResult run = queuesim::Run(r);
    ASSERT_TRUE(run.BatchesLongEnough);
    ASSERT_TRUE(run.MeanL.HasInterval && run.MeanW.HasInterval);
    coveredL += std::abs(run.MeanL.Mean - chain.MeanL()) <= run.MeanL.HalfWidth ? 1 : 0;
    coveredW += std::abs(run.MeanW.Mean - chain.MeanW()) <= run.MeanW.HalfWidth ? 1 : 0;
  }
  std::printf("paths of %.0f (mixing time %.3f): E[L] covered %d, E[W] covered %d of %d\n", r.Horizon, r.MixingTime,
              coveredL, coveredW, kRuns);
  EXPECT_GE(coveredL, 176);
  EXPECT_LE(coveredL, 198);
  EXPECT_GE(coveredW, 176);
  EXPECT_LE(coveredW, 198);
}

// A path too short for its batches gives no interval.
TEST(IntervalsCover, NoIntervalFromShortBatches) {
  queuesim::RunRequest r;
  r.Lambda = 3;
  r.Rates = {1, 2};
  r.Episodes = false;
  r.MixingTime = MixingTime(MarkovChain(3, 1, 2));
  r.Horizon = queuesim::kBatches * queuesim::kMixingTimesPerBatch * r.MixingTime / 2;
  r.MaxEvents = 1'000'000'000;
  r.First = EngineUniform(3);
  const queuesim::RunResult run = queuesim::Run(r);
  EXPECT_FALSE(run.BatchesLongEnough);
  EXPECT_FALSE(run.MeanL.HasInterval || run.MeanW.HasInterval || run.TimeFull.HasInterval);
}

}  // namespace
}  // namespace qs
