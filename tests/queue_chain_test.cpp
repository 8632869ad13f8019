// The stationary solution of the queue's Markov chain: the chain's own balance, the
// closed forms it must reduce to, and the figures derived from it. Its transient
// solution by uniformization: against the forward equations integrated step by step,
// against the Poisson process it becomes when service all but stops, and against the
// stationary solution after long enough; and its mixing time.
//
// The chain of any servers and room: the M/M/c/K closed form for equal rates, Erlang's
// B and C formulas at their limits, the chain over busy sets solved two separate ways,
// its lumping to the birth-death chain when the rates come together, the transient's
// two ways against each other, and the bound on the mixing time against the exact one.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "queuesim/MarkovChain.h"
#include "queuesim/Transient.h"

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
    for (int i = 0; i < chain.StateCount(); ++i) {
      EXPECT_GT(chain.Probability(i), 0);
      total += chain.Probability(i);
      double in = 0, out = 0;
      for (int j = 0; j < chain.StateCount(); ++j) {
        in += chain.Probability(j) * chain.Rate(j, i);
        out += chain.Probability(i) * chain.Rate(i, j);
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

// The saver's queue's chain: empty, one at server 1, one at server 2, then 2..17.
constexpr int kSaverStates = 19;
constexpr int kSaverFull = kSaverStates - 1;
using Vector = std::array<double, kSaverStates>;

// dp/dt = p Q, Q written from the queue's description (not from the chain's matrix):
// 0 -> 1a, 1b at lambda / 2 each; 1a -> 0 at mu1, 1b -> 0 at mu2; 1a, 1b -> 2 at
// lambda; 2 -> 1b at mu1 (server 1's customer leaves), 2 -> 1a at mu2; n -> n - 1 at
// mu1 + mu2 and n -> n + 1 at lambda otherwise, 17 taking no arrival.
Vector Derivative(const Vector& p, double lambda, double mu1, double mu2) {
  Vector d{};
  const auto flow = [&](int from, int to, double rate) {
    d[static_cast<std::size_t>(from)] -= p[static_cast<std::size_t>(from)] * rate;
    d[static_cast<std::size_t>(to)] += p[static_cast<std::size_t>(from)] * rate;
  };
  const int a = 1, b = 2;
  const auto n = [](int count) { return count + 1; };
  flow(0, a, lambda / 2);
  flow(0, b, lambda / 2);
  flow(a, 0, mu1);
  flow(b, 0, mu2);
  flow(a, n(2), lambda);
  flow(b, n(2), lambda);
  flow(n(2), b, mu1);
  flow(n(2), a, mu2);
  for (int k = 3; k <= 17; ++k) flow(n(k), n(k - 1), mu1 + mu2);
  for (int k = 2; k < 17; ++k) flow(n(k), n(k + 1), lambda);
  return d;
}

// Classical Runge-Kutta on the forward equations, with the time in each state summed by
// Simpson's rule over the same steps.
struct Integrated {
  std::vector<Vector> At;  // at each grid time
  Vector Occupation{};
};

Integrated RungeKutta(const Rates& r, int start, double horizon, int grid, int substeps) {
  Integrated out;
  Vector p{};
  p[static_cast<std::size_t>(start)] = 1;
  out.At.push_back(p);
  const double h = horizon / grid / substeps;
  const auto axpy = [](const Vector& x, double a, const Vector& y) {
    Vector z;
    for (std::size_t i = 0; i < z.size(); ++i) z[i] = x[i] + a * y[i];
    return z;
  };
  for (int j = 0; j < grid; ++j) {
    for (int k = 0; k < substeps; ++k) {
      const Vector k1 = Derivative(p, r.Lambda, r.Mu1, r.Mu2);
      const Vector k2 = Derivative(axpy(p, h / 2, k1), r.Lambda, r.Mu1, r.Mu2);
      const Vector k3 = Derivative(axpy(p, h / 2, k2), r.Lambda, r.Mu1, r.Mu2);
      const Vector k4 = Derivative(axpy(p, h, k3), r.Lambda, r.Mu1, r.Mu2);
      Vector next;
      for (std::size_t i = 0; i < p.size(); ++i) next[i] = p[i] + h / 6 * (k1[i] + 2 * k2[i] + 2 * k3[i] + k4[i]);
      // The middle value by the cubic Hermite interpolant, exact enough for Simpson.
      for (std::size_t i = 0; i < p.size(); ++i) {
        const double dNext = Derivative(next, r.Lambda, r.Mu1, r.Mu2)[i];
        const double middle = (p[i] + next[i]) / 2 + h / 8 * (k1[i] - dNext);
        out.Occupation[i] += h / 6 * (p[i] + 4 * middle + next[i]);
      }
      p = next;
    }
    out.At.push_back(p);
  }
  return out;
}

// The transient distribution and the time in each state against the forward equations,
// from an empty system and from one customer at either server.
TEST(TransientTest, AgreesWithTheForwardEquations) {
  const Rates sets[] = {{1, 5, 0.2}, {9, 0.5, 0.5}, {3, 1, 2}, {2, 0.05, 9}};
  for (const Rates& r : sets) {
    for (const int start : {MarkovChain::EmptyState, MarkovChain::OneAtServer1, kSaverFull}) {
      SCOPED_TRACE(::testing::Message() << r.Lambda << " " << r.Mu1 << " " << r.Mu2 << " from state " << start);
      const MarkovChain chain(r.Lambda, r.Mu1, r.Mu2);
      const Transient t(chain, start, 14, 56);
      const Integrated rk = RungeKutta(r, start, 14, 56, 400);
      for (int j = 0; j <= 56; ++j) {
        for (std::size_t i = 0; i < Vector{}.size(); ++i) {
          EXPECT_NEAR(t.At(j)[i], rk.At[static_cast<std::size_t>(j)][i], 1e-9) << "t " << t.Time(j) << " state " << i;
        }
      }
      double total = 0;
      for (std::size_t i = 0; i < Vector{}.size(); ++i) {
        EXPECT_NEAR(t.Occupation()[i], rk.Occupation[i], 1e-8) << "state " << i;
        total += t.Occupation()[i];
      }
      EXPECT_NEAR(total, 14, 1e-11);
    }
  }
}

// With service all but stopped, the number in system counts a Poisson process's
// arrivals, stopped at 17: P(L(t) = n) = e^(-lt) (lt)^n / n!. Rates 1e9 apart, so the
// step is doubled some thirty times.
TEST(TransientTest, BecomesThePoissonProcessWithoutService) {
  const double lambda = 3, mu = 1e-9;
  const MarkovChain chain(lambda, mu, mu);
  const Transient t(chain, MarkovChain::EmptyState, 7, 7);
  for (int j = 1; j <= 7; ++j) {
    const double a = lambda * t.Time(j);
    double poisson = std::exp(-a), below = 0, meanL = 0;
    for (int n = 0; n < 17; ++n) {
      const double p = n == 0   ? t.At(j)[0]
                       : n == 1 ? t.At(j)[1] + t.At(j)[2]
                                : t.At(j)[static_cast<std::size_t>(n + 1)];
      EXPECT_NEAR(p, poisson, 1e-7) << "t " << t.Time(j) << ", n " << n;
      below += poisson;
      meanL += n * poisson;
      poisson *= a / (n + 1);
    }
    EXPECT_NEAR(t.MeanLAt(j), meanL + 17 * (1 - below), 1e-6);
  }
}

// After a long time the chain forgets its start; the distribution stays one even with
// the rates 1e12 apart.
TEST(TransientTest, ReachesTheStationaryDistribution) {
  for (const Rates& r : kRateSets) {
    SCOPED_TRACE(::testing::Message() << r.Lambda << " " << r.Mu1 << " " << r.Mu2);
    const MarkovChain chain(r.Lambda, r.Mu1, r.Mu2);
    const Transient t(chain, chain.StateOf(17), 100 * MixingTime(chain), 4);
    for (int i = 0; i < chain.StateCount(); ++i) {
      EXPECT_NEAR(t.At(4)[static_cast<std::size_t>(i)], chain.Probability(i), 1e-9) << "state " << i;
    }
  }
  for (const Rates& r : {Rates{1e6, 1e-6, 1e-6}, Rates{1e-6, 1e6, 1e6}, Rates{1e-6, 1e6, 1e-6}}) {
    const MarkovChain chain(r.Lambda, r.Mu1, r.Mu2);
    const Transient t(chain, MarkovChain::EmptyState, 14, 20);
    for (int j = 0; j <= 20; ++j) {
      double total = 0;
      for (const double p : t.At(j)) {
        EXPECT_GE(p, 0);
        total += p;
      }
      EXPECT_NEAR(total, 1, 1e-12);
    }
  }
}

// The mixing time: from every start the chain is within 1/(2e) of stationary by then,
// and from some start not yet at half of it.
TEST(TransientTest, MixingTime) {
  const double within = 1 / (2 * std::exp(1.0));
  for (const Rates& r : kRateSets) {
    SCOPED_TRACE(::testing::Message() << r.Lambda << " " << r.Mu1 << " " << r.Mu2);
    const MarkovChain chain(r.Lambda, r.Mu1, r.Mu2);
    const double t = MixingTime(chain);
    double worstAt = 0, worstHalf = 0;
    for (int start = 0; start < chain.StateCount(); ++start) {
      const Transient path(chain, start, t, 2);
      double at = 0, half = 0;
      for (int i = 0; i < chain.StateCount(); ++i) {
        at += std::abs(path.At(2)[static_cast<std::size_t>(i)] - chain.Probability(i)) / 2;
        half += std::abs(path.At(1)[static_cast<std::size_t>(i)] - chain.Probability(i)) / 2;
      }
      worstAt = std::max(worstAt, at);
      worstHalf = std::max(worstHalf, half);
    }
    EXPECT_LE(worstAt, within);
    EXPECT_GT(worstHalf, within);
  }
}

// M/M/c/K written out: p_n = p_0 a^n / n! up to c, then p_c (a / c)^(n - c), a = lambda /
// mu, summed in logarithms so that a room of 1000 stays inside a double.
struct ClosedForm {
  std::vector<double> P;
  double MeanL = 0, MeanLq = 0, Blocking = 0, PWait = 0, Throughput = 0, Utilization = 0;
};

ClosedForm MMcK(double lambda, double mu, int c, int k) {
  const double a = lambda / mu;
  std::vector<double> logs;
  for (int n = 0; n <= k; ++n) {
    const int m = std::min(n, c);
    logs.push_back(m * std::log(a) - std::lgamma(m + 1.0) + (n - m) * std::log(a / c));
  }
  const double top = *std::max_element(logs.begin(), logs.end());
  ClosedForm f;
  double total = 0;
  for (const double l : logs) total += std::exp(l - top);
  for (const double l : logs) f.P.push_back(std::exp(l - top) / total);
  double waits = 0;
  for (int n = 0; n <= k; ++n) {
    f.MeanL += n * f.P[static_cast<std::size_t>(n)];
    f.MeanLq += std::max(n - c, 0) * f.P[static_cast<std::size_t>(n)];
    f.Utilization += std::min(n, c) * f.P[static_cast<std::size_t>(n)] / c;
    if (n >= c && n < k) waits += f.P[static_cast<std::size_t>(n)];
  }
  f.Blocking = f.P.back();
  f.PWait = waits / (1 - f.Blocking);
  f.Throughput = lambda * (1 - f.Blocking);
  return f;
}

struct Queue {
  double Lambda;
  std::vector<double> Rates;
  int Capacity;
};

std::vector<double> Alike(int c, double mu) { return std::vector<double>(static_cast<std::size_t>(c), mu); }

// Equal rates at any servers and room: every figure the closed form's, and Little's law.
TEST(MarkovChainServersTest, EqualRatesAreTheClosedForm) {
  const Queue queues[] = {{2.5, Alike(3, 1), 10}, {0.7, Alike(1, 1), 1},    {3, Alike(1, 2), 40},
                          {9, Alike(4, 0.5), 12}, {50, Alike(64, 1), 1000}, {1e3, Alike(20, 1e-3), 300},
                          {40, Alike(40, 1), 40}};
  for (const Queue& q : queues) {
    const int c = static_cast<int>(q.Rates.size());
    SCOPED_TRACE(::testing::Message() << "lambda " << q.Lambda << ", " << c << " servers at " << q.Rates[0] << ", room "
                                      << q.Capacity);
    const MarkovChain chain(q.Lambda, q.Rates, q.Capacity);
    const ClosedForm f = MMcK(q.Lambda, q.Rates[0], c, q.Capacity);
    const double tolerance = 1e-11;
    for (int n = 0; n <= q.Capacity; ++n)
      EXPECT_NEAR(chain.ProbabilityOfCount(n), f.P[static_cast<std::size_t>(n)], tolerance) << n;
    EXPECT_NEAR(chain.MeanL(), f.MeanL, tolerance * q.Capacity);
    EXPECT_NEAR(chain.MeanLq(), f.MeanLq, tolerance * q.Capacity);
    EXPECT_NEAR(chain.Blocking(), f.Blocking, tolerance);
    EXPECT_NEAR(chain.PWait(), f.PWait, tolerance);
    EXPECT_NEAR(chain.P0(), f.P.front(), tolerance);
    EXPECT_NEAR(chain.Throughput(), f.Throughput, tolerance * q.Lambda);
    for (int i = 0; i < c; ++i) EXPECT_NEAR(chain.Utilization(i), f.Utilization, tolerance) << "server " << i;
    EXPECT_NEAR(chain.MeanW() * chain.Throughput(), chain.MeanL(), 1e-12 * chain.MeanL());
    EXPECT_NEAR(chain.MeanWq() * chain.Throughput(), chain.MeanLq(), 1e-12 * (chain.MeanLq() + 1e-300));
    EXPECT_NEAR(chain.MeanW() - chain.MeanWq(), 1 / q.Rates[0], 1e-9 / q.Rates[0]) << "W - Wq is one service";
  }
}

// Erlang's loss formula when there is no room to wait (K = c), B(c, a) by its recurrence
// B(k) = a B(k - 1) / (k + a B(k - 1)); Erlang's delay formula C = B / (1 - rho (1 - B))
// for P(wait), and Wq = C / (c mu - lambda), when the room is so large that it is never
// full (rho^room far below a double's last bit).
TEST(MarkovChainServersTest, ErlangBAndC) {
  struct Case {
    int C;
    double Lambda, Mu;
  };
  for (const Case& k : {Case{1, 0.5, 1}, Case{5, 4, 1}, Case{10, 8, 1}, Case{30, 20, 0.9}, Case{64, 70, 1.2}}) {
    SCOPED_TRACE(::testing::Message() << k.C << " servers, lambda " << k.Lambda << ", mu " << k.Mu);
    const double a = k.Lambda / k.Mu, rho = a / k.C;
    double b = 1;
    for (int n = 1; n <= k.C; ++n) b = a * b / (n + a * b);
    const MarkovChain loss(k.Lambda, Alike(k.C, k.Mu), k.C);
    EXPECT_NEAR(loss.Blocking(), b, 1e-13);
    EXPECT_EQ(loss.PWait(), 0) << "no room, no wait";
    EXPECT_EQ(loss.MeanLq(), 0);
    if (rho < 1) {
      const double erlangC = b / (1 - rho * (1 - b));
      const MarkovChain delay(k.Lambda, Alike(k.C, k.Mu), 1000);
      EXPECT_NEAR(delay.PWait(), erlangC, 1e-12);
      EXPECT_NEAR(delay.MeanWq(), erlangC / (k.C * k.Mu - k.Lambda), 1e-11);
      EXPECT_LT(delay.Blocking(), 1e-30);
    }
  }
}

// The chain over busy sets for unequal rates, solved by state reduction on its whole
// matrix and separately by detailed balance, state by state: the same distribution,
// and each balances every state's flows; swapping two servers' rates swaps their
// utilizations and leaves the count of customers alone.
TEST(MarkovChainServersTest, BusySetsTwoSolvesAgree) {
  const Queue queues[] = {{2, {0.5, 1, 3}, 8},      {5, {1, 2, 3, 4}, 9}, {0.3, {1, 10, 0.1}, 3},
                          {12, {1, 2, 3, 4, 5}, 5}, {1, {0.05, 9}, 17},   {40, {1, 1, 2, 2, 3, 3}, 30}};
  for (const Queue& q : queues) {
    SCOPED_TRACE(::testing::Message() << "lambda " << q.Lambda << ", " << q.Rates.size() << " servers, room "
                                      << q.Capacity);
    const MarkovChain reduced(q.Lambda, q.Rates, q.Capacity, MarkovChain::Solve::StateReduction);
    const MarkovChain balanced(q.Lambda, q.Rates, q.Capacity, MarkovChain::Solve::DetailedBalance);
    ASSERT_EQ(reduced.ChainKind(), MarkovChain::Kind::BusySets);
    ASSERT_EQ(reduced.StateCount(), (1 << q.Rates.size()) + q.Capacity - static_cast<int>(q.Rates.size()));
    for (const MarkovChain* chain : {&reduced, &balanced}) {
      for (int i = 0; i < chain->StateCount(); ++i) {
        double in = 0, out = 0;
        for (int j = 0; j < chain->StateCount(); ++j) {
          in += chain->Probability(j) * chain->Rate(j, i);
          out += chain->Probability(i) * chain->Rate(i, j);
        }
        EXPECT_NEAR(in, out, 1e-12 * (in + out) + 1e-300) << "state " << i;
      }
    }
    for (int i = 0; i < reduced.StateCount(); ++i)
      EXPECT_NEAR(reduced.Probability(i), balanced.Probability(i), 1e-13) << "state " << i;
    EXPECT_NEAR(reduced.MeanL(), balanced.MeanL(), 1e-12 * q.Capacity);
    std::vector<double> swapped = q.Rates;
    std::swap(swapped.front(), swapped.back());
    const MarkovChain other(q.Lambda, swapped, q.Capacity);
    for (int n = 0; n <= q.Capacity; ++n)
      EXPECT_NEAR(other.ProbabilityOfCount(n), reduced.ProbabilityOfCount(n), 1e-13);
    EXPECT_NEAR(other.Utilization(0), reduced.Utilization(static_cast<int>(q.Rates.size()) - 1), 1e-13);
  }
}

// As the rates come together the chain over busy sets becomes the birth-death chain of
// the count: its figures approach the closed form's.
TEST(MarkovChainServersTest, BusySetsLumpToTheBirthDeathChain) {
  const MarkovChain nearly(2.5, {1, 1, 1 + 1e-9}, 10);
  ASSERT_EQ(nearly.ChainKind(), MarkovChain::Kind::BusySets);
  const ClosedForm f = MMcK(2.5, 1, 3, 10);
  for (int n = 0; n <= 10; ++n) EXPECT_NEAR(nearly.ProbabilityOfCount(n), f.P[static_cast<std::size_t>(n)], 1e-8);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(nearly.Utilization(i), f.Utilization, 1e-8);
  // And a slower server is busy for longer: its customers stay.
  const MarkovChain uneven(2.5, {0.5, 1, 2}, 10);
  EXPECT_GT(uneven.Utilization(0), uneven.Utilization(1));
  EXPECT_GT(uneven.Utilization(1), uneven.Utilization(2));
}

// Unequal rates need the chain over busy sets: built for up to 12 servers, refused
// beyond with the reason; equal rates have their chain at any number.
TEST(MarkovChainServersTest, WhichQueuesHaveAChain) {
  std::vector<double> twelve, thirteen;
  for (int i = 1; i <= 13; ++i) (i <= 12 ? twelve : thirteen).push_back(i);
  thirteen.insert(thirteen.begin(), twelve.begin(), twelve.end());
  EXPECT_EQ(MarkovChain::Unavailable(twelve), "");
  EXPECT_NE(MarkovChain::Unavailable(thirteen).find("12 servers"), std::string::npos);
  EXPECT_EQ(MarkovChain::Unavailable(Alike(64, 3)), "");
  const MarkovChain big(30, twelve, 40);
  EXPECT_EQ(big.StateCount(), 4096 + 40 - 12);
  EXPECT_NEAR(big.Throughput(), 30 * (1 - big.Blocking()), 1e-9);
}

// The transient on whole matrices and on the distribution itself agree, from an empty
// system and from a full one, for both kinds of chain; and a step long against the
// chain's rates (Poisson weights far from their start) keeps the sum at one.
TEST(TransientServersTest, DenseAndSparseAgree) {
  const Queue queues[] = {{2.5, Alike(3, 1), 10}, {2, {0.5, 1, 3}, 8}, {1, {5, 0.2}, 17}, {300, Alike(2, 100), 20}};
  for (const Queue& q : queues) {
    SCOPED_TRACE(::testing::Message() << "lambda " << q.Lambda << ", " << q.Rates.size() << " servers, room "
                                      << q.Capacity);
    const MarkovChain chain(q.Lambda, q.Rates, q.Capacity);
    for (const int start : {MarkovChain::EmptyState, chain.StateCount() - 1}) {
      const Transient dense(chain, start, 14, 56, Transient::Method::Dense);
      const Transient sparse(chain, start, 14, 56, Transient::Method::Sparse);
      ASSERT_TRUE(sparse.Complete());
      for (int j = 0; j <= 56; ++j) {
        double total = 0;
        for (int i = 0; i < chain.StateCount(); ++i) {
          EXPECT_NEAR(dense.At(j)[static_cast<std::size_t>(i)], sparse.At(j)[static_cast<std::size_t>(i)], 1e-12)
              << "t " << dense.Time(j) << ", state " << i;
          total += sparse.At(j)[static_cast<std::size_t>(i)];
        }
        EXPECT_NEAR(total, 1, 1e-12);
      }
      for (int i = 0; i < chain.StateCount(); ++i)
        EXPECT_NEAR(dense.Occupation()[static_cast<std::size_t>(i)], sparse.Occupation()[static_cast<std::size_t>(i)],
                    1e-11);
      const EpisodeTheory a = EpisodeExpectations(chain, dense), b = EpisodeExpectations(chain, sparse);
      EXPECT_NEAR(a.MeanL, b.MeanL, 1e-11);
      EXPECT_NEAR(a.Arrivals, b.Arrivals, 1e-9);
      EXPECT_NEAR(a.Lost, b.Lost, 1e-9);
    }
  }
  // Past its work limit a solution says it is not complete.
  const MarkovChain chain(2.5, Alike(3, 1), 100);
  EXPECT_FALSE(Transient(chain, 0, 14, 560, Transient::Method::Sparse, 1e5).Complete());
}

// The bound on the mixing time of a larger chain lies above the exact one, and not far.
TEST(TransientServersTest, MixingTimeBound) {
  const Queue queues[] = {
      {2.5, Alike(3, 1), 10}, {2, {0.5, 1, 3}, 8}, {1, {5, 0.2}, 17}, {9, {0.5, 0.5}, 17}, {0.5, {1, 1.5}, 17}};
  for (const Queue& q : queues) {
    SCOPED_TRACE(::testing::Message() << "lambda " << q.Lambda << ", " << q.Rates.size() << " servers, room "
                                      << q.Capacity);
    const MarkovChain chain(q.Lambda, q.Rates, q.Capacity);
    const double exact = MixingTime(chain, Transient::Method::Dense);
    const double bound = MixingTime(chain, Transient::Method::Sparse);
    std::printf("mixing time %.4g, bound %.4g (%.2f x)\n", exact, bound, bound / exact);
    EXPECT_GE(bound, exact / 2) << "the exact one is found by doubling, at most twice the least";
    EXPECT_LE(bound, 32 * exact);
    // From every start the chain is within 1/(2e) of stationary by the bound.
    double worst = 0;
    for (int start = 0; start < chain.StateCount(); ++start) {
      const Transient path(chain, start, bound, 1, Transient::Method::Dense);
      double d = 0;
      for (int i = 0; i < chain.StateCount(); ++i)
        d += std::abs(path.At(1)[static_cast<std::size_t>(i)] - chain.Probability(i)) / 2;
      worst = std::max(worst, d);
    }
    EXPECT_LE(worst, 1 / (2 * std::exp(1.0)));
  }
}

}  // namespace
}  // namespace qs
