// Transient: uniformization of the queue's chain, on whole matrices for a small chain
// (over a short step, doubled to the grid's step, then stepped along the grid) or on the
// distribution itself for a larger one.
#include "queuesim/Transient.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace qs {

namespace {

using Distribution = Transient::Distribution;

// A square matrix of the chain's size, row by row.
class Matrix {
 public:
  explicit Matrix(std::size_t n) : n_(n), a_(n * n, 0) {}
  [[nodiscard]] std::size_t Size() const { return n_; }
  double& operator()(std::size_t i, std::size_t j) { return a_[i * n_ + j]; }
  double operator()(std::size_t i, std::size_t j) const { return a_[i * n_ + j]; }

 private:
  std::size_t n_;
  std::vector<double> a_;
};

// Terms of the dense Poisson sums: with q h <= 1/2 the weight of term 40 is below 1e-60.
constexpr int kTerms = 40;
// The sparse sums stop where the Poisson weights fall below this, relative to their peak
// (far below the last bit of any sum they enter).
constexpr double kNegligibleWeight = 1e-20;
// Past this mean the weights are built from the mode outwards (e^-a would underflow).
constexpr double kDirectWeightsUpTo = 32;
// A distribution this close to the stationary one in total variation is taken as it.
constexpr double kStationaryWithin = 1e-15;

Matrix Product(const Matrix& a, const Matrix& b) {
  const std::size_t n = a.Size();
  Matrix c(n);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t k = 0; k < n; ++k) {
      const double aik = a(i, k);
      if (aik == 0) continue;
      for (std::size_t j = 0; j < n; ++j) c(i, j) += aik * b(k, j);
    }
  }
  return c;
}

Matrix Sum(const Matrix& a, const Matrix& b) {
  Matrix c = a;
  for (std::size_t i = 0; i < a.Size(); ++i) {
    for (std::size_t j = 0; j < a.Size(); ++j) c(i, j) += b(i, j);
  }
  return c;
}

Distribution Times(const Distribution& p, const Matrix& m) {
  const std::size_t n = m.Size();
  Distribution r(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] == 0) continue;
    for (std::size_t j = 0; j < n; ++j) r[j] += p[i] * m(i, j);
  }
  return r;
}

Matrix RatesOf(const MarkovChain& chain) {
  const auto n = static_cast<std::size_t>(chain.StateCount());
  Matrix rates(n);
  for (std::size_t i = 0; i < n; ++i) {
    for (const MarkovChain::Transition& t : chain.Out(static_cast<int>(i)))
      rates(i, static_cast<std::size_t>(t.To)) = t.Rate;
  }
  return rates;
}

double OutRate(const Matrix& rates, std::size_t i) {
  double out = 0;
  for (std::size_t j = 0; j < rates.Size(); ++j) out += rates(i, j);
  return out;
}

double LargestOutRate(const MarkovChain& chain) {
  double q = 0;
  for (int s = 0; s < chain.StateCount(); ++s) q = std::max(q, chain.OutRate(s));
  return q;
}

// exp(Q h) and its integral over [0, h], for the chain's rates.
struct Step {
  explicit Step(std::size_t n) : Exp(n), Integral(n) {}
  Matrix Exp;
  Matrix Integral;
};

// The step of length h: uniformized over h / 2^m with q h / 2^m <= 1/2, then doubled m times.
Step StepOf(const Matrix& rates, double h) {
  const std::size_t n = rates.Size();
  double q = 0;
  for (std::size_t i = 0; i < n; ++i) q = std::max(q, OutRate(rates, i));
  int doublings = 0;
  double small = h;
  while (q * small > 0.5) {
    small /= 2;
    ++doublings;
  }
  // P = I + Q / q: non-negative, rows summing to 1.
  Matrix p(n);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) p(i, j) = i == j ? 0 : rates(i, j) / q;
    p(i, i) = 1 - OutRate(rates, i) / q;
  }
  // Poisson weights of q small and their upper tails P(N > k), summed from the far end.
  const double a = q * small;
  std::vector<double> weight(kTerms + 1, 0);
  weight[0] = std::exp(-a);
  for (std::size_t k = 1; k <= kTerms; ++k) weight[k] = weight[k - 1] * a / static_cast<double>(k);
  std::vector<double> tail(kTerms + 1, 0);
  for (std::size_t k = kTerms; k-- > 0;) tail[k] = tail[k + 1] + weight[k + 1];

  Step s(n);
  Matrix power(n);
  for (std::size_t i = 0; i < n; ++i) power(i, i) = 1;
  for (std::size_t k = 0; k < static_cast<std::size_t>(kTerms); ++k) {
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j) {
        s.Exp(i, j) += weight[k] * power(i, j);
        s.Integral(i, j) += tail[k] / q * power(i, j);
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
    for (std::size_t i = 0; i < n; ++i) {
      double exp = 0, integral = 0;
      for (std::size_t j = 0; j < n; ++j) {
        exp += s.Exp(i, j);
        integral += s.Integral(i, j);
      }
      for (std::size_t j = 0; j < n; ++j) {
        s.Exp(i, j) /= exp;
        s.Integral(i, j) *= length / integral;
      }
    }
  }
  return s;
}

