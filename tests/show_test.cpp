// The show: the static frame, the episode loop and the customer animation, driven
// by scripted draws on a virtual clock and checked on the recording surface.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fakes.h"
#include "saver/Form1.h"
#include "saver/Scene.h"
#include "surface/TextForm.h"

namespace qs {
namespace {

using testing::FakeHost;
using testing::RecordingSurface;
using testing::ScriptedUniform;
using testing::SurfaceCall;

constexpr Rgb kFore = RGB(255, 200, 100);  // the colour of draws U1 = U2 = 0

// A uniform that gives -ln(U) / rate = t.
[[maybe_unused]] float DrawFor(double t, double rate) { return static_cast<float>(std::exp(-t * rate)); }
// The rate 0.01 + 9.99 U of a draw.
[[maybe_unused]] double RateOf(float u) { return 0.01 + 9.99 * static_cast<double>(u); }
// The draw for letter k of the alphabet.
[[maybe_unused]] float LetterDraw(int k) { return (static_cast<float>(k) + 0.5f) / 26.0f; }

struct Show {
  explicit Show(std::vector<float> draws) : uniform(std::move(draws)) {
    host.surface = &surface;
    form.SetShowObserver(&host);
  }
  // Runs the saver; a key press comes in the first dispatch of events for which
  // stopWhen(n) holds, n counting dispatches from 1.
  void RunUntil(std::function<bool(int)> stopWhen) {
    host.onDispatch = [this, stopWhen](int n) {
      if (!stopWhen(n)) return false;
      form.Form_KeyDown();
      return true;
    };
    form.Form_Load();
  }
  void RunUntilStopInDispatch(int n) {
    RunUntil([n](int k) { return k == n; });
  }
  // Descriptions of surface calls [first, last), in scene coordinates.
  [[nodiscard]] std::vector<std::string> Described(std::size_t first, std::size_t last) const {
    std::vector<std::string> out;
    const int ox = Surface::ToPixel(form.OriginX());
    const int oy = form.OriginY();
    for (std::size_t i = first; i < last && i < surface.Calls().size(); ++i) {
      SurfaceCall call = surface.Calls()[i];
      if (call.kind == SurfaceCall::Kind::Line || call.kind == SurfaceCall::Kind::Box ||
          call.kind == SurfaceCall::Kind::Text) {
        call.a = {call.a.x - ox, call.a.y - oy};
        call.b = {call.b.x - ox, call.b.y - oy};
      }
      out.push_back(Describe(call));
    }
    return out;
  }
  // The calls made between the (n-1)-th and the n-th wait (n counted from 1).
  [[nodiscard]] std::vector<std::string> BeforeWait(int n) const {
    const std::size_t first = n >= 2 ? host.waitMarks.at(static_cast<std::size_t>(n - 2)) : 0;
    return Described(first, host.waitMarks.at(static_cast<std::size_t>(n - 1)));
  }
  [[nodiscard]] std::vector<std::string> AfterWait(int n) const {
    return Described(host.waitMarks.at(static_cast<std::size_t>(n - 1)), surface.Calls().size());
  }

