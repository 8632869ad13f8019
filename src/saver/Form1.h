// Form1's logic: the saver window's stop handling, pacing, start and end
// sequences, the scene's place and scale on the displays, the episode loop, the
// customer animation, and the repaint of the whole current scene from state. A
// backend owns the real window; it forwards the window's input events to
// Form_Click, Form_KeyDown and Form_MouseMove, asks for a stop with RequestStop,
// tells of new displays with DisplaysChanged, and runs Form_Load once the window
// exists.
//
// The show draws on the surface's frame buffer, which covers the scene's box at
// the display's scale; WaitUnits puts what changed on the screen through the host
// before it sleeps, so a present happens once per wait, and once more after a
// batch of events that made the show repaint. An event's figures and queue go up
// by themselves just before its walk's first step, so that every step of a walk
// presents only the ink it erased and the letter it drew.
//
// Form1.cpp holds the stop handling, pacing, the sequences and the scene's place;
// Show.cpp the episode loop, the static frame, the animation and the repaint.
#pragma once

#include <cstdint>
#include <vector>

#include "queue/QueueModel.h"
#include "queue/Uniform.h"
#include "saver/Clock.h"
#include "saver/Host.h"
#include "saver/Scene.h"
#include "surface/Surface.h"

namespace qs {

// Told at the end of every episode its scheduled and its measured length; the
// timing benchmark and the tests listen, the product does not.
class ShowObserver {
 public:
  virtual ~ShowObserver() = default;
  virtual void EpisodeEnded(std::int64_t scheduledNs, std::int64_t wallNs) = 0;
};

class Form1 {
 public:
  // Real time of one wait unit: one simulated time unit (80000 units) takes one
  // second, one animation step (1000 units) 12.5 ms.
  static constexpr std::int64_t kUnitNs = 12'500;
  // Wait units per simulated time unit, and per animation step.
  static constexpr std::int32_t kTimeWait = 80000;
  static constexpr std::int16_t kStepWait = 1000;
  // A wait that finds the schedule this far behind (the machine slept, the process
  // was stopped) starts the schedule afresh instead of rushing to catch up.
  static constexpr std::int64_t kStallNs = 250'000'000;

  Form1(Host& host, Surface& surface, UniformSource& uniform, Clock& clock);

  // The start sequence, the show until a stop, then the exit path.
  void Form_Load();

  // Input handlers; they run inside Host::WaitEvents.
  void Form_Click();
  void Form_KeyDown();
  void Form_MouseMove(float x, float y);

  // A host's request to end the show (a signal, the window closing or going, the
  // session ending), acted on as input is: at the next wait or episode's end.
  void RequestStop();

  // A host's word that the displays changed in a way that lost pixels: a new
  // size of the screen or the window, a monitor added or removed, a new scale.
  // The scene keeps its place where the new area still holds it (else the place
  // is chosen again as for a new episode), the buffer follows the scale, and the
  // whole current scene is repainted and presented before the wait goes on. The
  // time this takes is not the show's: its schedule goes on from where it stood.
  void DisplaysChanged();

  // Draws the whole current scene afresh into the show's buffer, from state: what
  // the drawing so far shows, with every item of the frame whole.
  void Repaint();
  // The same onto another surface, whose buffer lies over the plane as the show's.
  void PaintScene(Surface& target) const;

  // n wait units of real time, servicing input. False when a stop was requested:
  // the caller leaves the show at once. For n < 1 nothing happens.
  [[nodiscard]] bool WaitUnits(std::int32_t n);

  [[nodiscard]] std::int16_t StopFlag() const { return StopFlag_; }
  [[nodiscard]] std::int16_t LatchX() const { return LatchX_; }
  [[nodiscard]] std::int16_t LatchY() const { return LatchY_; }
  [[nodiscard]] const QueueModel& Model() const { return model_; }
  void SetShowObserver(ShowObserver* observer) { observer_ = observer; }

  // The show loop: episodes until one ends with a stop requested, or a wait sees one.
  void ShowLoop();
  // One episode; false when a wait saw a stop.
  [[nodiscard]] bool RunEpisode();

  // Scene origin of the current episode.
  [[nodiscard]] float OriginX() const { return OriginX_; }
  [[nodiscard]] std::int16_t OriginY() const { return OriginY_; }
  // The episode's fore colour.
  [[nodiscard]] Rgb Fore() const { return fore_; }
  // The display the scene runs on, in device pixels, as the show last read it.
  [[nodiscard]] const Display& SceneArea() const { return area_.display; }

 private:
  // The scene's display as the show uses it: logical pixels at the scene's scale.
  struct Area {
    Display display;  // device pixels
    int dpi = FrameBuffer::kBaseDpi;
    double width = 0;  // logical pixels, device * 96 / dpi
    double height = 0;
  };
  // One step of the graph as drawn: the level held, then the jump; x in scene
  // coordinates, in double precision.
  struct GraphStep {
    double x0;
    float y0;
    double x1;
    float y1;
  };
  // A letter on a lane between two steps of its walk.
  struct Walker {
    bool active = false;
    Letter letter = 0;
    int x = 0;
    int row = 0;
  };
  // What the episode has put on the screen that the model does not keep.
  struct History {
    bool started = false;  // the frame is up
    bool status = false;   // the status line's time and E[L] were printed
    bool wShown = false;   // a completion printed W and E[W]
    double w = 0;          // the W printed last
    bool count1 = false;   // the counters were printed
    bool count2 = false;
    std::vector<GraphStep> graph;
    Walker walker;
  };

