// Form1's show: the episode loop, the static frame, the customer animation and
// the repaint of the whole current scene from state.
//
// Every episode picks a warm fore colour, three rates and a place on the screen,
// draws the frame, then simulates 14 time units event by event. Between choosing
// an event and applying it the show waits the simulated interval in real time;
// then it updates the status line, animates the customer and draws one step of the
// graph. Any wait may see a stop, and the show then leaves at once.
//
// Whatever the drawing puts up that the model does not keep (the graph so far, the
// figures printed last, a letter between two steps of its walk) is kept in the
// episode's history, so that the scene can be drawn whole at any wait.
#include <cmath>
#include <limits>

#include "saver/Form1.h"
#include "saver/Scene.h"

namespace qs {

using namespace scene;

namespace {

// Int of the show: the floor, as a 32-bit wait count (held within range).
std::int32_t WaitCount(double units) {
  const double f = std::floor(units);
  if (!(f > 0)) return 0;
  if (f >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(f);
}

constexpr float F(int v) { return static_cast<float>(v); }

// The episode's warm fore colour: red full, green from 200 and blue from 100, each
// raised by a draw times its span (Int, so green stays below 255, blue below 200).
constexpr int kGreenFloor = 200, kGreenSpan = 55;
constexpr int kBlueFloor = 100, kBlueSpan = 100;
// Every rate lies in [0.01, 10): the least, raised by a draw times the span.
constexpr double kRateFloor = 0.01, kRateSpan = 9.99;

}  // namespace

void Form1::Pen::Line(float x1, float y1, float x2, float y2, Rgb colour) {
  surface_->DrawLine(X(x1), Y(y1), X(x2), Y(y2), colour);
}

void Form1::Pen::GraphLine(double x1, float y1, double x2, float y2, Rgb colour) {
  const auto x = [this](double v) { return static_cast<double>(form_->OriginX_) + v; };
  surface_->DrawLine(x(x1), Y(y1), x(x2), Y(y2), colour);
}

void Form1::Pen::Box(float x1, float y1, float x2, float y2, Rgb colour) {
  surface_->FillBox(X(x1), Y(y1), X(x2), Y(y2), colour);
}

void Form1::Pen::Erase(const Field& field) {
  Box(F(field.Left), F(field.Top), F(field.Right), F(field.Bottom), kBlack);
}

void Form1::Pen::Print(float x, float y, std::initializer_list<PrintItem> items) {
  Line(x, y, x, y);
  surface_->PrintItems(items);
}

void Form1::Pen::PrintLetter(float x, float y, Letter letter) {
  const std::string_view text = letter == 0 ? std::string_view{} : std::string_view{&letter, 1};
  Print(x, y, {text});
}

void Form1::ShowLoop() {
  do {
    if (!RunEpisode()) return;
  } while (StopFlag_ != -1);
}

double Form1::TimeX(double t) const {
  const float perUnit = F(kGraphWidth) / static_cast<float>(Horizon_);
  return kGraphLeft + t * static_cast<double>(perUnit);
}

bool Form1::RunEpisode() {
  const std::int64_t started = Now();
  episodeUnits_ = 0;
  // The last episode's clear, at its place, before the scene moves.
  PresentChanges();

  // Colour, rates and origin, each from its own draw, in this order.
  const double u1 = uniform_.Draw();
  const double u2 = uniform_.Draw();
  fore_ = RGB(255, kGreenFloor + static_cast<int>(std::floor(u1 * kGreenSpan)),
              kBlueFloor + static_cast<int>(std::floor(u2 * kBlueSpan)));
  surface_.SetForeColour(fore_);
  const double lambda = kRateFloor + kRateSpan * static_cast<double>(uniform_.Draw());
  const double mu1 = kRateFloor + kRateSpan * static_cast<double>(uniform_.Draw());
  const double mu2 = kRateFloor + kRateSpan * static_cast<double>(uniform_.Draw());
  TakeArea();
  ChooseOrigin();
  PlaceBuffer();

  QueueRow_ = kQueueRow;
  model_.ResetEpisode(lambda, mu1, mu2);
  StepWait_ = kStepWait;
  TimeWait_ = kTimeWait;
  Horizon_ = QueueModel::kHorizon;
  surface_.SetFontSize(kTextPoints);

  history_ = History{};
  Pen pen = ShowPen();
  DrawStaticFrame(pen);
  history_.started = true;

  while (model_.SimTime < Horizon_) {
    const double x0 = TimeX(model_.SimTime);
    model_.SelectEvent();
    if (!WaitUnits(WaitCount(static_cast<double>(TimeWait_) * model_.Dt))) return false;
    model_.AdvanceStatistics();

    pen.Erase(kTimeField);
    PrintStatus(pen);
    history_.status = true;

    const int before = model_.InSystem;
    const bool arrival = model_.EventKind == QueueModel::Arrival;
    const double x1 = TimeX(model_.SimTime);
    const auto y0 = F(LevelY(before));
    const auto y1 = F(LevelY(arrival ? before + 1 : before - 1));

    if (arrival) {
      if (!AnimateArrival(before)) return false;
    } else if (!AnimateCompletion(model_.EventKind == QueueModel::CompletionAt1 ? 1 : 2)) {
      return false;
    }

    const GraphStep step{x0, y0, x1, y1};
    history_.graph.push_back(step);
    DrawGraphStep(pen, step);
  }
  surface_.ClearSurface();
  history_ = History{};
  if (observer_ != nullptr) observer_->EpisodeEnded(episodeUnits_ * kUnitNs, Now() - started);
  return true;
}

void Form1::DrawStaticFrame(Pen& pen) const {
  const float horizon = Horizon_;
  pen.Line(F(kGraphLeft), F(kTimeAxisY), F(kGraphRight), F(kTimeAxisY));
  pen.Line(F(kGraphLeft), F(kTopLineY), F(kGraphRight), F(kTopLineY));
  for (int j = 0; j < kTickDivisions; ++j) {
    const float x = F(kGraphLeft + kTickSpacing * j);
    pen.Line(x, F(kTickTop), x, F(kTickBottom));
  }
  for (int j = 1; j <= kTickDivisions - 2; ++j)
    pen.Print(F(kGraphLeft + kTickSpacing * j - kTickLabelLeft), F(kTickLabelY),
              {std::floor(F(j) * horizon / F(kTickDivisions))});
  pen.Print(F(kTimeStartLabelX), F(kTimeLabelY), {"time=0"});
  pen.Print(F(kTimeEndLabelX), F(kTimeLabelY), {"time=", std::floor(horizon - horizon / F(kTickDivisions))});
  pen.Line(F(kLevelAxisX), F(LevelY(0)), F(kLevelAxisX), F(LevelY(QueueModel::Capacity)));
  for (int j = 0; j <= QueueModel::Capacity; ++j) {
    const float y = F(LevelY(j));
    pen.Line(F(kLevelAxisX), y, F(kLevelTickX), y);
  }
  pen.Print(F(kZeroLabelX), F(LevelY(0) - kLevelLabelLift), {"0"});
  pen.Print(F(kTenLabelX), F(LevelY(10) - kLevelLabelLift), {"10"});
  pen.Line(F(kGraphLeft), F(kTenLineY), F(kGraphRight), F(kTenLineY));
  pen.Print(F(kStarX), F(kStar1Y), {"*"});
  pen.Print(F(kStarX), F(kStar2Y), {"*"});
  for (int s = 1; s <= 2; ++s) pen.Line(F(kCellEdgeX), F(ServerRow(s)), F(kCellEdgeX), F(ServerRow(s) + kStep));
  for (int j = kFirstNumberedSlot; j <= QueueModel::Capacity; ++j)
    pen.Print(F(SlotNumberX(j)), F(kSlotNumberY), {static_cast<std::int16_t>(j)});
  pen.Print(F(kLambdaX), F(kParameterY), {"λ=", model_.Lambda});
  pen.Print(F(kMu1X), F(kParameterY), {"μ1=", model_.Mu1});
  pen.Print(F(kMu2X), F(kParameterY), {"μ2=", model_.Mu2});
  pen.Print(F(kCapacityX), F(kParameterY), {"N=", static_cast<std::int16_t>(QueueModel::Capacity)});
}

// The customers in their cells and queue slots, as the model has them.
void Form1::DrawStanding(Pen& pen) const {
  const int present = model_.InSystem;
  if (present >= 1) pen.PrintLetter(F(kCellX), F(ServerRow(model_.HeadServer)), model_.CustomerLetter[0]);
  if (present >= 2) pen.PrintLetter(F(kCellX), F(ServerRow(model_.OtherServer())), model_.CustomerLetter[1]);
  for (int i = 2; i < present; ++i)
    pen.PrintLetter(F(QueueSlotX(i)), F(QueueRow_), model_.CustomerLetter[static_cast<std::size_t>(i)]);
}

void Form1::PrintStatus(Pen& pen) const {
  pen.Print(F(kTimeField.X), F(kStatusY), {"time=", model_.SimTime});
  pen.Print(F(kMeanLX), F(kStatusY), {"E[L]=", model_.MeanL});
}

void Form1::PrintWait(Pen& pen, double w) const {
  pen.Print(F(kWField.X), F(kStatusY), {"W=", w});
  pen.Print(F(kMeanWX), F(kStatusY), {"E[W]=", model_.MeanW});
}

void Form1::PrintCount(Pen& pen, int server) const {
  if (server == 1)
    pen.Print(F(kCount1.X), F(kCount1.Y), {"Count1=", model_.Count1});
  else
    pen.Print(F(kCount2.X), F(kCount2.Y), {"Count2=", model_.Count2});
}

void Form1::DrawGraphStep(Pen& pen, const GraphStep& step) {
  pen.GraphLine(step.x0, step.y0, step.x1, step.y0, kCyan);
  pen.GraphLine(step.x1, step.y0, step.x1, step.y1, kCyan);
}

void Form1::DrawFigures(Pen& pen) const {
  Surface& s = pen.Drawing();
  s.SetFontSize(kTextPoints);
  if (history_.status) PrintStatus(pen);
  if (history_.wShown) PrintWait(pen, history_.w);
  if (history_.count1) PrintCount(pen, 1);
  if (history_.count2) PrintCount(pen, 2);
  for (const GraphStep& g : history_.graph) DrawGraphStep(pen, g);
  s.SetFontSize(kLetterPoints);
  DrawStanding(pen);
  if (history_.walker.active) pen.PrintLetter(F(history_.walker.x), F(history_.walker.row), history_.walker.letter);
}

void Form1::PaintScene(Surface& target) const {
  target.ClearSurface();
  if (!history_.started) return;
  target.SetForeColour(fore_);
  target.SetFontSize(kTextPoints);
  Pen pen(target, *this);
  DrawStaticFrame(pen);
  DrawFigures(pen);
}

void Form1::Repaint() {
  // The repaint is no drawing of the show's: its observers do not see it, and the
  // surface is left as the show had it.
  SurfaceObserver* observer = surface_.Observer();
  const int points = surface_.FontSize();
  const double textX = surface_.TextX(), textY = surface_.TextY();
  surface_.SetObserver(nullptr);
  PaintScene(surface_);
  // The screen lost its pixels, or the buffer moved under them: all of it goes up,
  // also where the repaint drew what was there already.
  surface_.Buffer().MarkDirty(surface_.Buffer().Whole());
  surface_.SetFontSize(points);
  surface_.DrawLine(textX, textY, textX, textY);  // a zero-length line only moves the text position
  surface_.SetObserver(observer);
}

bool Form1::WalkStep(Letter letter, int x, int row) {
  Pen pen = ShowPen();
  pen.PrintLetter(F(x), F(row), letter);
  pen.Box(F(x - kStep), F(row), F(x), F(row + kStep), kBlack);
  history_.walker = Walker{true, letter, x, row};
  return WaitUnits(StepWait_);
}

// An arrival walks along the queue row to a free server or to its place in the
// queue; L is the number in system before it.
bool Form1::AnimateArrival(int before) {
  const Letter letter = model_.ChooseLetter();
  surface_.SetFontSize(kLetterPoints);
  PresentChanges();  // the status line, apart from the walk's first step
  for (int x = kWalkStartX; x <= WalkEndX(before); x += kStep)
    if (!WalkStep(letter, x, QueueRow_)) return false;
  history_.walker.active = false;
  if (before <= 1) {
    const int server = before == 0 ? model_.ChooseServerForFirst() : model_.OtherServer();
    Pen pen = ShowPen();
    pen.PrintLetter(F(kCellX), F(ServerRow(server)), letter);
    pen.Box(F(kWalkToCellX), F(QueueRow_), F(kCellX), F(QueueRow_ + kStep), kBlack);
  }
  model_.Admit(letter);
  surface_.SetFontSize(kTextPoints);
  return true;
}

// A completion at server s shows W and E[W], redraws servers and queue without the
// departing customer, walks its letter out along the server's row and counts it.
bool Form1::AnimateCompletion(int server) {
  const Departure departure = model_.BeginCompletion(server);
  Pen pen = ShowPen();
  pen.Erase(kWField);
  PrintWait(pen, departure.W);
  history_.wShown = true;
  history_.w = departure.W;

  model_.RemoveCustomer();
  surface_.SetFontSize(kLetterPoints);
  for (int s = 1; s <= 2; ++s) pen.Box(F(kCellX), F(ServerRow(s)), F(kCellRight), F(ServerRow(s) + kStep), kBlack);
  pen.Box(F(kQueueClearX), F(QueueRow_), F(kCellX), F(QueueRow_ + kStep), kBlack);
  DrawStanding(pen);

  const int row = ServerRow(server);
  PresentChanges();  // W, E[W] and the queue, apart from the walk's first step
  for (int x = kExitStartX; x <= kExitEndX; x += kStep)
    if (!WalkStep(departure.DepartingLetter, x, row)) return false;
  history_.walker.active = false;
  pen.Line(F(kCellEdgeX), F(row), F(kCellEdgeX), F(row + kStep));  // the edge the first step erased
  pen.Box(F(kExitEndX), F(row), F(kExitClearX), F(row + kStep), kBlack);

  surface_.SetFontSize(kTextPoints);
  model_.CountCompletion(server);
  pen.Erase(server == 1 ? kCount1 : kCount2);
  PrintCount(pen, server);
  if (server == 1)
    history_.count1 = true;
  else
    history_.count2 = true;
  return true;
}

}  // namespace qs
