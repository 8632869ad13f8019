// QueueModel: clock update, event selection, statistics and the effects of an
// arrival and of a completion, in the order the show interleaves its drawing with.
#include "queue/QueueModel.h"

#include "queue/Residual.h"

namespace qs {

// An exponential residual time at the given rate: -ln(U) / rate, one draw.
double QueueModel::DrawResidual(double rate) { return ResidualTime(Draw(), rate); }

void QueueModel::ResetEpisode(double lambda, double mu1, double mu2) {
  Lambda = lambda;
  Mu1 = mu1;
  Mu2 = mu2;
  Horizon = kHorizon;
  InSystem = 0;
  ArrivalClock = 0;
  Clock1 = 0;
  Clock2 = 0;
  Dt = 0;
  EventKind = Arrival;
  SimTime = 0;
  AreaL = 0;
  MeanL = 0;
  MeanW = 0;
  Count1 = 0;
  Count2 = 0;
  Completions = 0;
  Server1Busy = 0;
}

// Every clock runs down by the last interval, busy or idle, and an expired one is
// redrawn, in the order arrival, server 1, server 2. At the first event of an
// episode all three are 0 and Dt is 0, so all three are drawn.
void QueueModel::UpdateClocks() {
  ArrivalClock -= Dt;
  if (ArrivalClock <= 0) ArrivalClock = DrawResidual(Lambda);
  Clock1 -= Dt;
  if (Clock1 <= 0) Clock1 = DrawResidual(Mu1);
  Clock2 -= Dt;
  if (Clock2 <= 0) Clock2 = DrawResidual(Mu2);
}

// Selection, strict comparisons, a later rule overriding an earlier one:
//  1. the arrival when its clock is below both completion clocks;
//  2. otherwise the earlier completion, server 2 on a tie; with one customer present
//     only the busy server's clock counts: the arrival when its clock is below that
//     server's clock, else that server's completion (the idle server's clock stands
//     for no event and must not veto an arrival);
//  3. an empty system always takes the arrival;
//  4. a full system always takes the earlier completion, server 2 on a tie; the
//     arrival clock keeps running down and the arrival it stood for is lost.
void QueueModel::SelectNext() {
  // The rules reduce to one comparison against the completion clock that counts: the
  // earlier one (server 2 on a tie), or the busy server's with one customer present.
  // The arrival wins when its clock is strictly below that one, always in an empty
  // system, never in a full one. (One comparison instead of the rules' chain keeps the
  // random outcome to few branches in this, the hottest step of the cycle.)
  const bool firstAt1 = Clock1 < Clock2;
  double completionClock = firstAt1 ? Clock1 : Clock2;
  int completionKind = firstAt1 ? CompletionAt1 : CompletionAt2;
  if (InSystem == 1) {
    const bool busy1 = Server1Busy == 1;
    completionClock = busy1 ? Clock1 : Clock2;
    completionKind = busy1 ? CompletionAt1 : CompletionAt2;
  }
  const bool arrival = InSystem <= 0 || (InSystem < Capacity && ArrivalClock < completionClock);
  EventKind = arrival ? Arrival : completionKind;
  Dt = arrival ? ArrivalClock : completionClock;
}

void QueueModel::SelectEvent() {
  UpdateClocks();
  SelectNext();
}

void QueueModel::AdvanceStatistics() {
  SimTime += Dt;
  AreaL += Dt * InSystem;
  if (SimTime > 0) MeanL = AreaL / SimTime;
}

// Alphabet(Int(U * 26)); the product is formed in double, where it is exact, so a
// draw just below 1 still gives index 25. Int is the floor, which for these values
// (never negative) is the truncation of the conversion.
Letter QueueModel::ChooseLetter() {
  const float u = Draw();
  const int index = static_cast<int>(static_cast<double>(u) * LetterCount);
  return Alphabet[static_cast<std::size_t>(index)];
}

// Int(2 * U) = 1 gives server 1, 0 gives server 2.
int QueueModel::ChooseServerForFirst() {
  const float u = Draw();
  const int server = static_cast<int>(2.0 * static_cast<double>(u)) == 1 ? 1 : 2;
  HeadServer = server;
  if (server == 1) Server1Busy = 1;
  return server;
}

// With one customer present the newcomer takes the free server; with two or more
// it waits. Everyone present is aged by Dt, then the newcomer is appended with time 0.
// An arrival is never selected in a full system; should one be admitted there, it is
// dropped, so the list never outgrows its slots.
void QueueModel::Admit(Letter letter) {
  if (InSystem >= Capacity) return;
  if (InSystem == 1 && OtherServer() == 1) Server1Busy = 1;
  for (int k = 0; k < InSystem; ++k) CustomerTime[static_cast<std::size_t>(k)] += Dt;
  CustomerTime[static_cast<std::size_t>(InSystem)] = 0;
  ++InSystem;
  CustomerLetter[static_cast<std::size_t>(InSystem - 1)] = letter;
}

// The departing entry is 0 when it is served by this server, else 1. Its time is
// brought up to date, and MeanW takes it in over the completions counted so far
// (Completions, which is Count1 + Count2 for as long as neither has wrapped).
Departure QueueModel::BeginCompletion(int server) {
  departingServer_ = server;
  departingIndex_ = HeadServer == server ? 0 : 1;
  const auto d = static_cast<std::size_t>(departingIndex_);
  Departure departure;
  departure.Index = departingIndex_;
  departure.DepartingLetter = CustomerLetter[d];
  CustomerTime[d] += Dt;
  departure.W = CustomerTime[d];
  const auto n = static_cast<double>(Completions);
  MeanW = (n * MeanW + departure.W) / (n + 1);
  return departure;
}

// Removes the entry chosen by BeginCompletion, ages and shifts those behind it, and
// hands the freed server to the first waiting customer.
void QueueModel::RemoveCustomer() {
  if (InSystem <= 0) return;
  const int s = departingServer_;
  --InSystem;
  const int from = departingIndex_ == 0 ? 1 : 2;
  if (departingIndex_ == 1) CustomerTime[0] += Dt;
  for (int k = from; k <= InSystem; ++k) {
    const auto to = static_cast<std::size_t>(k - 1);
    CustomerLetter[to] = CustomerLetter[static_cast<std::size_t>(k)];
    CustomerTime[to] = CustomerTime[static_cast<std::size_t>(k)] + Dt;
  }
  CustomerLetter[static_cast<std::size_t>(InSystem)] = 0;
  CustomerTime[static_cast<std::size_t>(InSystem)] = 0;
  // Entry 1 keeps its server and becomes entry 0; the first waiting customer, now
  // entry 1, enters server s. With d = 1 the head stays where it is.
  if (departingIndex_ == 0 && InSystem >= 1) HeadServer = 3 - s;
  if (s == 1 && InSystem <= 1) Server1Busy = 0;
}

// The counters wrap round as 32- and 16-bit counters do (counted in unsigned
// arithmetic, where the wrap is defined); Completions does not.
void QueueModel::CountCompletion(int server) {
  if (server == 1) {
    Count1 = static_cast<std::int32_t>(static_cast<std::uint32_t>(Count1) + 1u);
  } else {
    Count2 = static_cast<std::int16_t>(static_cast<std::uint16_t>(Count2 + 1));
  }
  ++Completions;
}

// Everything an event calls is inlined here, so that the headless runs pay no calls.
[[gnu::flatten]] EventRecord QueueModel::RunEvent() {
  SelectEvent();
  return FinishEvent();
}

EventRecord QueueModel::FinishEvent() {
  EventRecord record;
  record.Kind = EventKind;
  record.Before = InSystem;
  AdvanceStatistics();
  if (EventKind == Arrival) {
    const Letter letter = ChooseLetter();
    if (record.Before == 0) ChooseServerForFirst();
    Admit(letter);
  } else {
    const int server = EventKind == CompletionAt1 ? 1 : 2;
    record.W = BeginCompletion(server).W;
    RemoveCustomer();
    CountCompletion(server);
  }
  return record;
}

}  // namespace qs
