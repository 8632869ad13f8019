// ServerQueue: the clocks, the selection and the effects of an event, in the saver's
// order of draws and of arithmetic.
#include "queuesim/ServerQueue.h"

#include <algorithm>
#include <cstddef>

namespace queuesim {

namespace {

std::size_t At(int index) { return static_cast<std::size_t>(index); }

}  // namespace

ServerQueue::ServerQueue(double lambda, const std::vector<double>& rates, int capacity)
    : lambda_(lambda),
      servers_(static_cast<int>(std::clamp<std::size_t>(rates.size(), 1, kMaxServers))),
      capacity_(std::clamp(capacity, servers_, kMaxCapacity)),
      aged_(capacity_ <= kAgedCapacity),
      waiting_(2 * static_cast<std::size_t>(capacity_) + 2) {
  for (int s = 0; s < servers_; ++s) rate_[At(s)] = At(s) < rates.size() ? rates[At(s)] : 1;
  ResetEpisode();
}

void ServerQueue::ResetEpisode() {
  inSystem_ = 0;
  arrivalClock_ = 0;
  clock_.fill(0);
  dt_ = 0;
  eventKind_ = Arrival;
  simTime_ = 0;
  areaL_ = 0;
  areaLq_ = 0;
  meanW_ = 0;
  completions_ = 0;
  busy_ = 0;
  before_ = 0;
  busyBefore_ = 0;
  head_ = tail_ = 0;
  busyTime_.fill(0);
  emptyTime_ = 0;
  emptySince_ = 0;
  fullTime_ = 0;
}

void ServerQueue::IntegralsAt(double t, Integrals& i) const {
  // Up to the last event, then back to t at the state before it.
  const double back = simTime_ - t;
  i.AreaL = areaL_ - back * before_;
  i.AreaLq = areaLq_ - back * std::max(before_ - servers_, 0);
  i.Full = fullTime_ - (before_ == capacity_ ? back : 0);
  i.Empty = emptyTime_ + (inSystem_ == 0 ? simTime_ - emptySince_ : 0) - (before_ == 0 ? back : 0);
  i.BusyAt.resize(At(servers_));
  for (int s = 0; s < servers_; ++s) {
    const auto k = At(s);
    i.BusyAt[k] = busyTime_[k] + (Busy(s) ? simTime_ - busySince_[k] : 0) - (((busyBefore_ >> s) & 1u) != 0 ? back : 0);
  }
}

}  // namespace queuesim
