// The queue's Markov chain over a finite time: its distribution at each time of a grid
// and the expected time spent in each state, by uniformization, and from them the exact
// expectations of what one episode of the queue measures.
//
// Uniformization writes exp(Q h) and its integral over [0, h] as Poisson-weighted sums of
// powers of the stochastic matrix P = I + Q / q, q the largest rate out of a state. Every
// number along the way is a sum of products of non-negative numbers, so nothing cancels,
// however far apart the rates lie. Two ways, by the chain's size:
//  - a small chain (up to MarkovChain::kDenseStates states) takes the whole matrices: the
//    sums over a step short enough (q h <= 1/2) that forty terms reach the last bit, the
//    step doubled by exp(2Qh) = exp(Qh)^2, integral(2h) = integral(h) + exp(Qh)
//    integral(h), and after each doubling the rows set to their known sums (1, and the
//    step's length), which keeps the squaring from doubling their rounding error;
//  - a larger one carries the distribution itself from grid time to grid time, a term
//    of the sums a product with the sparse P (the weights from the Poisson mode outwards,
//    so that no weight underflows however long the step), and stops once the
//    distribution lies within 1e-15 of the stationary one (it comes no closer after).
// Its work is counted; past a limit it gives up, and says so.
#pragma once

#include <vector>

#include "queuesim/MarkovChain.h"

namespace qs {

class Transient {
 public:
  using Distribution = std::vector<double>;
  enum class Method { Automatic, Dense, Sparse };
  // Operations (multiply-adds) a solution may take before it gives up: a second or two.
  static constexpr double kWorkLimit = 2e9;

  // The chain started in the state start, on the grid t_j = j horizon / steps, j =
  // 0..steps (horizon above 0, steps at least 1).
  Transient(const MarkovChain& chain, int start, double horizon, int steps, Method method = Method::Automatic,
            double workLimit = kWorkLimit);

  // False when the work limit stopped the solution: then nothing else here holds.
  [[nodiscard]] bool Complete() const { return complete_; }
  [[nodiscard]] int Steps() const { return steps_; }
  [[nodiscard]] double Horizon() const { return horizon_; }
  [[nodiscard]] double Time(int j) const { return horizon_ * static_cast<double>(j) / static_cast<double>(steps_); }
  // P(state at t_j), j = 0..steps.
  [[nodiscard]] const Distribution& At(int j) const { return at_[static_cast<std::size_t>(j)]; }
  // E[L(t_j)].
  [[nodiscard]] double MeanLAt(int j) const;
  // The expected time spent in each state over [0, horizon].
  [[nodiscard]] const Distribution& Occupation() const { return occupation_; }

 private:
  void Dense(const MarkovChain& chain);
  void Sparse(const MarkovChain& chain, double workLimit);

  std::vector<int> count_;  // the number in system of each state
  double horizon_;
  int steps_;
  bool complete_ = true;
  std::vector<Distribution> at_;
  Distribution occupation_;
};

// The exact expectations of one episode of the queue from an empty system over
// [0, horizon]: the time average of L over exactly [0, horizon] and the fraction of that
// time full, and the counts as the queue keeps them, which take in every event of the
// episode, the one that carries it past the horizon included.
struct EpisodeTheory {
  double MeanL = 0;
  double TimeFull = 0;
  double Arrivals = 0;              // admitted arrivals
  std::vector<double> Completions;  // at each server
  // Arrival clocks that run out while the system is full: the queue holds one arrival
  // clock, so a stay at K loses at most one arrival, with probability
  // lambda / (lambda + mu_1 + ... + mu_c), the chance that the clock runs out before the
  // completion that ends the stay.
  double Lost = 0;
};

EpisodeTheory EpisodeExpectations(const MarkovChain& chain, const Transient& transient);

// A time after which the chain, started in any state, lies within 1/(2e) of its
// stationary distribution in total variation, found by doubling (so at most twice the
// least such time). The chain is reversible, so this bounds its relaxation time, the
// decay time of the slowest correlation of any function of the state.
//
// A small chain's is found from its whole matrix exp(Q t). A larger chain's is a bound
// above it, from a state o it visits most (the stationary distribution's mode): from
// any start x, the chain that has reached o by time t/2 is within d_o(t/2) of
// stationary at t, so d(t) <= d_o(t/2) + max_x P_x(o not reached by t/2), both of which
// one forward and one backward pass find. Infinite when the work limit came first.
double MixingTime(const MarkovChain& chain, Transient::Method method = Transient::Method::Automatic,
                  double workLimit = Transient::kWorkLimit);

}  // namespace qs
