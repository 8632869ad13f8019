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
//  - every customer present has its time in the system raised by each event's interval,
//    one addition per event, so that a customer's W is the same sum the saver forms;
//    the running mean of W is the saver's (n MeanW + W) / (n + 1).
// Beside the saver's figures it keeps, at no cost per event, what the standard figures
// need: each server's busy time, the time empty, and each customer's wait before service.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "queue/Uniform.h"

namespace queuesim {

class ServerQueue {
 public:
  static constexpr int kMaxServers = 64;
  static constexpr int kMaxCapacity = 1000;
  static constexpr int Arrival = -1;  // EventKind of an arrival; a completion's is its server, 0 up

  // What one event did.
  struct Event {
    int Kind = Arrival;  // Arrival, or the server (0 up) that completed
    int Before = 0;      // L before the event
    double W = 0;        // a completion's time in the system
    double Wait = 0;     // a completion's wait before its service began
  };

  // Integrals over [0, t] of what the figures average over time.
  struct Integrals {
    double AreaL = 0;            // of L
    double Busy = 0;             // of the number of busy servers, min(L, servers)
    double Empty = 0;            // time with L = 0
    double Full = 0;             // time with L = capacity
    std::vector<double> BusyAt;  // time each server was busy (only when asked for)
  };

  // lambda and the rates: from 1 to kMaxServers rates, each finite and above 0; capacity
  // from the number of servers to kMaxCapacity.
  ServerQueue(double lambda, const std::vector<double>& rates, int capacity);

  // Draws from this stream from now on.
  void SetStream(const qs::EngineUniform& uniform) { uniform_ = uniform; }

  // An empty system at time 0, every clock at 0.
  void ResetEpisode();

  // One whole event: clocks, selection, statistics and effect.
  Event RunEvent();

  // The integrals over [0, t], for t from the time before the last event to the time
  // after it (the state during that interval is the one before the event); each
  // server's busy time only when asked for.
  void IntegralsAt(double t, bool perServer, Integrals& out) const;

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
  [[nodiscard]] bool Busy(int server) const { return ((busy_ >> server) & 1u) != 0; }

 private:
  double Residual(double rate);  // -ln(U) / rate, one draw
  void Arrive();
  void Complete(int server);
  void StartBusy(int server) {
    busy_ |= std::uint64_t{1} << server;
    busySince_[static_cast<std::size_t>(server)] = simTime_;
  }

  double lambda_;
  int servers_;
  int capacity_;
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
  double meanW_ = 0;
  std::int64_t completions_ = 0;
  std::uint64_t busy_ = 0;        // bit s: server s holds a customer
  int before_ = 0;                // L before the last event
  std::uint64_t busyBefore_ = 0;  // the busy servers before it
  // The customer at each server: its time in the system so far and its wait.
  std::array<double, kMaxServers> serviceTime_{};
  std::array<double, kMaxServers> serviceWait_{};
  // The waiting customers' times in the system, in queue order: entries [head, tail)
  // of a buffer that slides back to its start when the tail reaches its end.
  std::vector<double> waiting_;
  std::size_t head_ = 0;
  std::size_t tail_ = 0;
  // Busy time and time empty, added up when a stretch ends; time full, event by event.
  std::array<double, kMaxServers> busyTime_{};
  std::array<double, kMaxServers> busySince_{};
  double busyArea_ = 0;  // the busy times of stretches that ended, summed
  double emptyTime_ = 0;
  double emptySince_ = 0;
  double fullTime_ = 0;
};

}  // namespace queuesim
