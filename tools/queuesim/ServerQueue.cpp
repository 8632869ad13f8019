// ServerQueue: the clocks, the selection and the effects of an event, in the saver's
// order of draws and of arithmetic.
#include "queuesim/ServerQueue.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>

namespace queuesim {

namespace {

// A draw of exactly 0 stands for half the source's smallest step, as in the saver.
constexpr double kZeroDrawStandIn = 0x1p-25;

std::size_t At(int index) { return static_cast<std::size_t>(index); }

}  // namespace

ServerQueue::ServerQueue(double lambda, const std::vector<double>& rates, int capacity)
    : lambda_(lambda),
      servers_(static_cast<int>(std::clamp<std::size_t>(rates.size(), 1, kMaxServers))),
      capacity_(std::clamp(capacity, servers_, kMaxCapacity)),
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
  meanW_ = 0;
  completions_ = 0;
  busy_ = 0;
  before_ = 0;
  busyBefore_ = 0;
  head_ = tail_ = 0;
  busyTime_.fill(0);
  busyArea_ = 0;
  emptyTime_ = 0;
  emptySince_ = 0;
  fullTime_ = 0;
}

double ServerQueue::Residual(double rate) {
  const float u = uniform_.Next();
  const double v = u > 0.0f ? static_cast<double>(u) : kZeroDrawStandIn;
  return -std::log(v) / rate;
}

ServerQueue::Event ServerQueue::RunEvent() {
  // Every clock runs down by the last interval and is redrawn when it has run out; the
  // earliest clock of a busy server stands for the next completion.
  arrivalClock_ -= dt_;
  if (arrivalClock_ <= 0) arrivalClock_ = Residual(lambda_);
  double completion = std::numeric_limits<double>::infinity();
  int server = 0;
  for (int s = 0; s < servers_; ++s) {
    double& clock = clock_[At(s)];
    clock -= dt_;
    if (clock <= 0) clock = Residual(rate_[At(s)]);
    if (Busy(s) && clock <= completion) {
      completion = clock;
      server = s;
    }
  }
  const bool arrival = inSystem_ < capacity_ && arrivalClock_ < completion;
  eventKind_ = arrival ? Arrival : server;
  dt_ = arrival ? arrivalClock_ : completion;

  Event event;
  event.Kind = eventKind_;
  event.Before = before_ = inSystem_;
  busyBefore_ = busy_;
  simTime_ += dt_;
  areaL_ += dt_ * inSystem_;
  if (inSystem_ == capacity_) fullTime_ += dt_;
  if (arrival) {
    Arrive();
  } else {
    event.W = serviceTime_[At(server)] + dt_;
    event.Wait = serviceWait_[At(server)];
    Complete(server);
  }
  return event;
}

// Everyone present grows older by the interval; the newcomer joins with time 0, at an
// idle server (chosen by a draw when there are several) or at the end of the queue.
void ServerQueue::Arrive() {
  uniform_.Next();  // the letter the saver shows
  for (int s = 0; s < servers_; ++s) serviceTime_[At(s)] += dt_;
  for (std::size_t k = head_; k < tail_; ++k) waiting_[k] += dt_;
  const int idle = servers_ - std::popcount(busy_);
  if (idle == 0) {
    if (tail_ == waiting_.size()) {
      std::copy(waiting_.begin() + static_cast<std::ptrdiff_t>(head_), waiting_.end(), waiting_.begin());
      tail_ -= head_;
      head_ = 0;
    }
    waiting_[tail_++] = 0;
  } else {
    // Of the idle servers from server 1 up, the one `pick` places along.
    int pick = 0;
    if (idle > 1) pick = idle - 1 - static_cast<int>(static_cast<double>(idle) * static_cast<double>(uniform_.Next()));
    std::uint64_t free = ~busy_;
    for (; pick > 0; --pick) free &= free - 1;
    const int s = std::countr_zero(free);
    serviceTime_[At(s)] = 0;
    serviceWait_[At(s)] = 0;
    if (inSystem_ == 0) emptyTime_ += simTime_ - emptySince_;
    StartBusy(s);
  }
  ++inSystem_;
}

// The customer at the server leaves with its W, and the first waiting customer, if
// any, takes the server with its wait so far.
void ServerQueue::Complete(int server) {
  const auto s = At(server);
  const double w = serviceTime_[s] + dt_;
  const auto n = static_cast<double>(completions_);
  meanW_ = (n * meanW_ + w) / (n + 1);
  ++completions_;
  for (int k = 0; k < servers_; ++k) serviceTime_[At(k)] += dt_;
  for (std::size_t k = head_; k < tail_; ++k) waiting_[k] += dt_;
  --inSystem_;
  if (head_ < tail_) {
    serviceTime_[s] = serviceWait_[s] = waiting_[head_++];
    if (head_ == tail_) head_ = tail_ = 0;
  } else {
    busy_ &= ~(std::uint64_t{1} << server);
    busyTime_[s] += simTime_ - busySince_[s];
    busyArea_ += simTime_ - busySince_[s];
    if (inSystem_ == 0) emptySince_ = simTime_;
  }
}

void ServerQueue::IntegralsAt(double t, bool perServer, Integrals& i) const {
  // Up to the last event, then back to t at the state before it.
  const double back = simTime_ - t;
  i.AreaL = areaL_ - back * before_;
  i.Full = fullTime_ - (before_ == capacity_ ? back : 0);
  i.Empty = emptyTime_ + (inSystem_ == 0 ? simTime_ - emptySince_ : 0) - (before_ == 0 ? back : 0);
  i.Busy = busyArea_ - back * std::popcount(busyBefore_);
  for (std::uint64_t open = busy_; open != 0; open &= open - 1) {
    const auto s = static_cast<std::size_t>(std::countr_zero(open));
    i.Busy += simTime_ - busySince_[s];
  }
  if (perServer) {
    i.BusyAt.resize(At(servers_));
    for (int s = 0; s < servers_; ++s) {
      const auto k = At(s);
      i.BusyAt[k] =
          busyTime_[k] + (Busy(s) ? simTime_ - busySince_[k] : 0) - (((busyBefore_ >> s) & 1u) != 0 ? back : 0);
    }
  }
}

}  // namespace queuesim