  FakeHost host;
  RecordingSurface surface{1920, 1080};
  ScriptedUniform uniform;
  Form1 form{host, surface.Drawing(), uniform, host};
};

std::string Fore(const std::string& what) { return what + " rgb(255,200,100)"; }
std::string Black(const std::string& what) { return what + " rgb(0,0,0)"; }
std::string Cyan(const std::string& what) { return what + " rgb(0,255,255)"; }
std::string Text(int x, int y, const std::string& text, int points) {
  return Fore("Text (" + std::to_string(x) + ',' + std::to_string(y) + ") \"" + text + "\" " + std::to_string(points) +
              "pt");
}
std::string Box(int x1, int y1, int x2, int y2) {
  return Black("Box (" + std::to_string(x1) + ',' + std::to_string(y1) + ")-(" + std::to_string(x2) + ',' +
               std::to_string(y2) + ')');
}
std::string GraphLine(int x1, int y1, int x2, int y2) {
  return Cyan("Line (" + std::to_string(x1) + ',' + std::to_string(y1) + ")-(" + std::to_string(x2) + ',' +
              std::to_string(y2) + ')');
}
int SceneTimeX(double t) { return Surface::ToPixel(static_cast<float>(30.0 + t * 50.0)); }

TEST(StaticFrame, DrawsTheTwentyItemsInOrderAtTheEpisodesOrigin) {
  // Colour from U1 = U2 = 0; rates from 0.5, 0.25, 0.75; origin from 0.5, 0.25 on a
  // 1920 x 1080 screen: (610, 190). Then the first event's three clocks, and a stop
  // in its wait.
  Show show({0, 0, 0.5f, 0.25f, 0.75f, 0.5f, 0.25f, 0.5f, 0.5f, 0.5f});
  show.RunUntilStopInDispatch(1);
  EXPECT_EQ(show.form.OriginX(), 610.0f);
  EXPECT_EQ(show.form.OriginY(), 190);
  const std::vector<std::string> golden = {
      "Show",
      "Line (30,291)-(700,291) rgb(255,200,100)",
      "Line (30,121)-(700,121) rgb(255,200,100)",
      "Line (30,292)-(30,298) rgb(255,200,100)",
      "Line (130,292)-(130,298) rgb(255,200,100)",
      "Line (230,292)-(230,298) rgb(255,200,100)",
      "Line (330,292)-(330,298) rgb(255,200,100)",
      "Line (430,292)-(430,298) rgb(255,200,100)",
      "Line (530,292)-(530,298) rgb(255,200,100)",
      "Line (630,292)-(630,298) rgb(255,200,100)",
      "Text (123,300) \"2\" 10pt rgb(255,200,100)",
      "Text (223,300) \"4\" 10pt rgb(255,200,100)",
      "Text (323,300) \"6\" 10pt rgb(255,200,100)",
      "Text (423,300) \"8\" 10pt rgb(255,200,100)",
      "Text (523,300) \"10\" 10pt rgb(255,200,100)",
      "Text (20,298) \"time=0\" 10pt rgb(255,200,100)",
      "Text (620,298) \"time=12\" 10pt rgb(255,200,100)",
      "Line (29,290)-(29,120) rgb(255,200,100)",
      "Line (29,290)-(22,290) rgb(255,200,100)",
      "Line (29,280)-(22,280) rgb(255,200,100)",
      "Line (29,270)-(22,270) rgb(255,200,100)",
      "Line (29,260)-(22,260) rgb(255,200,100)",
      "Line (29,250)-(22,250) rgb(255,200,100)",
      "Line (29,240)-(22,240) rgb(255,200,100)",
      "Line (29,230)-(22,230) rgb(255,200,100)",
      "Line (29,220)-(22,220) rgb(255,200,100)",
      "Line (29,210)-(22,210) rgb(255,200,100)",
      "Line (29,200)-(22,200) rgb(255,200,100)",
      "Line (29,190)-(22,190) rgb(255,200,100)",
      "Line (29,180)-(22,180) rgb(255,200,100)",
      "Line (29,170)-(22,170) rgb(255,200,100)",
      "Line (29,160)-(22,160) rgb(255,200,100)",
      "Line (29,150)-(22,150) rgb(255,200,100)",
      "Line (29,140)-(22,140) rgb(255,200,100)",
      "Line (29,130)-(22,130) rgb(255,200,100)",
      "Line (29,120)-(22,120) rgb(255,200,100)",
      "Text (10,284) \"0\" 10pt rgb(255,200,100)",
      "Text (5,184) \"10\" 10pt rgb(255,200,100)",
      "Line (30,191)-(700,191) rgb(255,200,100)",
      "Text (560,30) \"*\" 10pt rgb(255,200,100)",
      "Text (560,50) \"*\" 10pt rgb(255,200,100)",
      "Line (582,0)-(582,30) rgb(255,200,100)",
      "Line (582,60)-(582,90) rgb(255,200,100)",
      "Text (490,15) \"4\" 10pt rgb(255,200,100)",
      "Text (460,15) \"5\" 10pt rgb(255,200,100)",
      "Text (430,15) \"6\" 10pt rgb(255,200,100)",
      "Text (400,15) \"7\" 10pt rgb(255,200,100)",
      "Text (370,15) \"8\" 10pt rgb(255,200,100)",
      "Text (340,15) \"9\" 10pt rgb(255,200,100)",
      "Text (310,15) \"10\" 10pt rgb(255,200,100)",
      "Text (280,15) \"11\" 10pt rgb(255,200,100)",
      "Text (250,15) \"12\" 10pt rgb(255,200,100)",
      "Text (220,15) \"13\" 10pt rgb(255,200,100)",
      "Text (190,15) \"14\" 10pt rgb(255,200,100)",
      "Text (160,15) \"15\" 10pt rgb(255,200,100)",
      "Text (130,15) \"16\" 10pt rgb(255,200,100)",
      "Text (100,15) \"17\" 10pt rgb(255,200,100)",
      "Text (1,81) \"λ=5.005\" 10pt rgb(255,200,100)",
      "Text (161,81) \"μ1=2.5075\" 10pt rgb(255,200,100)",
      "Text (321,81) \"μ2=7.5025\" 10pt rgb(255,200,100)",
      "Text (481,81) \"N=17\" 10pt rgb(255,200,100)",
  };
  EXPECT_EQ(show.BeforeWait(1), golden);
  EXPECT_EQ(show.uniform.Used(), 10u);
}

// Two arrivals: the first into an empty system (server 1 chosen), the second with
// one present, which takes the free server 2.
struct TwoArrivals : ::testing::Test {
  static constexpr float kLambdaDraw = 0.5f, kMu1Draw = 0.25f, kMu2Draw = 0.75f;
  TwoArrivals()
      : show({0, 0, kLambdaDraw, kMu1Draw, kMu2Draw, 0, 0,
              // first event: the three clocks, the letter C, server 1
              DrawFor(0.5, RateOf(kLambdaDraw)), 0.5f, 0.5f, LetterDraw(2), 0.75f,
              // second event: every clock expired; a short arrival, long services; the letter D
              DrawFor(0.1, RateOf(kLambdaDraw)), DrawFor(5, RateOf(kMu1Draw)), DrawFor(5, RateOf(kMu2Draw)),
              LetterDraw(3),
              // third event: the arrival clock again
              0.5f}) {
    // Waits: 1 for the first interval, 18 walk steps, 1 for the second interval,
    // 18 walk steps, then the third interval's wait, where the stop comes.
    show.RunUntilStopInDispatch(39);
  }
  Show show;
};

TEST_F(TwoArrivals, IntoAnEmptySystemWalks18StepsFrom10To520ThenTakesTheChosenServer) {
  for (int step = 0; step < 18; ++step) {
    const int x = 10 + 30 * step;
    std::vector<std::string> expected;
    if (step == 0) {
      const std::vector<std::string> status = show.BeforeWait(2);
      ASSERT_GE(status.size(), 3u);
      expected = {status[0], status[1], status[2]};
      EXPECT_EQ(status[0], Box(0, 100, 320, 117));
    }
    expected.push_back(Text(x, 30, "C", 25));
    expected.push_back(Box(x - 30, 30, x, 60));
    EXPECT_EQ(show.BeforeWait(2 + step), expected) << "step " << step;
  }
  // Placement at server 1's cell, the lane beside it erased, and no wait before the
  // graph step of the event: level 0 for the interval, then the jump to 1.
  const int x1 = SceneTimeX(0.5);
  EXPECT_EQ(show.BeforeWait(20), (std::vector<std::string>{Text(550, 0, "C", 25), Box(520, 30, 550, 60),
                                                           GraphLine(30, 290, x1, 290), GraphLine(x1, 290, x1, 280)}));
}

TEST_F(TwoArrivals, WithOneCustomerPresentTakesTheFreeServer) {
  const std::vector<std::string> walk = show.BeforeWait(21);
  ASSERT_EQ(walk.size(), 5u);
  EXPECT_EQ(walk[3], Text(10, 30, "D", 25));
  EXPECT_EQ(show.BeforeWait(38).front(), Text(520, 30, "D", 25));
  const std::vector<std::string> placed = show.BeforeWait(39);
  ASSERT_EQ(placed.size(), 4u);
  EXPECT_EQ(placed[0], Text(550, 60, "D", 25));
  EXPECT_EQ(placed[1], Box(520, 30, 550, 60));
  EXPECT_EQ(show.form.Model().InSystem, 2);
  EXPECT_EQ(show.form.Model().HeadServer, 1);
  EXPECT_EQ(show.form.Model().Server1Busy, 1);
}

TEST_F(TwoArrivals, EachEventRedrawsTheStatusLine) {
  const std::vector<std::string> status = show.BeforeWait(21);
  const QueueModel& m = show.form.Model();
  ASSERT_GE(status.size(), 3u);
  EXPECT_EQ(status[0], Box(0, 100, 320, 117));
  // After two events SimTime holds both intervals; E[L] is the area over it.
  EXPECT_NEAR(m.SimTime, 0.6, 1e-6);
  EXPECT_EQ(status[1], Text(1, 102, "time=" + TextOf(m.SimTime), 10));
  EXPECT_EQ(status[2], Text(161, 102, "E[L]=" + TextOf(m.MeanL), 10));
  EXPECT_NEAR(m.MeanL, 0.1 / 0.6, 1e-6);
}

// A display change in the middle of a walk whose handling takes 50 ms (the show
// reads the displays and repaints while the clock runs): that time is not the
// show's. The wait it fell in ends when the change is done, 50 ms after the wait
// began and so past its 12.5 ms, and every later step of the walk still waits its
// whole 12.5 ms, rather than the walk catching up in a burst.
TEST(DisplayChange, TheTimeItTakesIsNotTheShows) {
  Show run({0, 0, 0.5f, 0.25f, 0.75f, 0, 0, DrawFor(0.5, RateOf(0.5f)), 0.5f, 0.5f, LetterDraw(2), 0.75f, 0.5f, 0.5f,
            0.5f, 0.5f});
  constexpr int kChangeAt = 6;  // the fifth step of the walk into the empty system
  constexpr std::int64_t kCost = 50'000'000, kStep = 1000 * Form1::kUnitNs;
  std::vector<std::int64_t> ahead;  // how long each wait after the change's is left to wait
  std::int64_t changeBegan = 0, changeEnded = 0;
  run.RunUntil([&](int n) {
    if (n == kChangeAt) {
      changeBegan = run.host.now;
      run.host.displaysCostNs = kCost;
      run.form.DisplaysChanged();
      run.host.displaysCostNs = 0;
    } else if (n > kChangeAt && n <= 19) {
      if (n == kChangeAt + 1) changeEnded = run.host.now;
      ahead.push_back(run.host.deadlines.back() - run.host.now);
    }
    return n == 20;
  });
  EXPECT_EQ(changeEnded, changeBegan + kCost);
  ASSERT_EQ(ahead.size(), 13u);  // the walk's steps 6 to 18
  for (std::size_t i = 0; i < ahead.size(); ++i) EXPECT_EQ(ahead[i], kStep) << "step " << i + 6 << " of the walk";
}

// Seventeen arrivals with services that never end: the last, with 16 present,
// walks to the last queue slot.
std::vector<float> FillingDraws(int arrivals) {
  std::vector<float> d = {0, 0, 0.999f, 0, 0, 0, 0};
  const float shortArrival = DrawFor(0.01, RateOf(0.999f));
  d.insert(d.end(), {shortArrival, 1e-6f, 1e-6f, LetterDraw(0), 0.75f});
  for (int k = 2; k <= arrivals; ++k) d.insert(d.end(), {shortArrival, LetterDraw(k == 17 ? 25 : 0)});
  return d;
}

TEST(Arrival, WithSixteenPresentWalksFourStepsToTheLastSlot) {
  std::vector<float> draws = FillingDraws(17);
  draws.push_back(0.5f);  // the next event's arrival clock: the system is full
  Show show(draws);
  const std::size_t all = draws.size();
  show.RunUntil([&show, all](int) { return show.uniform.Used() == all; });
  std::vector<int> xs;
  for (const SurfaceCall& c : show.surface.Calls())
    if (c.kind == SurfaceCall::Kind::Text && c.text == "Z") {
      EXPECT_EQ(c.a.y, 30);
      EXPECT_EQ(c.points, 25);
      xs.push_back(c.a.x);
    }
  EXPECT_EQ(xs, (std::vector<int>{10, 40, 70, 100}));
  EXPECT_EQ(show.form.Model().InSystem, 17);
}

// One arrival at server 1, then its completion; the stop comes in the third
// event's wait, before anything else is drawn.
struct OneCompletion : ::testing::Test {
  static std::vector<float> Draws() {
    const double lambda = RateOf(0), mu1 = RateOf(0.999f);
    return {0, 0, 0, 0.999f, 0, 0, 0,
            // first event: arrival after 0.1; server 1 ends before the next event; letter H at server 1
            DrawFor(0.1, lambda), 0.5f, 0.5f, LetterDraw(7), 0.75f,
            // second event: a far arrival, and server 1's completion after 0.2
            0.5f, DrawFor(0.2, mu1),
            // third event: server 1's clock again
            0.5f};
  }
  void Run(int stopAt) {
    show.host.onEpisodeEnd = nullptr;
    show.RunUntil([this, stopAt](int n) {
      if (n == 25) CheckScreenBeforeTheThirdEvent();
      return n == stopAt;
    });
  }
  void CheckScreenBeforeTheThirdEvent() {
    const RecordingSurface& s = show.surface;
    // The exit lane is blank again, the cell edge back, the counter written.
    EXPECT_EQ(s.CountInBox({583, 0}, {730, 30}, kBlack), 148 * 31);
    EXPECT_EQ(s.CountInBox({582, 0}, {582, 30}, kFore), 31);
    EXPECT_EQ(s.CountInBox({550, 0}, {580, 29}, kBlack), 31 * 30);  // both server cells empty
    EXPECT_EQ(s.CountInBox({550, 60}, {580, 90}, kBlack), 31 * 31);
    EXPECT_GT(s.CountInBox({591, 31}, {700, 45}, kFore), 0);
    screenChecked = true;
  }
  Show show{Draws()};
  bool screenChecked = false;
};

TEST_F(OneCompletion, ShowsWRedrawsWalksOffAndCounts) {
  Run(25);
  ASSERT_TRUE(screenChecked);
  const QueueModel& m = show.form.Model();
  EXPECT_EQ(m.Count1, 1);
  EXPECT_EQ(m.Count2, 0);
  EXPECT_NEAR(m.MeanW, 0.2, 1e-6);
  std::vector<std::string> first = show.BeforeWait(21);
  ASSERT_EQ(first.size(), 11u);
  first.erase(first.begin(), first.begin() + 3);  // the status line
  EXPECT_EQ(first, (std::vector<std::string>{Box(320, 100, 700, 117), Text(321, 102, "W=" + TextOf(m.MeanW), 10),
                                             Text(501, 102, "E[W]=" + TextOf(m.MeanW), 10), Box(550, 0, 580, 30),
                                             Box(550, 60, 580, 90), Box(40, 30, 550, 60), Text(610, 0, "H", 25),
                                             Box(580, 0, 610, 30)}));
  for (int step = 1; step < 4; ++step) {
    const int x = 610 + 30 * step;
    EXPECT_EQ(show.BeforeWait(21 + step), (std::vector<std::string>{Text(x, 0, "H", 25), Box(x - 30, 0, x, 30)}));
  }
  const int x0 = SceneTimeX(0.1), x1 = SceneTimeX(m.SimTime);
  EXPECT_EQ(show.BeforeWait(25), (std::vector<std::string>{Fore("Line (582,0)-(582,30)"), Box(700, 0, 730, 30),
                                                           Box(590, 31, 700, 45), Text(591, 31, "Count1=1", 10),
                                                           GraphLine(x0, 280, x1, 280), GraphLine(x1, 280, x1, 290)}));
}

TEST_F(OneCompletion, AStopInAnyWaitLeavesAtOnceThroughTheExitPath) {
  // Every wait of the two events, one run each.
  for (int stopAt = 1; stopAt <= 25; ++stopAt) {
    Show run(Draws());
    run.RunUntilStopInDispatch(stopAt);
    EXPECT_EQ(run.AfterWait(stopAt), (std::vector<std::string>{"Clear", "Hide"})) << "stop in wait " << stopAt;
    EXPECT_EQ(run.host.dispatches, stopAt);
    ASSERT_GE(run.host.log.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(run.host.log.end() - 3, run.host.log.end()),
              (std::vector<std::string>{"SetScreenSaveActive(1)", "ShowCursor(1)", "EndProgram"}));
  }
}

// Five arrivals (J, Q at the servers, W, M, T waiting), then a completion at
// server 1 with L = 5 and one at server 2 with L = 4, with different W: after each
// the screen shows who stands where, the status line the departing customer's own
// W, and the counter on its own row.
struct TwoCompletions : ::testing::Test {
  static constexpr float kRateDraw = 0.5f;  // every rate 5.005
  static std::vector<float> Draws() {
    const double r = RateOf(kRateDraw);
    std::vector<float> d = {0, 0, kRateDraw, kRateDraw, kRateDraw, 0, 0};
    // First event: arrivals every 0.1; server 1's clock ends at 2.0, server 2's at
    // 3.0; J takes server 1.
    d.insert(d.end(), {DrawFor(0.1, r), DrawFor(2.0, r), DrawFor(3.0, r), LetterDraw(9), 0.75f});
    for (int k : {16, 22, 12, 19}) d.insert(d.end(), {DrawFor(0.1, r), LetterDraw(k)});  // Q W M T
    d.push_back(DrawFor(5.0, r));   // the next arrival far off: server 1 ends at 2.0
    d.push_back(DrawFor(10.0, r));  // server 1's new clock: server 2 ends at 3.0
    d.push_back(DrawFor(10.0, r));  // server 2's new clock; the stop comes in this wait
    return d;
  }
  TwoCompletions() {
    const std::size_t all = Draws().size(), afterFirst = all - 1;
    show.RunUntil([this, all, afterFirst](int) {
      // The wait of the event after the first completion shows its screen.
      if (show.uniform.Used() == afterFirst && first.empty()) Snapshot(first);
      if (show.uniform.Used() != all) return false;
      Snapshot(second);
      return true;
    });
  }
  struct Screen {
    std::string cells;  // server 1, server 2, queue slots at x 520, 490, 460
    std::string w, meanW, count1, count2;
    bool count1Row = false, count2Row = false;
    [[nodiscard]] bool empty() const { return cells.empty(); }
  };
  void Snapshot(Screen& screen) {
    const RecordingSurface& s = show.surface;
    const int ox = Surface::ToPixel(show.form.OriginX()), oy = show.form.OriginY();
    const auto letter = [&](int x, int y) {
      const char c = s.LetterAt({ox + x, oy + y});
      return c == 0 ? '-' : c;
    };
    screen.cells = {letter(550, 0), letter(550, 60), ' ', letter(520, 30), letter(490, 30), letter(460, 30)};
    for (const SurfaceCall& c : s.Calls()) {
      if (c.kind != SurfaceCall::Kind::Text) continue;
      const Pixel at{c.a.x - ox, c.a.y - oy};
      if (at == Pixel{321, 102}) screen.w = c.text;
      if (at == Pixel{501, 102}) screen.meanW = c.text;
      if (at == Pixel{591, 31}) screen.count1 = c.text;
      if (at == Pixel{591, 46}) screen.count2 = c.text;
    }
    screen.count1Row = s.CountInBox({ox + 590, oy + 31}, {ox + 700, oy + 45}, kFore) > 0;
    screen.count2Row = s.CountInBox({ox + 590, oy + 46}, {ox + 700, oy + 60}, kFore) > 0;
    // The walk lane left of the queue and the exit lanes are blank.
    EXPECT_EQ(s.CountInBox({ox + 40, oy + 30}, {ox + 459, oy + 60}, kBlack), 420 * 31);
    EXPECT_EQ(s.CountInBox({ox + 583, oy + 0}, {ox + 730, oy + 30}, kBlack), 148 * 31);
    EXPECT_EQ(s.CountInBox({ox + 583, oy + 60}, {ox + 730, oy + 90}, kBlack), 148 * 31);
  }
  static double ValueOf(const std::string& text, std::size_t prefix) { return std::stod(text.substr(prefix)); }