// The Poisson weights of mean a down to kNegligibleWeight of their peak, and their upper
// tails P(N > k), for k = 0 up to the last weight kept.
struct PoissonWeights {
  std::vector<double> Weight;
  std::vector<double> Tail;
};

PoissonWeights WeightsOf(double a) {
  PoissonWeights w;
  if (a <= kDirectWeightsUpTo) {
    w.Weight.push_back(std::exp(-a));
    double peak = w.Weight.back();
    for (std::size_t k = 1; static_cast<double>(k) <= a || w.Weight.back() >= kNegligibleWeight * peak; ++k) {
      w.Weight.push_back(w.Weight.back() * a / static_cast<double>(k));
      peak = std::max(peak, w.Weight.back());
    }
  } else {
    // From the mode out, relative to 1 there, then brought to a sum of 1.
    const auto mode = static_cast<std::size_t>(std::floor(a));
    std::vector<double> up{1};
    while (up.back() >= kNegligibleWeight) up.push_back(up.back() * a / static_cast<double>(mode + up.size()));
    w.Weight.assign(mode + up.size(), 0);
    for (std::size_t k = 0; k < up.size(); ++k) w.Weight[mode + k] = up[k];
    for (std::size_t k = mode; k-- > 0;) {
      w.Weight[k] = w.Weight[k + 1] * static_cast<double>(k + 1) / a;
      if (w.Weight[k] < kNegligibleWeight) break;
    }
    double sum = 0;
    for (const double v : w.Weight) sum += v;
    for (double& v : w.Weight) v /= sum;
  }
  w.Tail.assign(w.Weight.size(), 0);
  for (std::size_t k = w.Weight.size() - 1; k-- > 0;) w.Tail[k] = w.Tail[k + 1] + w.Weight[k + 1];
  return w;
}

// The chain's P = I + Q / q as sparse products, row vectors (forward) and column
// vectors (backward), with the work they take counted.
class Uniformized {
 public:
  explicit Uniformized(const MarkovChain& chain) : chain_(chain), q_(LargestOutRate(chain)) {
    for (int s = 0; s < chain.StateCount(); ++s) stay_.push_back(1 - chain.OutRate(s) / q_);
  }

  [[nodiscard]] double Q() const { return q_; }
  [[nodiscard]] double Work() const { return work_; }
  [[nodiscard]] double WorkPerTerm() const {
    return static_cast<double>(chain_.TransitionCount()) + static_cast<double>(stay_.size());
  }

  // next = v P.
  void Forward(const Distribution& v, Distribution& next) {
    std::fill(next.begin(), next.end(), 0);
    for (std::size_t i = 0; i < v.size(); ++i) {
      const double vi = v[i];
      if (vi == 0) continue;
      next[i] += vi * stay_[i];
      for (const MarkovChain::Transition& t : chain_.Out(static_cast<int>(i)))
        next[static_cast<std::size_t>(t.To)] += vi * (t.Rate / q_);
    }
    work_ += WorkPerTerm();
  }

  // next = P v, with the state `absorbing` held at 0 (the chain stopped on reaching it).
  void Backward(const Distribution& v, Distribution& next, int absorbing) {
    for (std::size_t i = 0; i < v.size(); ++i) {
      double sum = stay_[i] * v[i];
      for (const MarkovChain::Transition& t : chain_.Out(static_cast<int>(i)))
        sum += (t.Rate / q_) * v[static_cast<std::size_t>(t.To)];
      next[i] = sum;
    }
    next[static_cast<std::size_t>(absorbing)] = 0;
    work_ += WorkPerTerm();
  }

