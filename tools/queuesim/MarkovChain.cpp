// MarkovChain: builds the states and transitions of the queue and solves them, by
// state reduction on the whole matrix or by detailed balance state by state.
#include "queuesim/MarkovChain.h"

#include <algorithm>
#include <bit>
#include <cstddef>

namespace qs {

namespace {

std::size_t At(int index) { return static_cast<std::size_t>(index); }

// Probabilities are built up relative to the empty state's 1; a value past this is
// brought down, with everything before it, so that a chain whose states span more
// than a double's range still solves (the tiny ones go to 0, as they would anyway).
constexpr double kRescaleAbove = 1e250;
constexpr double kRescaleBy = 1e-250;

// Scales the first `count` values and the running total down when the last of them has
// grown past kRescaleAbove.
void KeepInRange(std::vector<double>& values, std::size_t count, double& total) {
  if (values[count - 1] <= kRescaleAbove) return;
  for (std::size_t i = 0; i < count; ++i) values[i] *= kRescaleBy;
  total *= kRescaleBy;
}

bool AllEqual(const std::vector<double>& rates) {
  return std::all_of(rates.begin(), rates.end(), [&](double r) { return r == rates.front(); });
}

}  // namespace

MarkovChain::MarkovChain(double lambda, double mu1, double mu2)
    : MarkovChain(lambda, std::vector<double>{mu1, mu2}, SaverCapacity) {}

MarkovChain::MarkovChain(double lambda, const std::vector<double>& rates, int capacity, Solve solve)
    : lambda_(lambda), rates_(rates), servers_(static_cast<int>(rates.size())), capacity_(capacity) {
  // Two servers keep the chain over busy sets even when alike: the saver's queue has
  // always been solved on it, and so its figures stay the same to the last bit.
  if (AllEqual(rates_) && servers_ != 2) {
    BuildBirthDeath();
  } else {
    BuildBusySets();
  }
  outRate_.assign(count_.size(), 0);
  for (std::size_t s = 0; s < count_.size(); ++s) {
    for (std::size_t k = first_[s]; k < first_[s + 1]; ++k) outRate_[s] += transitions_[k].Rate;
  }
  if (solve == Solve::StateReduction || (solve == Solve::Automatic && StateCount() <= kDenseStates)) {
    SolveByStateReduction();
  } else {
    SolveByDetailedBalance();
  }
  Figures();
}

std::string MarkovChain::Unavailable(const std::vector<double>& rates) {
  if (AllEqual(rates) || static_cast<int>(rates.size()) <= kMostBusySetServers) return "";
  return "servers with unequal rates need the chain over which servers are busy, 2^" + std::to_string(rates.size()) +
         " states; it is built for up to " + std::to_string(kMostBusySetServers) + " servers";
}

void MarkovChain::Add(int to, double rate) { transitions_.push_back({to, rate}); }

// States n = 0..K, up at lambda, down at min(n, c) mu.
void MarkovChain::BuildBirthDeath() {
  kind_ = Kind::BirthDeath;
  const double mu = rates_.front();
  const auto down = [&](int n) { return static_cast<double>(std::min(n, servers_)) * mu; };
  for (int n = 0; n <= capacity_; ++n) {
    count_.push_back(n);
    busy_.push_back(0);
    first_.push_back(transitions_.size());
    if (n > 0) Add(n - 1, down(n));
    if (n < capacity_) Add(n + 1, lambda_);
    parent_.push_back(n - 1);
    parentFactor_.push_back(n > 0 ? lambda_ / down(n) : 1);
  }
  first_.push_back(transitions_.size());
}

// The busy sets of each level below c, then the counts from c to K.
void MarkovChain::BuildBusySets() {
  kind_ = Kind::BusySets;
  const int c = servers_;
  const std::uint64_t all = (std::uint64_t{1} << c) - 1;
  std::vector<int> index(At(1) << c, -1);
  std::vector<std::uint64_t> sets;
  for (int n = 0; n < c; ++n) {
    for (std::uint64_t set = 0; set < all; ++set) {
      if (std::popcount(set) == n) {
        index[static_cast<std::size_t>(set)] = static_cast<int>(sets.size());
        sets.push_back(set);
      }
    }
  }
  const int fullSet = static_cast<int>(sets.size());  // c customers, every server busy
  index[static_cast<std::size_t>(all)] = fullSet;
  double total = 0;
  for (const double mu : rates_) total += mu;
  // A state one customer up or down from a busy set.
  const auto stateOf = [&](std::uint64_t set) { return index[static_cast<std::size_t>(set)]; };
  for (const std::uint64_t set : sets) {
    const int n = std::popcount(set);
    count_.push_back(n);
    busy_.push_back(set);
    first_.push_back(transitions_.size());
    const double each = lambda_ / static_cast<double>(c - n);  // an arrival's rate to each idle server
    for (int i = 0; i < c; ++i) {
      const std::uint64_t bit = std::uint64_t{1} << i;
      if ((set & bit) == 0) Add(stateOf(set | bit), each);
    }
    for (int i = 0; i < c; ++i) {
      const std::uint64_t bit = std::uint64_t{1} << i;
      if ((set & bit) != 0) Add(stateOf(set & ~bit), rates_[At(i)]);
    }
  }
  for (int n = c; n <= capacity_; ++n) {
    const int self = fullSet + (n - c);
    count_.push_back(n);
    busy_.push_back(all);
    first_.push_back(transitions_.size());
    if (n == c) {
      for (int i = 0; i < c; ++i) Add(stateOf(all & ~(std::uint64_t{1} << i)), rates_[At(i)]);
    } else {
      Add(self - 1, total);
    }
    if (n < capacity_) Add(self + 1, lambda_);
  }
  first_.push_back(transitions_.size());
  // Detailed balance from the set without its highest server, or from one customer fewer.
  for (std::size_t s = 0; s < count_.size(); ++s) {
    const int n = count_[s];
    if (n == 0) {
      parent_.push_back(-1);
      parentFactor_.push_back(1);
    } else if (n <= c) {
      const std::uint64_t set = busy_[s];
      const int highest = 63 - std::countl_zero(set);
      parent_.push_back(stateOf(set & ~(std::uint64_t{1} << highest)));
      parentFactor_.push_back(lambda_ / static_cast<double>(c - (n - 1)) / rates_[At(highest)]);
    } else {
      parent_.push_back(static_cast<int>(s) - 1);
      parentFactor_.push_back(lambda_ / total);
    }
  }
}

std::span<const MarkovChain::Transition> MarkovChain::Out(int state) const {
  const auto s = At(state);
  return {transitions_.data() + first_[s], first_[s + 1] - first_[s]};
}

double MarkovChain::Rate(int from, int to) const {
  for (const Transition& t : Out(from)) {
    if (t.To == to) return t.Rate;
  }
  return 0;
}

double MarkovChain::BusyShare(int state, int server) const {
  const auto s = At(state);
  if (kind_ == Kind::BirthDeath) return static_cast<double>(std::min(count_[s], servers_)) / servers_;
  return ((busy_[s] >> server) & 1u) != 0 ? 1 : 0;
}

// The stationary distribution of an irreducible chain given by its off-diagonal rates,
// by the Grassmann-Taksar-Heyman state reduction: it only adds, multiplies and divides
// positive numbers, so it stays accurate even when the probabilities span many orders
// of magnitude (a heavily loaded queue sits near K with the empty states ~1e-15).
void MarkovChain::SolveByStateReduction() {
  const std::size_t n = count_.size();
  std::vector<double> a(n * n, 0);
  for (std::size_t s = 0; s < n; ++s) {
    for (const Transition& t : Out(static_cast<int>(s))) a[s * n + At(t.To)] = t.Rate;
  }
  for (std::size_t un = n - 1; un >= 1; --un) {
    double out = 0;
    for (std::size_t j = 0; j < un; ++j) out += a[un * n + j];
    for (std::size_t i = 0; i < un; ++i) a[i * n + un] /= out;
    for (std::size_t i = 0; i < un; ++i) {
      const double toEliminated = a[i * n + un];
      if (toEliminated == 0) continue;
      for (std::size_t j = 0; j < un; ++j) {
        if (i != j) a[i * n + j] += toEliminated * a[un * n + j];
      }
    }
  }
  probability_.assign(n, 0);
  probability_[0] = 1;
  double total = 1;
  for (std::size_t j = 1; j < n; ++j) {
    double sum = 0;
    for (std::size_t i = 0; i < j; ++i) sum += probability_[i] * a[i * n + j];
    probability_[j] = sum;
    total += sum;
    KeepInRange(probability_, j + 1, total);
  }
  for (double& p : probability_) p /= total;
}

// Each state's probability from its parent's by the balance of the flows between them.
void MarkovChain::SolveByDetailedBalance() {
  const std::size_t n = count_.size();
  probability_.assign(n, 0);
  probability_[0] = 1;
  double total = 1;
  for (std::size_t s = 1; s < n; ++s) {
    probability_[s] = probability_[At(parent_[s])] * parentFactor_[s];
    total += probability_[s];
    KeepInRange(probability_, s + 1, total);
  }
  for (double& p : probability_) p /= total;
}

void MarkovChain::Figures() {
  utilization_.assign(At(servers_), 0);
  double admitted = 0, waits = 0;
  for (int s = 0; s < StateCount(); ++s) {
    const double p = Probability(s);
    const int n = CountOf(s);
    meanL_ += n * p;
    meanLq_ += std::max(n - servers_, 0) * p;
    if (n < capacity_) admitted += p;
    if (n < capacity_ && n >= servers_) waits += p;
    for (int i = 0; i < servers_; ++i) utilization_[At(i)] += BusyShare(s, i) * p;
  }
  pWait_ = admitted > 0 ? waits / admitted : 0;
  for (int i = 0; i < servers_; ++i) throughput_ += ThroughputAt(i);
}

double MarkovChain::ProbabilityOfCount(int n) const {
  double p = 0;
  for (int s = 0; s < StateCount(); ++s) {
    if (CountOf(s) == n) p += Probability(s);
  }
  return p;
}

}  // namespace qs
