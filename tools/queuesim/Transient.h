// The queue's Markov chain over a finite time: its distribution at each time of a grid
// and the expected time spent in each state, by uniformization, and from them the exact
// expectations of what one episode of the model measures.
//
// Uniformization writes exp(Q h) and its integral over [0, h] as Poisson-weighted sums of
// powers of the stochastic matrix P = I + Q / q, q the largest rate out of a state. The
// sums are taken over a step short enough (q h <= 1/2) that forty terms reach the last
// bit, and the step is doubled by exp(2Qh) = exp(Qh)^2, integral(2h) = integral(h) +
// exp(Qh) integral(h). Every number along the way is a sum of products of non-negative
// numbers, so nothing cancels, however far apart the rates lie; after each doubling the
// rows are set to their known sums (1, and the step's length), which keeps the squaring
// from doubling their rounding error each time.
#pragma once

#include <array>
#include <vector>

#include "queuesim/MarkovChain.h"

namespace qs {

class Transient {
 public:
  using Distribution = std::array<double, MarkovChain::StateCount>;

  // The chain started in the state index start, on the grid t_j = j horizon / steps,
  // j = 0..steps (horizon above 0, steps at least 1).
  Transient(const MarkovChain& chain, int start, double horizon, int steps);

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
  double horizon_;
  int steps_;
  std::vector<Distribution> at_;
  Distribution occupation_{};
};

// The exact expectations of one episode of the model from an empty system over
// [0, horizon]: the time average of L over exactly [0, horizon] and the fraction of that
// time full, and the counts as the model keeps them, which take in every event of the
// episode, the one that carries it past the horizon included.
struct EpisodeTheory {
  double MeanL = 0;
  double TimeFull = 0;
  double Arrivals = 0;      // admitted arrivals
  double Completions1 = 0;  // completions at server 1
  double Completions2 = 0;  // at server 2
  // Arrival clocks that run out while the system is full: the model holds one arrival
  // clock, so a stay at 17 loses at most one arrival, with probability
  // lambda / (lambda + mu1 + mu2), the chance that the clock runs out before the
  // completion that ends the stay.
  double Lost = 0;
};

EpisodeTheory EpisodeExpectations(const MarkovChain& chain, const Transient& transient);

// A time after which the chain, started in any state, lies within 1/(2e) of its
// stationary distribution in total variation, found by doubling (so at most twice the
// least such time). The chain is reversible, so this bounds its relaxation time, the
// decay time of the slowest correlation of any function of the state.
double MixingTime(const MarkovChain& chain);

}  // namespace qs