 private:
  const MarkovChain& chain_;
  double q_;
  std::vector<double> stay_;  // 1 - out / q
  double work_ = 0;
};

double TotalVariation(const Distribution& p, const Distribution& q) {
  double d = 0;
  for (std::size_t i = 0; i < p.size(); ++i) d += std::fabs(p[i] - q[i]);
  return d / 2;
}

}  // namespace

Transient::Transient(const MarkovChain& chain, int start, double horizon, int steps, Method method, double workLimit)
    : horizon_(horizon),
      steps_(steps),
      at_(static_cast<std::size_t>(steps) + 1, Distribution(static_cast<std::size_t>(chain.StateCount()), 0)),
      occupation_(static_cast<std::size_t>(chain.StateCount()), 0) {
  for (int s = 0; s < chain.StateCount(); ++s) count_.push_back(chain.CountOf(s));
  at_[0][static_cast<std::size_t>(start)] = 1;
  const bool dense =
      method == Method::Dense || (method == Method::Automatic && chain.StateCount() <= MarkovChain::kDenseStates);
  if (dense) {
    Dense(chain);
  } else {
    Sparse(chain, workLimit);
  }
}

void Transient::Dense(const MarkovChain& chain) {
  const Step step = StepOf(RatesOf(chain), horizon_ / static_cast<double>(steps_));
  for (std::size_t j = 0; j < static_cast<std::size_t>(steps_); ++j) {
    const Distribution inStep = Times(at_[j], step.Integral);
    for (std::size_t i = 0; i < inStep.size(); ++i) occupation_[i] += inStep[i];
    at_[j + 1] = Times(at_[j], step.Exp);
  }
}

// Each grid step: p(t + h) = sum_k w_k p P^k and its integral sum_k P(N > k) / q p P^k.
void Transient::Sparse(const MarkovChain& chain, double workLimit) {
  Uniformized u(chain);
  const double h = horizon_ / static_cast<double>(steps_);
  const PoissonWeights w = WeightsOf(u.Q() * h);
  const std::size_t n = occupation_.size();
  if (static_cast<double>(steps_) * static_cast<double>(w.Weight.size()) * u.WorkPerTerm() > 4 * workLimit) {
    complete_ = false;  // beyond reach even if the chain settled at once
    return;
  }
  Distribution v(n), next(n);
  for (std::size_t j = 0; j < static_cast<std::size_t>(steps_); ++j) {
    if (TotalVariation(at_[j], chain.Distribution()) < kStationaryWithin) {
      // Settled: the distribution stays where it is.
      for (std::size_t k = j + 1; k <= static_cast<std::size_t>(steps_); ++k) at_[k] = at_[j];
      for (std::size_t i = 0; i < n; ++i)
        occupation_[i] += static_cast<double>(static_cast<std::size_t>(steps_) - j) * h * at_[j][i];
      return;
    }
    v = at_[j];
    Distribution& exp = at_[j + 1];
    for (std::size_t k = 0; k < w.Weight.size(); ++k) {
      for (std::size_t i = 0; i < n; ++i) {
        exp[i] += w.Weight[k] * v[i];
        occupation_[i] += w.Tail[k] / u.Q() * v[i];
      }
      if (k + 1 < w.Weight.size()) {
        u.Forward(v, next);
        std::swap(v, next);
      }
    }
    if (u.Work() > workLimit) {
      complete_ = false;
      return;
    }
  }
}

double Transient::MeanLAt(int j) const {
  double mean = 0;
  for (std::size_t i = 0; i < count_.size(); ++i) mean += count_[i] * At(j)[i];
  return mean;
}

