// Transient: uniformization of the queue's chain over a short step, doubled to the
// grid's step, then stepped along the grid.
#include "queuesim/Transient.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace qs {

namespace {

constexpr std::size_t N = MarkovChain::StateCount;
using Matrix = MarkovChain::Matrix;
using Distribution = Transient::Distribution;

// Terms of the Poisson sums: with q h <= 1/2 the weight of term 40 is below 1e-60.
constexpr int kTerms = 40;

Matrix Product(const Matrix& a, const Matrix& b) {
  Matrix c{};
  for (std::size_t i = 0; i < N; ++i) {
    for (std::size_t k = 0; k < N; ++k) {
      const double aik = a[i][k];
      if (aik == 0) continue;
      for (std::size_t j = 0; j < N; ++j) c[i][j] += aik * b[k][j];
    }
  }
  return c;
}

Matrix Sum(const Matrix& a, const Matrix& b) {
  Matrix c = a;
  for (std::size_t i = 0; i < N; ++i) {
    for (std::size_t j = 0; j < N; ++j) c[i][j] += b[i][j];
  }
  return c;
}

Distribution Times(const Distribution& p, const Matrix& m) {
  Distribution r{};
  for (std::size_t i = 0; i < N; ++i) {
    if (p[i] == 0) continue;
    for (std::size_t j = 0; j < N; ++j) r[j] += p[i] * m[i][j];
  }
  return r;
}

double OutRate(const Matrix& rates, std::size_t i) {
  double out = 0;
  for (std::size_t j = 0; j < N; ++j) out += rates[i][j];
  return out;
}

// exp(Q h) and its integral over [0, h], for the chain's rates.
struct Step {
  Matrix Exp{};
  Matrix Integral{};
};

// The step of length h: uniformized over h / 2^m with q h / 2^m <= 1/2, then doubled m times.
Step StepOf(const Matrix& rates, double h) {
  double q = 0;
  for (std::size_t i = 0; i < N; ++i) q = std::max(q, OutRate(rates, i));
  int doublings = 0;
  double small = h;
  while (q * small > 0.5) {
    small /= 2;
    ++doublings;
  }
  // P = I + Q / q: non-negative, rows summing to 1.
  Matrix p{};
  for (std::size_t i = 0; i < N; ++i) {
    for (std::size_t j = 0; j < N; ++j) p[i][j] = i == j ? 0 : rates[i][j] / q;
    p[i][i] = 1 - OutRate(rates, i) / q;
  }
  // Poisson weights of q small and their upper tails P(N > k), summed from the far end.
  const double a = q * small;
  std::array<double, kTerms + 1> weight{};
  weight[0] = std::exp(-a);
  for (std::size_t k = 1; k <= kTerms; ++k) weight[k] = weight[k - 1] * a / static_cast<double>(k);
  std::array<double, kTerms + 1> tail{};
  for (std::size_t k = kTerms; k-- > 0;) tail[k] = tail[k + 1] + weight[k + 1];

  Step s;
  Matrix power{};
  for (std::size_t i = 0; i < N; ++i) power[i][i] = 1;
  for (std::size_t k = 0; k < static_cast<std::size_t>(kTerms); ++k) {
    for (std::size_t i = 0; i < N; ++i) {
      for (std::size_t j = 0; j < N; ++j) {
        s.Exp[i][j] += weight[k] * power[i][j];
        s.Integral[i][j] += tail[k] / q * power[i][j];
      }
    }
    power = Product(power, p);
  }
  // Squaring doubles a matrix's error in its rows' sums, and some thirty doublings would
  // make a part in 1e9 of a part in 1e16; the rows of exp(Q t) sum to 1 and those of its
  // integral to t, so each doubling sets them there. (An error that keeps the sums does
  // not grow: the chain's mixing damps it.)
  double length = small;
  for (int d = 0; d < doublings; ++d) {
    s.Integral = Sum(s.Integral, Product(s.Exp, s.Integral));
    s.Exp = Product(s.Exp, s.Exp);
    length *= 2;
    for (std::size_t i = 0; i < N; ++i) {
      double exp = 0, integral = 0;
      for (std::size_t j = 0; j < N; ++j) {
        exp += s.Exp[i][j];
        integral += s.Integral[i][j];
      }
      for (std::size_t j = 0; j < N; ++j) {
        s.Exp[i][j] /= exp;
        s.Integral[i][j] *= length / integral;
      }
    }
  }
  return s;
}

}  // namespace

