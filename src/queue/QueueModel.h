// QueueModel: the two-server queue with room for 17 customers, as a next-event
// simulation with three running clocks (arrival, server 1, server 2).
//
// The show drives it one event at a time and draws between the calls, so the order
// of the state changes and of the random draws is part of the interface:
//   SelectEvent -> (wait) -> AdvanceStatistics -> effect of the event, where an
//   arrival is ChooseLetter -> (walk) -> [ChooseServerForFirst when L = 0] -> Admit
//   and a completion is BeginCompletion -> RemoveCustomer -> (walk-off) -> CountCompletion.
// Callers that draw nothing (the headless runs) take the whole sequence in one call,
// RunEvent. Nothing here allocates or does I/O.
#pragma once

#include <array>
#include <cstdint>

#include "queue/Uniform.h"

namespace qs {

// A customer's letter: a capital letter, or 0 for the empty string.
using Letter = char;

struct Departure {
  int Index = 0;               // 0 or 1: the entry that leaves
  Letter DepartingLetter = 0;  // its letter, taken before removal
  double W = 0;                // its whole time in the system
};

// What one whole event did, for callers that count.
struct EventRecord {
  int Kind = 1;    // the EventKind carried out
  int Before = 0;  // L before the event
  double W = 0;    // a completion's W (0 for an arrival)
};

class QueueModel {
 public:
  static constexpr int Capacity = 17;
  static constexpr int LetterCount = 26;
  // The customer list's length: at most Capacity entries are ever in use; the
  // rest are room the list has always had and are never read.
  static constexpr int Slots = 21;
  // The alphabet's length: the LetterCount capitals, then two entries that no
  // draw reaches (Int(26 U) is at most 25), left empty.
  static constexpr int AlphabetSlots = LetterCount + 2;
  // The length of an episode in time units: the saver's one horizon, which every
  // ResetEpisode sets Horizon to; the show runs an episode to it and scales its
  // time axis by it, and queuesim's episodes are as long.
  static constexpr std::int16_t kHorizon = 14;

  enum Event : int { Arrival = 1, CompletionAt1 = 2, CompletionAt2 = 3 };

  explicit QueueModel(UniformSource& uniform) : uniform_(uniform), engine_(dynamic_cast<EngineUniform*>(&uniform)) {}

  // Sets the rates and resets the episode's state (HeadServer and the customer
  // list are left as they are: they are rewritten before they are read).
  void ResetEpisode(double lambda, double mu1, double mu2);
  // Runs the clocks down by the last Dt, redraws the expired ones, and selects the
  // next event: sets Dt and EventKind.
  void SelectEvent();
  // SimTime += Dt, AreaL += Dt * L (L before the event), MeanL = AreaL / SimTime.
  void AdvanceStatistics();

  // Arrival: the newcomer's letter (one draw).
  Letter ChooseLetter();
  // Arrival into an empty system: chooses its server (one draw) and returns it.
  int ChooseServerForFirst();
  // Arrival: ages everyone present by Dt and appends the newcomer; L += 1.
  void Admit(Letter letter);

  // Completion at server 1 or 2: who leaves, its W; updates MeanW.
  Departure BeginCompletion(int server);
  // Completion: removes the departing customer, shifts the queue, reassigns servers.
  void RemoveCustomer();
  // Completion: counts it at its server, the last change of the event.
  void CountCompletion(int server);

  // One whole event with nothing drawn between its steps: SelectEvent, then FinishEvent.
  EventRecord RunEvent();
  // The rest of the event SelectEvent chose (as EventKind and Dt say): AdvanceStatistics,
  // then the arrival (ChooseLetter, ChooseServerForFirst when L = 0, Admit) or the
  // completion (BeginCompletion, RemoveCustomer, CountCompletion), in the show's order.
  EventRecord FinishEvent();

  // The server that is not HeadServer.
  [[nodiscard]] int OtherServer() const { return 3 - HeadServer; }

  // Parameters.
  double Lambda = 0;
  double Mu1 = 0;
  double Mu2 = 0;
  std::int16_t Horizon = kHorizon;

  // State.
  int InSystem = 0;
  double ArrivalClock = 0;
  double Clock1 = 0;
  double Clock2 = 0;
  double Dt = 0;
  int EventKind = Arrival;
  double SimTime = 0;
  double AreaL = 0;
  double MeanL = 0;
  double MeanW = 0;
  std::int32_t Count1 = 0;  // wraps round after 2^31 - 1, as a 32-bit counter does
  std::int16_t Count2 = 0;  // wraps round after 32767: the 16-bit counter the show prints
  // Completions at both servers in this episode, the weight of MeanW: the same as
  // Count1 + Count2 until one of them wraps, and still right after that.
  std::int64_t Completions = 0;
  int Server1Busy = 0;
  int HeadServer = 1;

  std::array<Letter, Slots> CustomerLetter{};
  std::array<double, Slots> CustomerTime{};
  // "A" to "Z" in entries 0..25, filled when the model is made.
  std::array<Letter, AlphabetSlots> Alphabet = Capitals();

 private:
  static constexpr std::array<Letter, AlphabetSlots> Capitals() {
    std::array<Letter, AlphabetSlots> letters{};
    for (int k = 0; k < LetterCount; ++k) letters[static_cast<std::size_t>(k)] = static_cast<Letter>('A' + k);
    return letters;
  }

  double DrawResidual(double rate);  // -ln(U) / rate, one draw
  void UpdateClocks();               // step 1 of SelectEvent
  void SelectNext();                 // step 2 of SelectEvent

  float Draw() { return engine_ != nullptr ? engine_->Next() : uniform_.Draw(); }

  UniformSource& uniform_;
  EngineUniform* engine_;   // the program's own source, drawn from without a virtual call
  int departingIndex_ = 0;  // set by BeginCompletion for RemoveCustomer
  int departingServer_ = 1;
};

}  // namespace qs