EpisodeTheory EpisodeExpectations(const MarkovChain& chain, const Transient& transient) {
  const double lambda = chain.Lambda();
  const int servers = chain.Servers();
  const Distribution& time = transient.Occupation();
  const Distribution& end = transient.At(transient.Steps());
  EpisodeTheory e;
  e.Completions.assign(static_cast<std::size_t>(servers), 0);
  std::vector<double> done(static_cast<std::size_t>(servers));
  for (int s = 0; s < chain.StateCount(); ++s) {
    const auto i = static_cast<std::size_t>(s);
    const int n = chain.CountOf(s);
    // The rates of the events that can happen in the state; the event after the horizon
    // is one of them in proportion to its rate.
    const double arrival = n < chain.Capacity() ? lambda : 0;
    double total = arrival;
    for (int k = 0; k < servers; ++k) {
      done[static_cast<std::size_t>(k)] = chain.BusyShare(s, k) * chain.Mu(k);
      total += done[static_cast<std::size_t>(k)];
    }
    e.MeanL += n * time[i];
    e.Arrivals += arrival * time[i] + end[i] * arrival / total;
    for (std::size_t k = 0; k < done.size(); ++k) e.Completions[k] += done[k] * time[i] + end[i] * done[k] / total;
  }
  const auto full = static_cast<std::size_t>(chain.StateOf(chain.Capacity()));
  e.MeanL /= transient.Horizon();
  e.TimeFull = time[full] / transient.Horizon();
  // Stays at K that end by a completion within the horizon, and the one under way at it.
  double service = 0, events = lambda;
  for (int k = 0; k < servers; ++k) {
    service += chain.Mu(k);
    events += chain.Mu(k);
  }
  const double stays = service * time[full] + end[full];
  e.Lost = stays * lambda / events;
  return e;
}

namespace {

double DenseMixingTime(const MarkovChain& chain) {
  const Matrix rates = RatesOf(chain);
  const std::size_t n = rates.Size();
  double q = 0;
  for (std::size_t i = 0; i < n; ++i) q = std::max(q, OutRate(rates, i));
  double t = 0.5 / q;
  Matrix m = StepOf(rates, t).Exp;
  const double within = 1 / (2 * std::exp(1.0));
  // The rates lie within a factor 1e12 of each other, so some sixty doublings suffice;
  // the bound only stops a loop that rounding could keep from ending.
  for (int d = 0; d < 200; ++d) {
    double worst = 0;
    for (std::size_t i = 0; i < n; ++i) {
      double distance = 0;
      for (std::size_t j = 0; j < n; ++j) distance += std::fabs(m(i, j) - chain.Probability(static_cast<int>(j)));
      worst = std::max(worst, distance / 2);
    }
    if (worst <= within) break;
    m = Product(m, m);
    t *= 2;
    for (std::size_t i = 0; i < n; ++i) {
      double sum = 0;
      for (std::size_t j = 0; j < n; ++j) sum += m(i, j);
      for (std::size_t j = 0; j < n; ++j) m(i, j) /= sum;
    }
  }
  return t;
}

// d(t) <= d_o(t/2) + max_x P_x(o not reached by t/2), u = t/2 doubled until that holds.
double BoundMixingTime(const MarkovChain& chain, double workLimit) {
  Uniformized u(chain);
  const Distribution& pi = chain.Distribution();
  const auto o = static_cast<int>(std::max_element(pi.begin(), pi.end()) - pi.begin());
  const std::size_t n = pi.size();
  Distribution from(n, 0), survive(n, 1), v(n), next(n), backward(n), back(n);
  from[static_cast<std::size_t>(o)] = 1;
  survive[static_cast<std::size_t>(o)] = 0;
  const double within = 1 / (2 * std::exp(1.0));
  double elapsed = 0, step = 0.5 / u.Q();
  for (int d = 0; d < 200 && u.Work() <= workLimit; ++d) {
    // Both carried on by `step`, a Poisson sum each.
    const PoissonWeights w = WeightsOf(u.Q() * step);
    Distribution forward(n, 0), stays(n, 0);
    v = from;
    backward = survive;
    for (std::size_t k = 0; k < w.Weight.size() && u.Work() <= workLimit; ++k) {
      for (std::size_t i = 0; i < n; ++i) {
        forward[i] += w.Weight[k] * v[i];
        stays[i] += w.Weight[k] * backward[i];
      }
      if (k + 1 < w.Weight.size()) {
        u.Forward(v, next);
        std::swap(v, next);
        u.Backward(backward, back, o);
        std::swap(backward, back);
      }
    }
    from = forward;
    survive = stays;
    elapsed += step;
    step = elapsed;
    const double unreached = *std::max_element(survive.begin(), survive.end());
    if (TotalVariation(from, pi) + unreached <= within) return 2 * elapsed;
  }
  return std::numeric_limits<double>::infinity();
}

}  // namespace

double MixingTime(const MarkovChain& chain, Transient::Method method, double workLimit) {
  const bool dense = method == Transient::Method::Dense ||
                     (method == Transient::Method::Automatic && chain.StateCount() <= MarkovChain::kDenseStates);
  return dense ? DenseMixingTime(chain) : BoundMixingTime(chain, workLimit);
}

}  // namespace qs