  Show show{Draws()};
  Screen first, second;
};

TEST_F(TwoCompletions, AtServer1TheQueueHeadTakesTheFreedServerAndEveryoneMovesUpOneSlot) {
  ASSERT_FALSE(first.empty());
  // J left server 1; Q stays at server 2, W enters server 1, M and T move up.
  EXPECT_EQ(first.cells, "WQ MT-");
  EXPECT_NEAR(ValueOf(first.w, 2), 1.9, 1e-4);  // J came at 0.1 and left at 2.0
  EXPECT_NEAR(ValueOf(first.meanW, 5), 1.9, 1e-4);
  EXPECT_EQ(first.count1, "Count1=1");
  EXPECT_TRUE(first.count1Row);
  EXPECT_FALSE(first.count2Row);
  EXPECT_EQ(first.count2, "");
}

TEST_F(TwoCompletions, AtServer2TheDepartingCustomersOwnWaitIsShown) {
  // Q left server 2; W stays at server 1, M enters server 2, T moves up.
  EXPECT_EQ(second.cells, "WM T--");
  EXPECT_NEAR(ValueOf(second.w, 2), 2.8, 1e-4);  // Q came at 0.2 and left at 3.0
  EXPECT_NEAR(ValueOf(second.meanW, 5), (1.9 + 2.8) / 2, 1e-4);
  EXPECT_EQ(second.count1, "Count1=1");
  EXPECT_EQ(second.count2, "Count2=1");
  EXPECT_TRUE(second.count1Row);
  EXPECT_TRUE(second.count2Row);
  EXPECT_EQ(show.form.Model().InSystem, 3);
}

// A full episode: seventeen arrivals, then a completion whose interval carries the
// time past the horizon with sixteen customers still present; then the second
// episode at a new origin and colour.
struct TwoEpisodes : ::testing::Test {
  TwoEpisodes() {
    std::vector<float> draws = FillingDraws(17);
    draws.push_back(0.5f);  // the full system's event: a completion after about 1381 units
    firstEpisodeDraws = draws.size();
    draws.insert(draws.end(), {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f});
    show = std::make_unique<Show>(draws);
  }
  std::size_t firstEpisodeDraws = 0;
  std::unique_ptr<Show> show;
};

TEST_F(TwoEpisodes, EpisodeEndsOnTheTimeTestAndTheNextStartsElsewhere) {
  Show& s = *show;
  int presentAtEnd = -1;
  double timeAtEnd = 0;
  std::size_t clearAt = 0;
  s.host.onEpisodeEnd = [&](std::size_t) {
    presentAtEnd = s.form.Model().InSystem;
    timeAtEnd = s.form.Model().SimTime;
    clearAt = s.surface.Calls().size();
  };
  const std::size_t all = firstEpisodeDraws + 10;
  s.RunUntil([&s, all](int) { return s.uniform.Used() == all; });
  EXPECT_EQ(presentAtEnd, 16);
  EXPECT_GT(timeAtEnd, 14.0);
  ASSERT_EQ(s.host.episodes.size(), 1u);
  EXPECT_EQ(s.host.episodes[0].wallNs, s.host.episodes[0].scheduledNs);
  ASSERT_GT(clearAt, 0u);
  EXPECT_EQ(s.surface.Calls()[clearAt - 1].kind, SurfaceCall::Kind::Clear);
  // The second episode's frame: colour (255, 227, 150) at (610, 380).
  const SurfaceCall& axis = s.surface.Calls().at(clearAt);
  EXPECT_EQ(Describe(axis), "Line (640,671)-(1310,671) rgb(255,227,150)");
  EXPECT_EQ(s.form.OriginX(), 610.0f);
  EXPECT_EQ(s.form.OriginY(), 380);
}

TEST_F(TwoEpisodes, AStopSeenAtTheEndOfAnEpisodeTakesTheExitPath) {
  Show& s = *show;
  s.host.onEpisodeEnd = [&s](std::size_t) { s.form.Form_Click(); };
  s.form.Form_Load();
  EXPECT_EQ(s.host.episodes.size(), 1u);
  EXPECT_EQ(s.uniform.Used(), firstEpisodeDraws);  // nothing of a second episode was drawn
  const auto& calls = s.surface.Calls();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[calls.size() - 3].kind, SurfaceCall::Kind::Clear);  // the episode's own clear
  EXPECT_EQ(calls[calls.size() - 2].kind, SurfaceCall::Kind::Clear);  // the exit path
  EXPECT_EQ(calls.back().kind, SurfaceCall::Kind::Hide);
  EXPECT_EQ(s.host.log.back(), "EndProgram");
}

// The origin's rule on areas the scene's place does not fit: a display is drawn
// at its own scale, so one under 700 x 320 logical pixels gets a negative
// origin, U6 (U7) times the shortfall, and the scene's left (top) part falls off
// it. The draws 0.5 and 0.5 give half the shortfall: 640 x 300 logical pixels
// give (-30, -10), 683 x 384 give (-8.5, 32), 682 2/3 x 400 give (-8 2/3, 40).
// A window (a daemon's, or the saver's own) has the scene fit whole instead, its
// whole box (731 x 320) wherever it is placed: 640 x 300 device pixels at 84 dpi,
// the largest whole scale with 731 * dpi / 96 <= 640, are 731 3/7 x 342 6/7
// logical pixels, which leave the origin 3/7 x 22 6/7 pixels of room: (3/14, 11)
// for the draws 0.5, (0.999 * 3/7, 23) for 0.999; 480 x 300 at 63 dpi are
// 731 3/7 x 457 1/7. The area's logical size is a fraction at such scales, so a
// logical pixel only partly on it gives no room: on 1280 x 800 at 144 dpi
// (853 1/3 logical pixels) the origin stays below 153 1/3, and the scene's x 700
// starts at most at the display's right edge, as at 96 dpi.
TEST(Origin, SmallDisplaysGiveANegativeOriginAndWindowsFitTheScene) {
  struct Case {
    int width, height, dpi;
    bool window;
    float place;  // the draws U6 and U7
    int sceneDpi;
    float originX;
    int originY;
  };
  const std::vector<Case> cases = {
      {640, 300, 96, false, 0.5f, 96, -30.0f, -10},
      {1280, 600, 192, false, 0.5f, 192, -30.0f, -10},
      {1366, 768, 192, false, 0.5f, 192, -8.5f, 32},
      {1024, 600, 144, false, 0.5f, 144, -26.0f / 3, 40},
      {1280, 800, 144, false, 0.9999f, 144, 0.9999f * 460 / 3, 213},
      {1920, 1080, 96, false, 0.9999f, 96, 0.9999f * 1220, 760},
      {640, 300, 96, true, 0.5f, 84, 1.5f / 7, 11},
      {640, 300, 96, true, 0.999f, 84, 0.999f * 3 / 7, 23},
      {480, 300, 96, true, 0.999f, 63, 0.999f * 3 / 7, 137},
      {1920, 1080, 96, true, 0.5f, 96, 594.5f, 380},
      // A desktop scale beyond any display's is held at 768 dpi: 240 x 135 logical pixels.
      {1920, 1080, 5000, false, 0.5f, 768, -230.0f, -92},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " at " << c.dpi
                                      << (c.window ? ", a window" : ", a display") << ", draws " << c.place);
    FakeHost host({c.width, c.height});
    host.dpi = c.dpi;
    host.window = c.window;
    RecordingSurface surface(c.width, c.height);
    host.surface = &surface;
    ScriptedUniform uniform({0, 0, 0.5f, 0.5f, 0.5f, c.place, c.place, 0.5f, 0.5f, 0.5f});
    Form1 form(host, surface.Drawing(), uniform, host);
    host.InputInFirstDispatch([&form] { form.Form_KeyDown(); });
    form.Form_Load();
    EXPECT_EQ(surface.Buffer().Dpi(), c.sceneDpi);
    // The buffer holds no more than the display: the scene's part on it.
    EXPECT_LE(surface.Buffer().DeviceWidth(), c.width);
    EXPECT_LE(surface.Buffer().DeviceHeight(), c.height);
    EXPECT_FLOAT_EQ(form.OriginX(), c.originX);
    EXPECT_EQ(form.OriginY(), c.originY);
    const double logicalWidth = c.width * 96.0 / c.sceneDpi;
    if (c.window) {
      // The scene's whole box lies on the window.
      EXPECT_LE(form.OriginX() + static_cast<float>(scene::kBoxWidth), logicalWidth);
    } else if (logicalWidth >= scene::kLayoutWidth) {
      // The scene's x 700 starts at the display's right edge at the furthest.
      const int x700 = (Surface::ToPixel(form.OriginX()) + scene::kGraphRight) * c.sceneDpi / 96;
      EXPECT_LE(x700, c.width);
    }
    // Nothing is put on the screen beyond the display's edges.
    ASSERT_FALSE(host.presents.empty());
    for (const FakeHost::Presented& p : host.presents) {
      EXPECT_GE(p.area.Left + p.left, 0);
      EXPECT_GE(p.area.Top + p.top, 0);
      EXPECT_LE(p.area.Right + p.left, c.width);
      EXPECT_LE(p.area.Bottom + p.top, c.height);
    }
  }
}

