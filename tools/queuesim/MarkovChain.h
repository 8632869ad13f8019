// The continuous-time Markov chain of the two-server queue with room for 17, solved
// for its stationary distribution: the figures a long run of QueueModel must approach.
//
// States: the empty system; one customer at server 1; one at server 2; n = 2..17
// customers (both servers busy, n - 2 waiting). An arrival into an empty system takes
// either server with probability 1/2, one into a system of one takes the free server,
// service is first come first served, and arrivals into a full system are lost.
#pragma once

#include <array>

namespace qs {

class MarkovChain {
 public:
  static constexpr int Capacity = 17;
  // State indices: 0 empty, 1 one customer at server 1, 2 one at server 2,
  // n + 1 for n = 2..17 customers.
  static constexpr int StateCount = Capacity + 2;
  static constexpr int EmptyState = 0;
  static constexpr int OneAtServer1 = 1;
  static constexpr int OneAtServer2 = 2;
  static constexpr int StateOf(int n) { return n + 1; }  // for n >= 2

  using Matrix = std::array<std::array<double, StateCount>, StateCount>;

  // Solves the chain for rates lambda, mu1, mu2 (each finite and above 0).
  MarkovChain(double lambda, double mu1, double mu2);

  [[nodiscard]] double Lambda() const { return lambda_; }
  [[nodiscard]] double Mu1() const { return mu1_; }
  [[nodiscard]] double Mu2() const { return mu2_; }
  // The number in system in a state index.
  static constexpr int CountOf(int state) { return state <= EmptyState ? 0 : state <= OneAtServer2 ? 1 : state - 1; }

  // The transition rates between distinct states (the diagonal is 0).
  [[nodiscard]] const Matrix& Rates() const { return rates_; }
  // The stationary probability of a state index.
  [[nodiscard]] double Probability(int state) const { return probability_[static_cast<std::size_t>(state)]; }
  // The stationary probability of n customers in the system, n = 0..17.
  [[nodiscard]] double ProbabilityOfCount(int n) const;

  // E[L], the time-average number in the system.
  [[nodiscard]] double MeanL() const { return meanL_; }
  // The probability that an arrival finds the system full and is lost (arrivals
  // see time averages), P(L = 17).
  [[nodiscard]] double Blocking() const { return ProbabilityOfCount(Capacity); }
  // Customers admitted (and served) per unit time, lambda (1 - blocking).
  [[nodiscard]] double Throughput() const { return throughput1_ + throughput2_; }
  // Completions per unit time at server 1 and at server 2.
  [[nodiscard]] double Throughput1() const { return throughput1_; }
  [[nodiscard]] double Throughput2() const { return throughput2_; }
  // E[W], the mean time in the system of an admitted customer, by Little's law.
  [[nodiscard]] double MeanW() const { return meanL_ / Throughput(); }

 private:
  double lambda_ = 0;
  double mu1_ = 0;
  double mu2_ = 0;
  Matrix rates_{};
  std::array<double, StateCount> probability_{};
  double meanL_ = 0;
  double throughput1_ = 0;
  double throughput2_ = 0;
};

}  // namespace qs
