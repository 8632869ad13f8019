// The show: the episode loop, the static frame and the customer animation.
//
// Every episode picks a warm fore colour, three rates and a place on the screen,
// draws the frame, then simulates 14 time units event by event. Between choosing
// an event and applying it the show waits the simulated interval in real time;
// then it updates the status line, animates the customer and draws one step of the
// graph. Any wait may see a stop, and the show then leaves at once.
#include <cmath>
#include <limits>

#include "saver/Form1.h"
#include "saver/Scene.h"

namespace qs {

using scene::LevelY;
using scene::ServerRow;

Display SceneDisplay(const std::vector<Display>& displays) {
  for (const Display& d : displays)
    if (d.Primary) return d;
  if (!displays.empty()) return displays.front();
  return Display{0, 0, scene::kLayoutWidth, scene::kLayoutHeight, FrameBuffer::kBaseDpi, true};
}

namespace {

// Int of the show: the floor, as a 32-bit wait count (held within range).
std::int32_t WaitCount(double units) {
  const double f = std::floor(units);
  if (!(f > 0)) return 0;
  if (f >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(f);
}

}  // namespace

void Form1::ShowLoop() {
  do {
    if (!RunEpisode()) return;
  } while (StopFlag_ != -1);
}

void Form1::Line(float x1, float y1, float x2, float y2) { Line(x1, y1, x2, y2, surface_.ForeColour()); }

void Form1::Line(float x1, float y1, float x2, float y2, Rgb colour) {
  const auto oy = static_cast<float>(OriginY_);
  surface_.DrawLine(OriginX_ + x1, oy + y1, OriginX_ + x2, oy + y2, colour);
}

void Form1::Box(float x1, float y1, float x2, float y2, Rgb colour) {
  const auto oy = static_cast<float>(OriginY_);
  surface_.FillBox(OriginX_ + x1, oy + y1, OriginX_ + x2, oy + y2, colour);
}

// Text is placed by a zero-length line that moves the text position, then printed.
void Form1::PrintAt(float x, float y, std::initializer_list<PrintItem> items) {
  Line(x, y, x, y);
  surface_.PrintItems(items);
}

void Form1::PrintLetterAt(float x, float y, Letter letter) {
  const std::string_view text = letter == 0 ? std::string_view{} : std::string_view{&letter, 1};
  PrintAt(x, y, {text});
}

float Form1::TimeX(double t) const {
  const float perUnit = 700.0f / static_cast<float>(Horizon_);
  return static_cast<float>(30.0 + t * static_cast<double>(perUnit));
}

bool Form1::RunEpisode() {
  const std::int64_t started = clock_.NowNs();
  episodeUnits_ = 0;

  // Colour, rates and origin, each from its own draw, in this order.
  const double u1 = uniform_.Draw();
  const double u2 = uniform_.Draw();
  surface_.SetForeColour(
      RGB(255, 200 + static_cast<int>(std::floor(u1 * 55)), 100 + static_cast<int>(std::floor(u2 * 100))));
  const double lambda = 0.01 + 9.99 * static_cast<double>(uniform_.Draw());
  const double mu1 = 0.01 + 9.99 * static_cast<double>(uniform_.Draw());
  const double mu2 = 0.01 + 9.99 * static_cast<double>(uniform_.Draw());
  const Display screen = SceneDisplay(host_.Displays());
  OriginX_ = uniform_.Draw() * static_cast<float>(screen.Width - scene::kLayoutWidth);
  OriginY_ = RoundToInt16(static_cast<double>(uniform_.Draw()) * (screen.Height - scene::kLayoutHeight));

  QueueRow_ = scene::kQueueRow;
  model_.ResetEpisode(lambda, mu1, mu2);
  StepWait_ = 1000;
  TimeWait_ = 80000;
  Horizon_ = 14;
  model_.Horizon = Horizon_;
  surface_.SetFontSize(10);

  DrawStaticFrame();
  for (int k = 0; k < QueueModel::LetterCount; ++k) model_.Alphabet[k] = static_cast<Letter>('A' + k);

  while (model_.SimTime < Horizon_) {
    const float x0 = TimeX(model_.SimTime);
    model_.SelectEvent();
    if (!WaitUnits(WaitCount(static_cast<double>(TimeWait_) * model_.Dt))) return false;
    model_.AdvanceStatistics();

    Box(0, 100, 320, 117, kBlack);
    PrintAt(1, 102, {"time=", model_.SimTime});
    PrintAt(161, 102, {"E[L]=", model_.MeanL});

    const int before = model_.InSystem;
    const bool arrival = model_.EventKind == QueueModel::Arrival;
    const float x1 = TimeX(model_.SimTime);
    const auto y0 = static_cast<float>(LevelY(before));
    const auto y1 = static_cast<float>(LevelY(arrival ? before + 1 : before - 1));

    if (arrival) {
      if (!AnimateArrival(before)) return false;
    } else if (!AnimateCompletion(model_.EventKind == QueueModel::CompletionAt1 ? 1 : 2)) {
      return false;
    }

    Line(x0, y0, x1, y0, kCyan);
    Line(x1, y0, x1, y1, kCyan);
  }
  surface_.ClearSurface();
  if (observer_ != nullptr) observer_->EpisodeEnded(episodeUnits_ * kUnitNs, clock_.NowNs() - started);
  return true;
}

void Form1::DrawStaticFrame() {
  const float horizon = Horizon_;
  Line(30, 291, 700, 291);  // the time axis
  Line(30, 121, 700, 121);  // one pixel below the level of 17
  for (int j = 0; j <= 6; ++j) {
    const auto x = static_cast<float>(30 + 100 * j);
    Line(x, 292, x, 298);
  }
  for (int j = 1; j <= 5; ++j)
    PrintAt(static_cast<float>(23 + 100 * j), 300, {std::floor(static_cast<float>(j) * horizon / 7.0f)});
  PrintAt(20, 298, {"time=0"});
  PrintAt(620, 298, {"time=", std::floor(horizon - horizon / 7.0f)});
  Line(29, 290, 29, 120);  // the axis of the number in system
  for (int j = 0; j <= QueueModel::Capacity; ++j) {
    const auto y = static_cast<float>(LevelY(j));
    Line(29, y, 22, y);
  }
  PrintAt(10, 284, {"0"});
  PrintAt(5, 184, {"10"});
  Line(30, 191, 700, 191);  // one pixel below the level of 10
  PrintAt(560, 30, {"*"});
  PrintAt(560, 50, {"*"});
  Line(scene::kCellEdgeX, 0, scene::kCellEdgeX, 30);
  Line(scene::kCellEdgeX, 60, scene::kCellEdgeX, 90);
  // Slots numbered by position in the system (position j is entry j - 1); the
  // first three positions carry no number.
  for (int j = 4; j <= QueueModel::Capacity; ++j)
    PrintAt(static_cast<float>(610 - 30 * j), 15, {static_cast<std::int16_t>(j)});
  PrintAt(1, 81, {"λ=", model_.Lambda});
  PrintAt(161, 81, {"μ1=", model_.Mu1});
  PrintAt(321, 81, {"μ2=", model_.Mu2});
  PrintAt(481, 81, {"N=", static_cast<std::int16_t>(QueueModel::Capacity)});
}

// An arrival walks along the queue row to a free server or to its place in the
// queue; L is the number in system before it.
bool Form1::AnimateArrival(int before) {
  const Letter letter = model_.ChooseLetter();
  surface_.SetFontSize(25);
  const float row = QueueRow_;
  // With a server free the walk ends beside the cells (x 520); otherwise at the
  // newcomer's queue slot, entry L.
  const int lastX = before <= 1 ? 520 : 550 - 30 * (before - 1);
  for (int x = scene::kWalkStartX; x <= lastX; x += scene::kStep) {
    const auto fx = static_cast<float>(x);
    PrintLetterAt(fx, row, letter);
    Box(fx - 30, 30, fx, 60, kBlack);
    if (!WaitUnits(StepWait_)) return false;
  }
  if (before <= 1) {
    const int server = before == 0 ? model_.ChooseServerForFirst() : model_.OtherServer();
    PrintLetterAt(scene::kCellX, static_cast<float>(ServerRow(server)), letter);
    Box(520, 30, 550, 60, kBlack);
  }
  model_.Admit(letter);
  surface_.SetFontSize(10);
  return true;
}

// A completion at server s shows W and E[W], redraws servers and queue without the
// departing customer, walks its letter out along the server's row and counts it.
bool Form1::AnimateCompletion(int server) {
  const Departure departure = model_.BeginCompletion(server);
  Box(320, 100, 700, 117, kBlack);
  PrintAt(321, 102, {"W=", departure.W});
  PrintAt(501, 102, {"E[W]=", model_.MeanW});

  model_.RemoveCustomer();
  surface_.SetFontSize(25);
  Box(550, 0, 580, 30, kBlack);
  Box(550, 60, 580, 90, kBlack);
  Box(40, 30, 550, 60, kBlack);
  const int present = model_.InSystem;
  if (present >= 1) PrintLetterAt(scene::kCellX, static_cast<float>(ServerRow(model_.HeadServer)), model_.CustomerLetter[0]);
  if (present >= 2) PrintLetterAt(scene::kCellX, static_cast<float>(ServerRow(model_.OtherServer())), model_.CustomerLetter[1]);
  for (int i = 2; i < present; ++i)
    PrintLetterAt(static_cast<float>(scene::QueueSlotX(i)), static_cast<float>(QueueRow_), model_.CustomerLetter[i]);

  const auto row = static_cast<float>(ServerRow(server));
  for (int x = scene::kExitStartX; x <= scene::kExitEndX; x += scene::kStep) {
    const auto fx = static_cast<float>(x);
    PrintLetterAt(fx, row, departure.DepartingLetter);
    Box(fx - 30, row, fx, row + 30, kBlack);
    if (!WaitUnits(StepWait_)) return false;
  }
  Line(scene::kCellEdgeX, row, scene::kCellEdgeX, row + 30);  // the edge the first step erased
  Box(scene::kExitEndX, row, scene::kExitClearX, row + 30, kBlack);

  surface_.SetFontSize(10);
  model_.CountCompletion(server);
  if (server == 1) {
    Box(590, 31, 700, 45, kBlack);
    PrintAt(591, 31, {"Count1=", model_.Count1});
  } else {
    Box(590, 46, 700, 60, kBlack);
    PrintAt(591, 46, {"Count2=", model_.Count2});
  }
  return true;
}

}  // namespace qs