// The scale rule in a window: the desktop's scale where the scene's box fits,
// else the largest whole dpi at which 731 x 320 logical pixels fit the device
// pixels.
TEST(SceneScale, InAWindowIsTheDesktopsUnlessTheSceneWouldNotFit) {
  struct Case {
    int width, height, dpi, scene;
  };
  const std::vector<Case> cases = {
      {1920, 1080, 96, 96},
      {1920, 1080, 144, 144},
      {3840, 2160, 192, 192},
      {731, 320, 96, 96},
      {730, 320, 96, 95},
      {640, 480, 96, 84},
      {800, 600, 144, 105},
      {1280, 200, 96, 60},
      {480, 300, 96, 63},
      {480, 300, 192, 63},
      {1462, 640, 192, 192},
      {1461, 640, 192, 191},
      {1, 1, 96, 1},
      {0, 0, 96, 1},
      // Never beyond eight times the base, nor below 1.
      {1920, 1080, 5000, 252},
      {60000, 30000, 5000, 768},
      {60000, 30000, 769, 768},
      {1920, 1080, -5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " at " << c.dpi);
    EXPECT_EQ(scene::SceneDpi(c.width, c.height, c.dpi), c.scene);
  }
}

// The frame buffer: the scene's box and a column, ceil(732 x dpi / 96) by
// ceil(320 x dpi / 96) device pixels, cut to the area's size, so that its memory
// is bounded by the display whatever the scale.
TEST(SceneScale, TheBufferIsTheScenesBoxButNeverLargerThanTheArea) {
  struct Case {
    int width, height, dpi, bufferWidth, bufferHeight;
  };
  const std::vector<Case> cases = {
      {1920, 1080, 96, 732, 320},    {1920, 1080, 144, 1098, 480},  {1920, 1080, 192, 1464, 640},
      {1920, 1080, 768, 1920, 1080}, {3840, 2160, 768, 3840, 2160}, {640, 300, 96, 640, 300},
      {700, 1000, 96, 700, 320},     {480, 300, 63, 480, 210},      {0, 0, 96, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " at " << c.dpi);
    const scene::BufferSize size = scene::BufferOn(Display{0, 0, c.width, c.height, c.dpi, true}, c.dpi);
    EXPECT_EQ(size.Width, c.bufferWidth);
    EXPECT_EQ(size.Height, c.bufferHeight);
  }
}

// One rule for the scene's display: the first marked primary, else the first.
TEST(SceneScale, TheSceneRunsOnThePrimaryDisplay) {
  const Display a{0, 0, 800, 600, 96, false}, b{800, 0, 1920, 1080, 96, true}, c{0, 600, 1024, 768, 96, true};
  EXPECT_EQ(scene::PrimaryIndex({a, b, c}), 1);
  EXPECT_EQ(scene::PrimaryIndex({a, a}), 0);
  EXPECT_EQ(scene::PrimaryIndex({}), -1);
}

}  // namespace
}  // namespace qs
