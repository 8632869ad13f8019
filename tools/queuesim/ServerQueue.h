// ServerQueue: queuesim's next-event loop of the saver's queue with any number of
// servers and any room: Poisson arrivals at rate lambda, server s serving at its own
// rate, first come first served, room for Capacity customers in the system, arrivals
// into a full system lost.
//
// It keeps the saver's rules, so that with two servers it runs the saver's model
// (QueueModel) event for event, draw for draw and bit for bit:
//  - one arrival clock and one clock per server, all running at all times, busy or idle;
//    at each event every clock runs down by the last interval and, in the order arrival,
//    server 1, 2, ..., is redrawn as -ln(U) / rate when it has run out;
//  - the next event is the arrival when its clock is below the clock of every busy
//    server (always in an empty system, never in a full one), else the completion at the
//    busy server with the lowest clock (on a tie, the later server);
//  - an arrival first draws its letter (the saver shows it; here it is only drawn); when
//    several servers are idle, one more draw picks one of them, each with the same
//    chance (of m idle servers, listed from server 1 up, the one m - 1 - Int(m U) places
//    along, so that with two the saver's Int(2 U) = 1 gives server 1); with one idle
//    server the newcomer takes it, with none it waits;
//  - with room for up to kAgedCapacity, every customer present has its time in the
//    system raised by each event's interval, one addition per event, so that a
//    customer's W is the same sum the saver forms; with more room, where that would cost
//    an addition for each of hundreds of customers at every event, a customer keeps its
//    time of arrival instead and W is the time of its completion less that (the same W
//    but for the last bits); the running mean of W is the saver's (n MeanW + W) / (n + 1).
// Beside the saver's figures it keeps, at no cost per event, what the standard figures
// need: each server's busy time, the time empty, and each customer's wait before service.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "queue/Residual.h"
#include "queue/Uniform.h"

namespace queuesim {

class ServerQueue {
 public:
  static constexpr int kMaxServers = 64;
  static constexpr int kMaxCapacity = 1000;
  static constexpr int kAgedCapacity = 32;
  static constexpr int Arrival = -1;  // EventKind of an arrival; a completion's is its server, 0 up

  // What one event did.
  struct Event {
    int Kind = Arrival;  // Arrival, or the server (0 up) that completed
    int Before = 0;      // L before the event
    double W = 0;        // a completion's time in the system (its wait: LastWait())
  };

  // Integrals over [0, t] of what the figures average over time.
  struct Integrals {
    double AreaL = 0;            // of L
    double AreaLq = 0;           // of the number waiting, L - servers when above 0
    double Empty = 0;            // time with L = 0
    double Full = 0;             // time with L = capacity
    std::vector<double> BusyAt;  // time each server was busy
  };

  // lambda and the rates: from 1 to kMaxServers rates, each finite and above 0; capacity
  // from the number of servers to kMaxCapacity.
  ServerQueue(double lambda, const std::vector<double>& rates, int capacity);

  // Draws from this stream from now on.
  void SetStream(const qs::EngineUniform& uniform) { uniform_ = uniform; }

  // An empty system at time 0, every clock at 0.
  void ResetEpisode();

  // One whole event: clocks, selection, statistics and effect (inline, below, so that a
  // run's loop takes it in whole).
  [[gnu::always_inline]] Event RunEvent();

  // The integrals over [0, t], for t from the time before the last event to the time
  // after it (the state during that interval is the one before the event).
  void IntegralsAt(double t, Integrals& out) const;

  [[nodiscard]] int Servers() const { return servers_; }
  [[nodiscard]] int Capacity() const { return capacity_; }
  [[nodiscard]] int InSystem() const { return inSystem_; }
  [[nodiscard]] double SimTime() const { return simTime_; }
  [[nodiscard]] double AreaL() const { return areaL_; }
  // AreaL / SimTime, as the saver's MeanL after the same events.
  [[nodiscard]] double MeanL() const { return simTime_ > 0 ? areaL_ / simTime_ : 0; }
  [[nodiscard]] double MeanW() const { return meanW_; }
  [[nodiscard]] std::int64_t Completions() const { return completions_; }
  // The last event's interval and the arrival clock it was selected with.
  [[nodiscard]] double Dt() const { return dt_; }
  [[nodiscard]] double ArrivalClock() const { return arrivalClock_; }
  [[nodiscard]] double FullTime() const { return fullTime_; }
  // The wait before its service began of the customer the last completion let go.
  [[nodiscard]] double LastWait() const { return lastWait_; }
  [[nodiscard]] bool Busy(int server) const { return ((busy_ >> server) & 1u) != 0; }

 private:
  static std::size_t Index(int i) { return static_cast<std::size_t>(i); }

  double Residual(double rate);  // -ln(U) / rate, one draw
  void Age();                    // every customer present older by the last interval
  // The time in the system of the customer at a server, at the end of this event.
  [[nodiscard]] double TimeInSystem(int server) const {
    const double t = serviceTime_[static_cast<std::size_t>(server)];
    return aged_ ? t + dt_ : simTime_ - t;
  }
  void Arrive();
  void Complete(int server);
  void StartBusy(int server) {
    busy_ |= std::uint64_t{1} << server;
    busySince_[static_cast<std::size_t>(server)] = simTime_;
  }

  double lambda_;
  int servers_;
  int capacity_;
  bool aged_;  // times in the system kept by additions, else by times of arrival
  std::array<double, kMaxServers> rate_{};
  qs::EngineUniform uniform_;

