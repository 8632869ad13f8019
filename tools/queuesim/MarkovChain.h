// The continuous-time Markov chain of the queue, solved for its stationary
// distribution: the figures a long run of the queue must approach.
//
// Arrivals at rate lambda, c servers, room for K customers in the system (K >= c),
// first come first served, arrivals into a full system lost, and an arrival that finds
// several servers idle taking each of them with the same chance.
//
// When every server has the same rate the servers are alike and the chain is the
// birth-death chain of the number in system, n = 0..K: up at lambda (n < K), down at
// min(n, c) mu (but for two servers, which keep the chain below, the one the saver's
// queue has always been solved on). Otherwise it must know which servers are busy:
// below c customers a
// state is the set of busy servers (an arrival takes each idle one at lambda / idle,
// a completion at server i leaves at mu_i); from c customers on every server is busy
// and the state is the count, down at mu_1 + ... + mu_c. That chain has 2^c + K - c
// states, and is built for up to kMostBusySetServers servers.
//
// State indices: the states by number in system, and within a level of fewer than c
// customers by the busy set read as a binary number (bit i for server i + 1), from
// small to large. For two servers: 0 empty, 1 one customer at server 1, 2 one at
// server 2, n + 1 for n = 2..K.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qs {

class MarkovChain {
 public:
  enum class Kind { BirthDeath, BusySets };
  // How the stationary distribution is found: by state reduction (Grassmann, Taksar and
  // Heyman) on the whole matrix, or by detailed balance (the chain is reversible), which
  // needs no matrix; Automatic takes state reduction for small chains.
  enum class Solve { Automatic, StateReduction, DetailedBalance };
  static constexpr int kMostBusySetServers = 12;
  // Chains of up to this many states are solved on their whole matrix.
  static constexpr int kDenseStates = 32;
  // The saver's queue's figures: two servers, room for 17.
  static constexpr int SaverCapacity = 17;
  static constexpr int EmptyState = 0;
  static constexpr int OneAtServer1 = 1;  // with two servers and unequal rates
  static constexpr int OneAtServer2 = 2;

  struct Transition {
    int To = 0;
    double Rate = 0;
  };

  // The saver's queue: two servers, room for 17.
  MarkovChain(double lambda, double mu1, double mu2);
  // Any queue whose chain can be built (Unavailable says when not); rates finite and
  // above 0, 1 <= rates.size() <= capacity.
  MarkovChain(double lambda, const std::vector<double>& rates, int capacity, Solve solve = Solve::Automatic);

  // Why there is no chain for these rates: an empty text when there is one.
  static std::string Unavailable(const std::vector<double>& rates);

  [[nodiscard]] Kind ChainKind() const { return kind_; }
  [[nodiscard]] int Servers() const { return servers_; }
  [[nodiscard]] int Capacity() const { return capacity_; }
  [[nodiscard]] double Lambda() const { return lambda_; }
  [[nodiscard]] double Mu(int server) const { return rates_[static_cast<std::size_t>(server)]; }  // server 0 up

  [[nodiscard]] int StateCount() const { return static_cast<int>(count_.size()); }
  // The state of n customers for n >= c (every server busy).
  [[nodiscard]] int StateOf(int n) const { return StateCount() - 1 - (capacity_ - n); }
  // The number in system in a state.
  [[nodiscard]] int CountOf(int state) const { return count_[static_cast<std::size_t>(state)]; }
  // The share of a server's time busy in a state: 0 or 1 when the chain knows the busy
  // servers, min(n, c) / c when the servers are alike.
  [[nodiscard]] double BusyShare(int state, int server) const;

  // The transitions out of a state, and their rates' sum.
  [[nodiscard]] std::span<const Transition> Out(int state) const;
  [[nodiscard]] double OutRate(int state) const { return outRate_[static_cast<std::size_t>(state)]; }
  // The rate from one state to another (0 when there is no transition).
  [[nodiscard]] double Rate(int from, int to) const;
  // The transition count, for the cost of the sparse solutions.
  [[nodiscard]] std::size_t TransitionCount() const { return transitions_.size(); }

  // The stationary probability of a state, and of n customers in the system.
  [[nodiscard]] double Probability(int state) const { return probability_[static_cast<std::size_t>(state)]; }
  [[nodiscard]] double ProbabilityOfCount(int n) const;
  [[nodiscard]] const std::vector<double>& Distribution() const { return probability_; }

  // E[L] and E[Lq], the time-average numbers in the system and waiting.
  [[nodiscard]] double MeanL() const { return meanL_; }
  [[nodiscard]] double MeanLq() const { return meanLq_; }
  // The probability that an arrival finds the system full and is lost (arrivals see
  // time averages), P(L = K).
  [[nodiscard]] double Blocking() const { return ProbabilityOfCount(capacity_); }
  // The probability that an admitted arrival finds every server busy and waits.
  [[nodiscard]] double PWait() const { return pWait_; }
  // P(L = 0).
  [[nodiscard]] double P0() const { return Probability(EmptyState); }
  // The probability that a server is busy (server 0 up).
  [[nodiscard]] double Utilization(int server) const { return utilization_[static_cast<std::size_t>(server)]; }
  // Customers admitted (and served) per unit time, the completions of every server:
  // lambda (1 - blocking).
  [[nodiscard]] double Throughput() const { return throughput_; }
  // Completions per unit time at one server.
  [[nodiscard]] double ThroughputAt(int server) const { return Mu(server) * Utilization(server); }
  [[nodiscard]] double Throughput1() const { return ThroughputAt(0); }
  [[nodiscard]] double Throughput2() const { return ThroughputAt(1); }
  // E[W] and E[Wq], the mean times in the system and waiting of an admitted customer,
  // by Little's law.
  [[nodiscard]] double MeanW() const { return meanL_ / throughput_; }
  [[nodiscard]] double MeanWq() const { return meanLq_ / throughput_; }

 private:
  void BuildBirthDeath();
  void BuildBusySets();
  void Add(int to, double rate);  // to the state under construction
  void SolveByStateReduction();
  void SolveByDetailedBalance();
  void Figures();

  Kind kind_ = Kind::BusySets;
  double lambda_ = 0;
  std::vector<double> rates_;
  int servers_ = 0;
  int capacity_ = 0;
  std::vector<int> count_;            // per state
  std::vector<std::uint64_t> busy_;   // per state: the busy servers (busy sets)
  std::vector<int> parent_;           // per state: the state one customer fewer by detailed balance
  std::vector<double> parentFactor_;  // and the factor from its probability
  std::vector<std::size_t> first_;    // per state and one more: its transitions in transitions_
  std::vector<Transition> transitions_;
  std::vector<double> outRate_;
  std::vector<double> probability_;
  double meanL_ = 0;
  double meanLq_ = 0;
  double pWait_ = 0;
  double throughput_ = 0;
  std::vector<double> utilization_;
};

}  // namespace qs
