// The stationary solution of the queue's Markov chain: the chain's own balance, the
// closed forms it must reduce to, and the figures derived from it.
#include <gtest/gtest.h>

#include <cmath>

#include "queuesim/MarkovChain.h"

namespace qs {
namespace {

struct Rates {
  double Lambda, Mu1, Mu2;
};

const Rates kRateSets[] = {{1, 5, 0.2}, {9, 0.5, 0.5}, {0.5, 1, 1.5}, {2, 0.05, 9}, {10, 0.01, 0.01}, {0.01, 10, 10}};

// Probabilities sum to 1, are positive, and balance the flow into and out of every state.
TEST(MarkovChainTest, StationaryBalance) {
  for (const Rates& r : kRateSets) {
    SCOPED_TRACE(::testing::Message() << r.Lambda << " " << r.Mu1 << " " << r.Mu2);
    const MarkovChain chain(r.Lambda, r.Mu1, r.Mu2);
    double total = 0;
    for (int i = 0; i < MarkovChain::StateCount; ++i) {
      EXPECT_GT(chain.Probability(i), 0);
      total += chain.Probability(i);
      double in = 0, out = 0;
      for (int j = 0; j < MarkovChain::StateCount; ++j) {
        in += chain.Probability(j) * chain.Rates()[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)];
        out += chain.Probability(i) * chain.Rates()[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
      }
      EXPECT_NEAR(in, out, 1e-12 * (in + out)) << "state " << i;
    }
    EXPECT_NEAR(total, 1, 1e-12);
  }
}

// With equal servers the chain is the birth-death queue M/M/2/17:
// p1 = (lambda/mu) p0 and p(n+1) = p(n) lambda / (2 mu) from n = 1 on.
TEST(MarkovChainTest, EqualServersGiveTheBirthDeathQueue) {
  for (const double lambda : {0.3, 2.0, 9.0}) {
    const double mu = 1.5;
    double p[18];
    p[0] = 1;
    p[1] = lambda / mu;
    for (int n = 2; n <= 17; ++n) p[n] = p[n - 1] * lambda / (2 * mu);
    double total = 0;
    for (double v : p) total += v;
    double meanL = 0;
    for (int n = 0; n <= 17; ++n) meanL += n * p[n] / total;
    const MarkovChain chain(lambda, mu, mu);
    for (int n = 0; n <= 17; ++n) EXPECT_NEAR(chain.ProbabilityOfCount(n), p[n] / total, 1e-12) << n;
    EXPECT_NEAR(chain.MeanL(), meanL, 1e-10);
    EXPECT_NEAR(chain.Blocking(), p[17] / total, 1e-12);
  }
}

// For unequal servers: the empty system splits its arrivals evenly between the two
// one-customer states, which then drain at their own rates; with two or more the queue
// is birth-death with total rate mu1 + mu2. Swapping the servers swaps the two
// one-customer states and leaves every count alone.
TEST(MarkovChainTest, UnequalServers) {
  const double lambda = 2, mu1 = 0.05, mu2 = 9;
  const MarkovChain chain(lambda, mu1, mu2);
  const MarkovChain swapped(lambda, mu2, mu1);
  for (int n = 3; n <= 17; ++n) {
    EXPECT_NEAR(chain.ProbabilityOfCount(n) / chain.ProbabilityOfCount(n - 1), lambda / (mu1 + mu2), 1e-12);
  }
  for (int n = 0; n <= 17; ++n) EXPECT_NEAR(chain.ProbabilityOfCount(n), swapped.ProbabilityOfCount(n), 1e-12);
  EXPECT_NEAR(chain.Probability(MarkovChain::OneAtServer1), swapped.Probability(MarkovChain::OneAtServer2), 1e-12);
  // The slow server holds its lone customer far longer.
  EXPECT_GT(chain.Probability(MarkovChain::OneAtServer1), 10 * chain.Probability(MarkovChain::OneAtServer2));
  // The figure the wrong selection rule misses: E[L] = 1.24 here.
  EXPECT_NEAR(chain.MeanL(), 1.2358, 5e-4);
}

// Throughput balances the admitted arrivals; E[W] follows by Little's law.
TEST(MarkovChainTest, ThroughputAndLittle) {
  for (const Rates& r : kRateSets) {
    const MarkovChain chain(r.Lambda, r.Mu1, r.Mu2);
    EXPECT_NEAR(chain.Throughput(), r.Lambda * (1 - chain.Blocking()), 1e-12 * r.Lambda);
    EXPECT_NEAR(chain.Throughput1() + chain.Throughput2(), chain.Throughput(), 1e-15);
    EXPECT_NEAR(chain.MeanW() * chain.Throughput(), chain.MeanL(), 1e-12 * chain.MeanL());
  }
  // Heavy overload: nearly always full, so almost every arrival is lost.
  const MarkovChain full(9, 0.5, 0.5);
  EXPECT_NEAR(full.Blocking(), 8.0 / 9.0, 1e-6);
  EXPECT_GT(full.MeanL(), 16.8);
  // Light load: almost never more than a few.
  const MarkovChain light(0.01, 10, 10);
  EXPECT_LT(light.MeanL(), 0.0011);
  EXPECT_LT(light.Blocking(), 1e-40);
}

}  // namespace
}  // namespace qs