Transient::Transient(const MarkovChain& chain, int start, double horizon, int steps)
    : horizon_(horizon), steps_(steps), at_(static_cast<std::size_t>(steps) + 1) {
  const Step step = StepOf(chain.Rates(), horizon / static_cast<double>(steps));
  at_[0][static_cast<std::size_t>(start)] = 1;
  for (std::size_t j = 0; j < static_cast<std::size_t>(steps); ++j) {
    const Distribution inStep = Times(at_[j], step.Integral);
    for (std::size_t i = 0; i < N; ++i) occupation_[i] += inStep[i];
    at_[j + 1] = Times(at_[j], step.Exp);
  }
}

double Transient::MeanLAt(int j) const {
  double mean = 0;
  for (int i = 0; i < MarkovChain::StateCount; ++i)
    mean += MarkovChain::CountOf(i) * At(j)[static_cast<std::size_t>(i)];
  return mean;
}

EpisodeTheory EpisodeExpectations(const MarkovChain& chain, const Transient& transient) {
  const double lambda = chain.Lambda(), mu1 = chain.Mu1(), mu2 = chain.Mu2();
  const Distribution& time = transient.Occupation();
  const Distribution& end = transient.At(transient.Steps());
  EpisodeTheory e;
  for (int s = 0; s < MarkovChain::StateCount; ++s) {
    const auto i = static_cast<std::size_t>(s);
    const int n = MarkovChain::CountOf(s);
    const bool busy1 = s == MarkovChain::OneAtServer1 || n >= 2;
    const bool busy2 = s == MarkovChain::OneAtServer2 || n >= 2;
    const bool admits = n < MarkovChain::Capacity;
    // The rates of the events that can happen in the state; the event after the horizon
    // is one of them in proportion to its rate.
    const double arrival = admits ? lambda : 0;
    const double done1 = busy1 ? mu1 : 0;
    const double done2 = busy2 ? mu2 : 0;
    const double total = arrival + done1 + done2;
    e.MeanL += n * time[i];
    e.Arrivals += arrival * time[i] + end[i] * arrival / total;
    e.Completions1 += done1 * time[i] + end[i] * done1 / total;
    e.Completions2 += done2 * time[i] + end[i] * done2 / total;
  }
  const auto full = static_cast<std::size_t>(MarkovChain::StateOf(MarkovChain::Capacity));
  e.MeanL /= transient.Horizon();
  e.TimeFull = time[full] / transient.Horizon();
  // Stays at 17 that end by a completion within the horizon, and the one under way at it.
  const double stays = (mu1 + mu2) * time[full] + end[full];
  e.Lost = stays * lambda / (lambda + mu1 + mu2);
  return e;
}

double MixingTime(const MarkovChain& chain) {
  double q = 0;
  for (std::size_t i = 0; i < N; ++i) q = std::max(q, OutRate(chain.Rates(), i));
  double t = 0.5 / q;
  Matrix m = StepOf(chain.Rates(), t).Exp;
  const double within = 1 / (2 * std::exp(1.0));
  // The rates lie within a factor 1e12 of each other, so some sixty doublings suffice;
  // the bound only stops a loop that rounding could keep from ending.
  for (int d = 0; d < 200; ++d) {
    double worst = 0;
    for (std::size_t i = 0; i < N; ++i) {
      double distance = 0;
      for (std::size_t j = 0; j < N; ++j) distance += std::fabs(m[i][j] - chain.Probability(static_cast<int>(j)));
      worst = std::max(worst, distance / 2);
    }
    if (worst <= within) break;
    m = Product(m, m);
    t *= 2;
    for (auto& row : m) {
      double sum = 0;
      for (const double v : row) sum += v;
      for (double& v : row) v /= sum;
    }
  }
  return t;
}

}  // namespace qs