  // State.
  int inSystem_ = 0;
  double arrivalClock_ = 0;
  std::array<double, kMaxServers> clock_{};
  double dt_ = 0;
  int eventKind_ = Arrival;
  double simTime_ = 0;
  double areaL_ = 0;
  double areaLq_ = 0;
  double meanW_ = 0;
  double lastWait_ = 0;
  std::int64_t completions_ = 0;
  std::uint64_t busy_ = 0;        // bit s: server s holds a customer
  int before_ = 0;                // L before the last event
  std::uint64_t busyBefore_ = 0;  // the busy servers before it
  // The customer at each server: its time in the system so far (or its time of
  // arrival) and its wait.
  std::array<double, kMaxServers> serviceTime_{};
  std::array<double, kMaxServers> serviceWait_{};
  // The waiting customers' times in the system (or of arrival), in queue order: entries [head, tail)
  // of a buffer that slides back to its start when the tail reaches its end.
  std::vector<double> waiting_;
  std::size_t head_ = 0;
  std::size_t tail_ = 0;
  // Busy time and time empty, added up when a stretch ends; time full, event by event.
  std::array<double, kMaxServers> busyTime_{};
  std::array<double, kMaxServers> busySince_{};
  double emptyTime_ = 0;
  double emptySince_ = 0;
  double fullTime_ = 0;
};

// The event cycle.

inline void ServerQueue::Age() {
  // Four at a time, which the compiler takes two to an instruction: the servers' times
  // up to the next multiple of four (the rest of the array is never read before it is
  // set), then the queue's.
  static_assert(kMaxServers % 4 == 0);
  for (std::size_t s = 0; s < Index(servers_); s += 4) {
    serviceTime_[s] += dt_;
    serviceTime_[s + 1] += dt_;
    serviceTime_[s + 2] += dt_;
    serviceTime_[s + 3] += dt_;
  }
  double* w = waiting_.data();
  std::size_t k = head_;
  for (; k + 4 <= tail_; k += 4) {
    w[k] += dt_;
    w[k + 1] += dt_;
    w[k + 2] += dt_;
    w[k + 3] += dt_;
  }
  for (; k < tail_; ++k) w[k] += dt_;
}

inline double ServerQueue::Residual(double rate) { return qs::ResidualTime(uniform_.Next(), rate); }

// Everyone present grows older by the interval; the newcomer joins with time 0, at an
// idle server (chosen by a draw when there are several) or at the end of the queue.
inline void ServerQueue::Arrive() {
  uniform_.Next();  // the letter the saver shows
  if (aged_) Age();
  const double newcomer = aged_ ? 0 : simTime_;
  const int idle = servers_ - std::min(inSystem_, servers_);  // the servers serve while any wait
  if (idle == 0) {
    if (tail_ == waiting_.size()) {
      std::copy(waiting_.begin() + static_cast<std::ptrdiff_t>(head_), waiting_.end(), waiting_.begin());
      tail_ -= head_;
      head_ = 0;
    }
    waiting_[tail_++] = newcomer;
  } else {
    // Of the idle servers from server 1 up, the one `pick` places along.
    int pick = 0;
    if (idle > 1) pick = idle - 1 - static_cast<int>(static_cast<double>(idle) * static_cast<double>(uniform_.Next()));
    std::uint64_t free = ~busy_;
    for (; pick > 0; --pick) free &= free - 1;
    const int s = std::countr_zero(free);
    serviceTime_[Index(s)] = newcomer;
    serviceWait_[Index(s)] = 0;
    if (inSystem_ == 0) emptyTime_ += simTime_ - emptySince_;
    StartBusy(s);
  }
  ++inSystem_;
}

// The customer at the server leaves with its W, and the first waiting customer, if
// any, takes the server with its wait so far.
inline void ServerQueue::Complete(int server) {
  const auto s = Index(server);
  const double w = TimeInSystem(server);
  const auto n = static_cast<double>(completions_);
  meanW_ = (n * meanW_ + w) / (n + 1);
  ++completions_;
  if (aged_) Age();
  --inSystem_;
  if (head_ < tail_) {
    serviceTime_[s] = waiting_[head_++];
    serviceWait_[s] = aged_ ? serviceTime_[s] : simTime_ - serviceTime_[s];
    if (head_ == tail_) head_ = tail_ = 0;
  } else {
    busy_ &= ~(std::uint64_t{1} << server);
    busyTime_[s] += simTime_ - busySince_[s];
    if (inSystem_ == 0) emptySince_ = simTime_;
  }
}

inline ServerQueue::Event ServerQueue::RunEvent() {
  // Every clock runs down by the last interval and is redrawn when it has run out; the
  // earliest clock of a busy server stands for the next completion.
  arrivalClock_ -= dt_;
  if (arrivalClock_ <= 0) arrivalClock_ = Residual(lambda_);
  double completion = std::numeric_limits<double>::infinity();
  int server = 0;
  for (int s = 0; s < servers_; ++s) {
    double& clock = clock_[Index(s)];
    clock -= dt_;
    if (clock <= 0) clock = Residual(rate_[Index(s)]);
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
  if (inSystem_ > servers_) areaLq_ += dt_ * (inSystem_ - servers_);
  if (inSystem_ == capacity_) fullTime_ += dt_;
  if (arrival) {
    Arrive();
  } else {
    event.W = TimeInSystem(server);
    lastWait_ = serviceWait_[Index(server)];
    Complete(server);
  }
  return event;
}

}  // namespace queuesim