  // Draws in scene coordinates on a surface: a scene point (x, y) at
  // (OriginX + x, OriginY + y), the origin as the form has it at each drawing, so
  // a pen held across a wait follows the scene when a display change moves it.
  class Pen {
   public:
    Pen(Surface& surface, const Form1& form) : surface_(&surface), form_(&form) {}
    void Line(float x1, float y1, float x2, float y2) { Line(x1, y1, x2, y2, surface_->ForeColour()); }
    void Line(float x1, float y1, float x2, float y2, Rgb colour);
    void Box(float x1, float y1, float x2, float y2, Rgb colour);
    // A line of the graph: its x added to the origin in double precision, so
    // that it is rounded once, to the pixel its exact place rounds to.
    void GraphLine(double x1, float y1, double x2, float y2, Rgb colour);
    // Fills a field's box in black, for the figure printed in it next.
    void Erase(const scene::Field& field);
    // Text is placed by a zero-length line that moves the text position, then printed.
    void Print(float x, float y, std::initializer_list<PrintItem> items);
    void PrintLetter(float x, float y, Letter letter);
    Surface& Drawing() { return *surface_; }

   private:
    [[nodiscard]] float X(float x) const { return form_->OriginX_ + x; }
    [[nodiscard]] float Y(float y) const { return static_cast<float>(form_->OriginY_) + y; }
    Surface* surface_;
    const Form1* form_;
  };
  Pen ShowPen() { return Pen(surface_, *this); }

  void StartSequence();
  // Puts what the show drew since the last present on the screen, as much of it
  // as lies on the scene's display.
  void PresentChanges();
  // Puts this rectangle of the buffer on the screen, as much of it as lies on the
  // scene's display.
  void PresentOnDisplay(DeviceRect area);
  void ExitPath();
  void Form_Unload();

  // The scene's display and scale now; sizes the buffer when the scale changed.
  void TakeArea();
  // The room the origin is chosen in on the area: its logical size less the
  // scene's place (negative where the area is smaller).
  [[nodiscard]] float RoomX() const;
  [[nodiscard]] double RoomY() const;
  // The episode's origin by the show's rule for the area (two draws).
  void ChooseOrigin();
  // Whether the rule could have chosen the present origin on the area.
  [[nodiscard]] bool AreaHoldsOrigin() const;
  // Lays the buffer over the scene's box at the present origin.
  void PlaceBuffer();
  // The clock less the time the show was held for display changes.
  [[nodiscard]] std::int64_t Now() { return clock_.NowNs() - heldNs_; }

  // The graph's x of a time, in scene coordinates: 30 + t * (700 / Horizon), the
  // factor in single precision, the rest in double.
  [[nodiscard]] double TimeX(double t) const;
  // Rounding to a 16-bit integer: to the nearest, halves to even (held in range).
  static std::int16_t RoundToInt16(double v);

  void DrawStaticFrame(Pen& pen) const;
  // The counters, the parameter and status lines, the graph and the customers as
  // they stand, at their last drawing.
  void DrawFigures(Pen& pen) const;
  void DrawStanding(Pen& pen) const;
  // The figures as the show prints them, each into its field (the show erases it
  // first): the status line's time and E[L]; W and E[W]; a server's counter.
  void PrintStatus(Pen& pen) const;
  void PrintWait(Pen& pen, double w) const;
  void PrintCount(Pen& pen, int server) const;
  // A step of the graph: the level held, then the jump, in cyan.
  static void DrawGraphStep(Pen& pen, const GraphStep& step);
  [[nodiscard]] bool AnimateArrival(int before);
  [[nodiscard]] bool AnimateCompletion(int server);
  // One step of a walk: the letter at x, the box behind it erased, the wait.
  [[nodiscard]] bool WalkStep(Letter letter, int x, int row);

  Host& host_;
  Surface& surface_;
  UniformSource& uniform_;
  Clock& clock_;
  ShowObserver* observer_ = nullptr;
  QueueModel model_;

  std::int16_t StopFlag_ = 0;
  std::int16_t LatchX_ = 0;
  std::int16_t LatchY_ = 0;
  bool savedScreenSave_ = false;
  std::int64_t schedule_ = 0;      // the absolute moment the last wait runs to
  std::int64_t episodeUnits_ = 0;  // wait units asked for in this episode
  std::int64_t heldNs_ = 0;        // clock time spent on display changes
  bool changed_ = false;           // a display change was repainted in this batch

  Area area_;
  History history_;

  // Per episode.
  Rgb fore_ = kBlack;
  std::int16_t Horizon_ = QueueModel::kHorizon;
  std::int32_t TimeWait_ = kTimeWait;
  std::int16_t StepWait_ = kStepWait;
  std::int16_t QueueRow_ = scene::kQueueRow;
  float OriginX_ = 0;
  std::int16_t OriginY_ = 0;
};

}  // namespace qs
