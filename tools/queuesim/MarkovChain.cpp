// MarkovChain: builds the generator of the queue and solves it by state reduction.
#include "queuesim/MarkovChain.h"

namespace qs {

namespace {

using Matrix = MarkovChain::Matrix;
constexpr int N = MarkovChain::StateCount;

// The stationary distribution of an irreducible chain given by its off-diagonal rates,
// by the Grassmann-Taksar-Heyman state reduction: it only adds, multiplies and divides
// positive numbers, so it stays accurate even when the probabilities span many orders
// of magnitude (a heavily loaded queue sits near 17 with the empty states ~1e-15).
std::array<double, N> Stationary(Matrix a) {
  for (int n = N - 1; n >= 1; --n) {
    const auto un = static_cast<std::size_t>(n);
    double out = 0;
    for (std::size_t j = 0; j < un; ++j) out += a[un][j];
    for (std::size_t i = 0; i < un; ++i) a[i][un] /= out;
    for (std::size_t i = 0; i < un; ++i) {
      for (std::size_t j = 0; j < un; ++j) {
        if (i != j) a[i][j] += a[i][un] * a[un][j];
      }
    }
  }
  std::array<double, N> pi{};
  pi[0] = 1;
  double total = 1;
  for (std::size_t j = 1; j < static_cast<std::size_t>(N); ++j) {
    double sum = 0;
    for (std::size_t i = 0; i < j; ++i) sum += pi[i] * a[i][j];
    pi[j] = sum;
    total += sum;
  }
  for (double& p : pi) p /= total;
  return pi;
}

}  // namespace

MarkovChain::MarkovChain(double lambda, double mu1, double mu2) : lambda_(lambda), mu1_(mu1), mu2_(mu2) {
  const auto at = [this](int from, int to) -> double& {
    return rates_[static_cast<std::size_t>(from)][static_cast<std::size_t>(to)];
  };
  // Empty: the newcomer picks either server.
  at(EmptyState, OneAtServer1) = lambda / 2;
  at(EmptyState, OneAtServer2) = lambda / 2;
  // One customer: it leaves at its server's rate, or a newcomer takes the free server.
  at(OneAtServer1, EmptyState) = mu1;
  at(OneAtServer2, EmptyState) = mu2;
  at(OneAtServer1, StateOf(2)) = lambda;
  at(OneAtServer2, StateOf(2)) = lambda;
  // Two: a completion leaves the other server's customer alone.
  at(StateOf(2), OneAtServer2) = mu1;
  at(StateOf(2), OneAtServer1) = mu2;
  // Three and more: a completion lets the first waiting customer in; both servers stay busy.
  for (int n = 3; n <= Capacity; ++n) at(StateOf(n), StateOf(n - 1)) = mu1 + mu2;
  for (int n = 2; n < Capacity; ++n) at(StateOf(n), StateOf(n + 1)) = lambda;

  probability_ = Stationary(rates_);

  double busy1 = Probability(OneAtServer1);
  double busy2 = Probability(OneAtServer2);
  meanL_ = Probability(OneAtServer1) + Probability(OneAtServer2);
  for (int n = 2; n <= Capacity; ++n) {
    const double p = Probability(StateOf(n));
    meanL_ += n * p;
    busy1 += p;
    busy2 += p;
  }
  throughput1_ = mu1 * busy1;
  throughput2_ = mu2 * busy2;
}

double MarkovChain::ProbabilityOfCount(int n) const {
  if (n <= 0) return Probability(EmptyState);
  if (n == 1) return Probability(OneAtServer1) + Probability(OneAtServer2);
  if (n > Capacity) return 0;
  return Probability(StateOf(n));
}

}  // namespace qs
