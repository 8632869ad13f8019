// Form1's stop handling: the mouse latch, WaitUnits against its absolute
// schedule, and the start and end sequences around the show.
#include "saver/Form1.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "fakes.h"

namespace qs {
namespace {

using testing::FakeHost;
using testing::RecordingSurface;
using testing::ScriptedUniform;
using testing::SurfaceCall;

// Form1 keeps working on the host, surface and uniform it is handed, so they are declared before
// it, built first and destroyed last. The constructor body runs after all of them exist, which
// means host.surface is still null while Form1 is being constructed.
struct Fixture {
  Fixture() { host.surface = &surface; }
  FakeHost host;
  RecordingSurface surface{1920, 1080};
  EngineUniform uniform{1};
  Form1 form{host, surface.Drawing(), uniform, host};
};

struct Move {
  float x;
  float y;
};

// The moves are reported in order to a fresh form. latchX and latchY are the latch expected after
// the last of them, and stops says whether the flag must be up by then.
struct LatchCase {
  const char* name;
  std::vector<Move> moves;
  std::int16_t latchX;
  std::int16_t latchY;
  bool stops;
};

class LatchTest : public ::testing::TestWithParam<LatchCase> {};

void PrintTo(const LatchCase& c, std::ostream* os) { *os << c.name; }

// The stop flag is -1 when set and 0 when clear, so it is compared with those numbers and not with
// a bool.
TEST_P(LatchTest, MouseReportsLatchThenStop) {
  Fixture f;
  for (const Move& m : GetParam().moves) f.form.Form_MouseMove(m.x, m.y);
  EXPECT_EQ(f.form.LatchX(), GetParam().latchX);
  EXPECT_EQ(f.form.LatchY(), GetParam().latchY);
  EXPECT_EQ(f.form.StopFlag(), GetParam().stops ? -1 : 0);
}

// Halves go to the even neighbour: (2.5, 3.5) latches (2, 4), (1.5, 4.4) rounds to the same pixel,
// and 3.5 gives 4, which differs from 2 and stops. A latch of (0, 0) counts as not yet latched, so
// a report at the origin leaves the next one to latch; one zero coordinate, as in (0, 5), is a
// real latch. Huge coordinates are clamped to the 16-bit range.
INSTANTIATE_TEST_SUITE_P(
    Table, LatchTest,
    ::testing::Values(LatchCase{"first report only latches", {{100.4f, 200.6f}}, 100, 201, false},
                      LatchCase{"same rounded pixel again", {{100.4f, 200.6f}, {99.6f, 201.4f}}, 100, 201, false},
                      LatchCase{"one pixel away stops", {{100, 200}, {101, 200}}, 100, 200, true},
                      LatchCase{"one pixel down stops", {{100, 200}, {100, 199}}, 100, 200, true},
                      LatchCase{"halves round to even", {{2.5f, 3.5f}, {1.5f, 4.4f}}, 2, 4, false},
                      LatchCase{"half beyond even stops", {{2.5f, 3.5f}, {3.5f, 3.5f}}, 2, 4, true},
                      LatchCase{"report at origin latches nothing", {{0, 0}, {5, 5}}, 5, 5, false},
                      LatchCase{"first report on the left edge latches", {{0, 5}, {1, 5}}, 0, 5, true},
                      LatchCase{"first report on the top edge latches", {{7, 0}, {7, 1}}, 7, 0, true},
                      LatchCase{"near origin rounds to origin", {{0.4f, -0.4f}, {7, 8}, {7, 8}}, 7, 8, false},
                      LatchCase{"after origin the second report latches", {{0, 0}, {5, 5}, {6, 5}}, 5, 5, true},
                      LatchCase{
                          "far off the screen stays in range", {{1e9f, -1e9f}, {1e9f, -1e9f}}, 32767, -32768, false}),
    [](const auto& param) {
      // GoogleTest accepts only letters, digits and underscores in these names, and they must be
      // unique: two cases that differ only in punctuation would collide.
      std::string name = param.param.name;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

TEST(StopHandlers, ClickAndAnyKeyStop) {
  Fixture a;
  a.form.Form_Click();
  EXPECT_EQ(a.form.StopFlag(), -1);
  Fixture b;
  b.form.Form_KeyDown();
  EXPECT_EQ(b.form.StopFlag(), -1);
}

// The flag is raised first, so a true result for 0 or less shows that it was not looked at; the
// final wait of one unit then sees it.
TEST(WaitUnits, FewerThanOneUnitNeitherWaitsNorTestsTheFlag) {
  Fixture f;
  f.form.Form_Click();
  for (std::int32_t n : {0, -1, -80000}) EXPECT_TRUE(f.form.WaitUnits(n)) << n;
  EXPECT_EQ(f.host.dispatches, 0);
  EXPECT_FALSE(f.form.WaitUnits(1));
}

// The fake clock jumps exactly to each deadline, so equality can be demanded: 80001 units of
// 12,500 ns are 1,000,012,500 ns.
TEST(WaitUnits, OneUnitIs12Point5MicrosecondsOfRealTime) {
  Fixture f;
  const std::int64_t start = f.host.now;
  ASSERT_TRUE(f.form.WaitUnits(1));  // the schedule starts at the first wait
  ASSERT_TRUE(f.form.WaitUnits(80000));
  EXPECT_EQ(f.host.now - start, 80001 * 12'500);
}

// Each wait is 12.5 ms and loses 3 ms to drawing, so its deadline is still ahead and the clock
// lands on it. Deadlines counted from the current time instead of from the previous deadline would
// end 300 ms late after 100 waits.
TEST(WaitUnits, DrawingTimeBetweenWaitsAddsNoDrift) {
  Fixture f;
  f.host.costPerWaitNs = 3'000'000;  // 3 ms of drawing before every wait
  ASSERT_TRUE(f.form.WaitUnits(1000));
  const std::int64_t start = f.host.deadlines.back();
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(f.form.WaitUnits(1000));
  EXPECT_EQ(f.host.now - start, 100 * 1000 * 12'500);
}

TEST(WaitUnits, LongStallResynchronisesInsteadOfCatchingUp) {
  Fixture f;
  ASSERT_TRUE(f.form.WaitUnits(1000));
  f.host.now += 30'000'000'000;  // the machine slept for 30 s
  // Both later waits are measured from the waking moment. Against the old schedule their deadlines
  // would be long past, and they would return without moving the clock.
  const std::int64_t woke = f.host.now;
  ASSERT_TRUE(f.form.WaitUnits(1000));
  EXPECT_EQ(f.host.now, woke + 1000 * 12'500);
  ASSERT_TRUE(f.form.WaitUnits(1000));
  EXPECT_EQ(f.host.now, woke + 2000 * 12'500);
}

TEST(WaitUnits, StopDuringTheKthUnitIsActedOnRightAfterIt) {
  for (int k : {1, 2, 50, 100}) {
    Fixture f;
    ASSERT_TRUE(f.form.WaitUnits(1));
    const std::int64_t begin = f.host.now;
    // A moment inside the k-th unit: for k = 2 it is begin + 18,500 ns, between 12,500 and 25,000.
    // The wait must end there and not at its deadline of 1,250,000 ns.
    const std::int64_t at = begin + (k - 1) * 12'500 + 6'000;
    f.host.inputs.push_back({at, [&f] { f.form.Form_KeyDown(); }});
    EXPECT_FALSE(f.form.WaitUnits(100)) << k;
    EXPECT_EQ(f.host.now, at) << k;
  }
}

TEST(WaitUnits, InputThatDoesNotStopKeepsTheWaitGoing) {
  Fixture f;
  ASSERT_TRUE(f.form.WaitUnits(1));
  const std::int64_t begin = f.host.now;
  f.host.inputs.push_back({begin + 100'000, [&f] { f.form.Form_MouseMove(300, 300); }});  // latches only
  f.host.inputs.push_back({begin + 200'000, [&f] { f.form.Form_MouseMove(300, 300); }});  // same pixel
  EXPECT_TRUE(f.form.WaitUnits(80));
  EXPECT_EQ(f.host.now, begin + 80 * 12'500);
  // One batch for the first wait, one for each mouse report, and one that reaches the deadline.
  EXPECT_EQ(f.host.dispatches, 4);
}

TEST(WaitUnits, PresentsWhatChangedOnceBeforeItSleeps) {
  Fixture f;
  ASSERT_TRUE(f.form.WaitUnits(1));
  EXPECT_TRUE(f.host.presents.empty());  // nothing drawn, nothing presented
  f.surface.Drawing().FillBox(10, 20, 12, 25, kCyan);
  f.surface.Drawing().DrawLine(40, 21, 44, 21, kCyan);
  ASSERT_TRUE(f.form.WaitUnits(1000));
  ASSERT_EQ(f.host.presents.size(), 1u);
  // The union of both shapes, with right and bottom exclusive: the box ends at column 12 and row
  // 25, the line at column 44, giving 45 and 26.
  EXPECT_EQ(f.host.presents[0].area, (DeviceRect{10, 20, 45, 26}));
  EXPECT_EQ(f.host.presents[0].afterDispatches, 1);  // before this wait's first dispatch
  ASSERT_TRUE(f.form.WaitUnits(1000));
  EXPECT_EQ(f.host.presents.size(), 1u);
}

TEST(WaitUnits, PresentsTheWholeBufferAfterARepaintThatChangedNoPixel) {
  Fixture f;
  ASSERT_TRUE(f.form.WaitUnits(1));
  f.form.Repaint();  // the scene not yet begun: black over black
  ASSERT_TRUE(f.form.WaitUnits(1));
  ASSERT_EQ(f.host.presents.size(), 1u);
  EXPECT_EQ(f.host.presents[0].area, f.surface.Buffer().Whole());
}

TEST(WaitUnits, PresentsAtTheDisplaysScale) {
  FakeHost host;
  RecordingSurface surface(100, 100, 144);
  EngineUniform uniform{1};
  Form1 form{host, surface.Drawing(), uniform, host};
  // At 144 dpi an edge is 1.5 times its logical value, rounded down: 1 becomes 1, 3 becomes 4.
  surface.Drawing().FillBox(1, 2, 2, 3, kCyan);  // logical 1..2 x 2..3: device 1..4 x 3..6
  ASSERT_TRUE(form.WaitUnits(1));
  ASSERT_EQ(host.presents.size(), 1u);
  EXPECT_EQ(host.presents[0].area, (DeviceRect{1, 3, 4, 6}));
}

// The system calls of a whole run, from the load to the end, with a stop in the
// first wait of the show.
struct SequenceCase {
  bool screenSaveBefore;
  std::vector<std::string> log;
};

class SequenceTest : public ::testing::TestWithParam<SequenceCase> {};

void PrintTo(const SequenceCase& c, std::ostream* os) {
  *os << (c.screenSaveBefore ? "switch on before" : "switch off before");
}

TEST_P(SequenceTest, StartAndEndSequencesRunInOrderAndRestoreTheSwitch) {
  FakeHost host({1920, 1080}, GetParam().screenSaveBefore);
  RecordingSurface surface(1920, 1080);
  host.surface = &surface;
  // A draw beyond these ten fails the test, which also bounds how much the show may draw before
  // the stop takes effect.
  ScriptedUniform uniform({0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.5f, 0.5f, 0.5f});
  Form1 form(host, surface.Drawing(), uniform, host);
  host.InputInFirstDispatch([&form] { form.Form_KeyDown(); });
  form.Form_Load();
  EXPECT_EQ(host.log, GetParam().log);
  EXPECT_EQ(host.ScreenSave(), GetParam().screenSaveBefore);
  EXPECT_EQ(uniform.seeds, std::vector<std::uint64_t>{4711});
  // The window is shown and painted whole first; at the end it is cleared and hidden.
  const auto& calls = surface.Calls();
  // Must stay an ASSERT, since the indexing below, size() - 2 included, relies on it.
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[0].kind, SurfaceCall::Kind::Show);
  ASSERT_FALSE(host.presents.empty());
  EXPECT_EQ(host.presents[0].area, surface.Buffer().Whole());
  EXPECT_EQ(host.presents[0].afterDispatches, 0);
  EXPECT_EQ(calls[calls.size() - 2].kind, SurfaceCall::Kind::Clear);
  EXPECT_EQ(calls.back().kind, SurfaceCall::Kind::Hide);
  EXPECT_FALSE(surface.Visible());
}

// The switch is turned on during the show in both cases; only the fourth call differs, which
// proves that the value read at the start is the one put back. Showing the window goes to the
// surface's calls and so is absent from these logs.
INSTANTIATE_TEST_SUITE_P(
    SwitchOnOrOff, SequenceTest,
    ::testing::Values(SequenceCase{true,
                                   {"GetScreenSaveActive", "SetScreenSaveActive(1)", "ShowCursor(0)",
                                    "SetScreenSaveActive(1)", "ShowCursor(1)", "EndProgram"}},
                      SequenceCase{false,
                                   {"GetScreenSaveActive", "SetScreenSaveActive(1)", "ShowCursor(0)",
                                    "SetScreenSaveActive(0)", "ShowCursor(1)", "EndProgram"}}));

}  // namespace
}  // namespace qs
