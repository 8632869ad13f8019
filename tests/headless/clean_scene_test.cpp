// The clean scene: a minute of the real show (real glyphs, a fixed seed, virtual
// time) at 1920 x 1080, where after every event the screen holds no ink that a
// fresh drawing of the present state would not put there: nothing left by a walk
// below or beside the walk lane, in the queue slots, the server cells or the exit
// lanes, and nothing between the fields of the parameter and status lines; nor
// is anything of what stands now missing, but for the one row that the show's own
// clear of server 1's cell takes from the asterisk below it. The same holds with
// the whole scene repainted in the middle of every kind of wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "HeadlessShow.h"
#include "Reference.h"
#include "platform/freetype/FreeTypeGlyphs.h"
#include "saver/Scene.h"

namespace qs {
namespace {

using headless::Config;
using headless::Difference;
using headless::HeadlessShow;
using headless::Moment;
using headless::Reference;

constexpr std::uint64_t kSeed = 20240611;

// The run at a scale, and with a repaint of the whole scene (the screen taking its
// own size again) at every n-th wait, or none. The repaints fall in every kind of
// wait: the interval before an event, a walk in, a walk off; whatever a repaint
// leaves behind (the font size, the text position) is then drawn with by the
// show, and must leave no more ink than a show without repaints.
struct CleanCase {
  const char* name;
  int dpi;
  int repaintEvery;
  // A window the scene is fit in, of this many device pixels, rather than a
  // 1920 x 1080 logical screen.
  int windowWidth = 0, windowHeight = 0;
};

void PrintTo(const CleanCase& c, std::ostream* out) { *out << c.name; }

class CleanSceneTest : public ::testing::TestWithParam<CleanCase> {};

TEST_P(CleanSceneTest, AMinuteOfTheShowLeavesNoInkWhereNothingIsDrawnNow) {
  const CleanCase& c = GetParam();
  const bool window = c.windowWidth > 0;
  const Config config{kSeed, window ? c.windowWidth : 1920 * c.dpi / 96, window ? c.windowHeight : 1080 * c.dpi / 96,
                      c.dpi, window};
  FreeTypeGlyphs glyphs;
  HeadlessShow show(config, glyphs);
  Reference reference(glyphs);
  // Repaints by the kind of wait they fell in: before an event, walking in, walking off.
  int waits = 0, beforeEvent = 0, walkingIn = 0, walkingOff = 0;
  if (c.repaintEvery > 0)
    show.SetWaitObserver([&] {
      if (++waits % c.repaintEvery != 0) return;
      const bool walking = show.Drawing().FontSize() == scene::kLetterPoints;
      const bool arrival = show.Show().Model().EventKind == QueueModel::Arrival;
      ++(walking ? (arrival ? walkingIn : walkingOff) : beforeEvent);
      show.Resize(config.Width, config.Height, config.Dpi);
    });

  int completions[3] = {0, 0, 0}, busyCompletions = 0, episodes = 0, compared = 0;
  std::string letters;
  int failures = 0, lostEvents = 0, maxLost = 0;
  show.Run([&](const Moment& m) {
    const Form1& form = show.Show();
    const QueueModel& model = form.Model();
    const bool arrival = m.Kind == QueueModel::Arrival;
    const int after = model.InSystem;
    if (!arrival) {
      ++completions[m.Kind == QueueModel::CompletionAt1 ? 1 : 2];
      if (after + 1 >= 3) ++busyCompletions;
    } else {
      letters += model.CustomerLetter[static_cast<std::size_t>(after - 1)];
    }
    const Difference d = CheckScene(show.Buffer(), form, reference);
    ++compared;
    if (d.lost > 0) {
      ++lostEvents;
      maxLost = std::max(maxLost, d.lost);
    }
    if (d.lostElsewhere > 0 && ++failures <= 5)
      ADD_FAILURE() << "after event " << m.Event << ": " << d.lostElsewhere
                    << " device pixels of what stands now are missing, first at scene" << d.lostWhere;
    if (d.stray > 0 && ++failures <= 5)
      ADD_FAILURE() << "after event " << m.Event << " (episode " << m.Episode << ", L " << after << ", "
                    << (arrival ? "arrival" : "completion") << "): " << d.stray
                    << " stray device pixels, first at scene" << d.where;
    if (m.EndsEpisode) ++episodes;
    return !(m.EndsEpisode && show.ShowTimeNs() >= 60'000'000'000);
  });
  // The run was the kind that leaves traces when the text is wrong: about a minute,
  // completions at both servers with a queue, many letters.
  EXPECT_GE(show.ShowTimeNs(), 60'000'000'000);
  EXPECT_LE(show.ShowTimeNs(), 120'000'000'000);
  EXPECT_GE(episodes, 1);
  EXPECT_GE(completions[1], 10);
  EXPECT_GE(completions[2], 10);
  EXPECT_GE(busyCompletions, 10);
  for (char letter : std::string("JQWMTAVY"))
    EXPECT_NE(letters.find(letter), std::string::npos) << letter << " never walked";
  if (c.repaintEvery > 0) {
    EXPECT_GE(beforeEvent, 10);
    EXPECT_GE(walkingIn, 10);
    EXPECT_GE(walkingOff, 10);
    std::printf("repaints before an event %d, walking in %d, walking off %d\n", beforeEvent, walkingIn, walkingOff);
  }
  std::printf(
      "%d events compared over %d episodes, %.1f s of show, completions %d + %d (%d with L >= 3); "
      "the asterisk under server 1 short of ink after %d events, at most %d device pixels\n",
      compared, episodes, static_cast<double>(show.ShowTimeNs()) / 1e9, completions[1], completions[2], busyCompletions,
      lostEvents, maxLost);
}

INSTANTIATE_TEST_SUITE_P(Dpis, CleanSceneTest,
                         ::testing::Values(CleanCase{"At96Dpi", 96, 0}, CleanCase{"At144Dpi", 144, 0},
                                           CleanCase{"At96DpiRepaintedEvery13thWait", 96, 13},
                                           CleanCase{"At144DpiRepaintedEvery13thWait", 144, 13},
                                           // Made smaller in a daemon's preview: 63 and 42 dpi.
                                           CleanCase{"InA480x300Window", 96, 0, 480, 300},
                                           CleanCase{"InA320x200WindowRepaintedEvery13thWait", 96, 13, 320, 200}),
                         [](const ::testing::TestParamInfo<CleanCase>& param) {
                           return std::string(param.param.name);
                         });

// Two paths to the same pixels: the drawing step by step, and the repaint of the
// whole current scene from state. At every wait of seeded episodes (between two
// steps of a walk, mid-interval, after a completion's redraw) they agree pixel for
// pixel, but where an erase box has taken away a piece of the static frame that a
// repaint draws whole again: the cell edge beside a server's cell during a
// walk-off (its first step clears x 580..610) and the top row of the asterisk at
// (560, 30) (a completion's clear of server 1's cell reaches row 30; a letter in
// that cell may blend its last row over it).
struct RepaintCase {
  const char* name;
  int dpi;
  bool window;  // a daemon's window, which the scene is fit in, rather than a screen
  // Changes of the screen during the run: at the n-th wait, the new size in device
  // pixels and the desktop's scale.
  struct Change {
    int atWait, width, height, dpi;
  };
  std::vector<Change> changes;
};

void PrintTo(const RepaintCase& c, std::ostream* out) { *out << c.name; }

class RepaintTest : public ::testing::TestWithParam<RepaintCase> {};

bool TakenFromTheFrame(int sx, int sy) {
  const bool cellEdge = sx == scene::kCellEdgeX && ((sy >= scene::ServerRow(1) && sy <= scene::ServerRow(1) + 30) ||
                                                    (sy >= scene::ServerRow(2) && sy <= scene::ServerRow(2) + 30));
  const bool starTop = sy == scene::kStar1Y && sx >= scene::kStarX && sx < scene::kCellRight;
  return cellEdge || starTop;
}

TEST_P(RepaintTest, RepaintFromStateIsWhatTheDrawingShows) {
  const RepaintCase& c = GetParam();
  const Config config{kSeed, 1920 * c.dpi / 96, 1080 * c.dpi / 96, c.dpi, c.window};
  FreeTypeGlyphs glyphs;
  HeadlessShow show(config, glyphs);
  Reference reference(glyphs);
  int waits = 0, compared = 0, failures = 0, allowed = 0, changes = 0, midWalk = 0;
  show.SetWaitObserver([&] {
    ++waits;
    for (const RepaintCase::Change& change : c.changes)
      if (change.atWait == waits) {
        show.Resize(change.width, change.height, change.dpi);
        ++changes;
        const Display& area = show.Show().SceneArea();
        EXPECT_EQ(area.Width, change.width);
        // The whole scene is on the new screen at once: the frame's time axis lit,
        // from end to end as far as it lies on the screen.
        const Form1& form = show.Show();
        const int ox = Surface::ToPixel(form.OriginX()), oy = form.OriginY();
        const FrameBuffer& buffer = show.Buffer();
        const int logicalWidth = (area.Width * 96 + buffer.Dpi() - 1) / buffer.Dpi();
        const int left = std::max(ox + scene::kGraphLeft, 0),
                  right = std::min(ox + scene::kGraphRight, logicalWidth - 1);
        EXPECT_EQ(buffer.At(left, oy + scene::kTimeAxisY), form.Fore()) << "wait " << waits;
        // Its right end: the last device column before the next logical pixel's (at
        // a scale below 1 a logical pixel may have no device column of its own).
        const int rightColumn = std::min(buffer.DeviceX(right + 1) - 1, buffer.DeviceWidth() - 1);
        EXPECT_EQ(buffer.DeviceAt(rightColumn, buffer.DeviceY(oy + scene::kTimeAxisY)), form.Fore())
            << "wait " << waits;
        // The buffer holds no more than the screen.
        EXPECT_LE(buffer.DeviceWidth(), change.width);
        EXPECT_LE(buffer.DeviceHeight(), change.height);
      }
    const Form1& form = show.Show();
    const FrameBuffer& live = show.Buffer();
    const FrameBuffer& fresh = reference.Draw(live, form);
    if (show.Drawing().FontSize() == scene::kLetterPoints) ++midWalk;
    const int ox = Surface::ToPixel(form.OriginX()), oy = form.OriginY();
    ++compared;
    for (int y = 0; y < live.DeviceHeight(); ++y) {
      const std::uint32_t* a = live.Row(y);
      const std::uint32_t* b = fresh.Row(y);
      if (std::equal(a, a + live.DeviceWidth(), b)) continue;
      for (int x = 0; x < live.DeviceWidth(); ++x) {
        if (a[x] == b[x]) continue;
        const int sx = live.LogicalOf(x + live.DeviceLeft()) - ox, sy = live.LogicalOf(y + live.DeviceTop()) - oy;
        if (TakenFromTheFrame(sx, sy)) {
          ++allowed;
          continue;
        }
        if (++failures <= 5)
          ADD_FAILURE() << "wait " << waits << ": the drawing shows " << std::hex << a[x] << ", the repaint " << b[x]
                        << std::dec << " at scene (" << sx << ',' << sy << ")";
      }
    }
  });
  const auto done = [&] {
    return show.ShowTimeNs() >= 30'000'000'000 && changes == static_cast<int>(c.changes.size());
  };
  show.Run([&](const Moment& m) { return !(m.EndsEpisode && done()); });
  EXPECT_EQ(changes, static_cast<int>(c.changes.size()));
  EXPECT_GE(midWalk, 1000);  // most waits fall between two steps of a walk
  EXPECT_GT(allowed, 0);     // the frame's pieces that erase boxes take were seen
  std::printf("%d waits compared, %d of them mid-walk; %d device pixels of the frame restored by the repaint\n",
              compared, midWalk, allowed);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, RepaintTest,
    ::testing::Values(RepaintCase{"At96Dpi", 96, false, {}}, RepaintCase{"At144Dpi", 144, false, {}},
                      // Larger, smaller than the scene's place, then a new scale.
                      RepaintCase{"ScreenResizedAndRescaled",
                                  96,
                                  false,
                                  {{400, 2560, 1440, 96}, {1200, 1024, 600, 96}, {1900, 2048, 1200, 192}}},
                      // A screen smaller than the scene's place, at 96 and at 192 dpi: the
                      // scene runs off its edges, and the repaint draws what the drawing does.
                      RepaintCase{"ScreenSmallerThanTheScene",
                                  96,
                                  false,
                                  {{3, 640, 300, 96}, {900, 1280, 600, 192}, {1500, 1920, 1080, 96}}},
                      // A module's window: started, then sized (grow), then shrunk below the scene.
                      RepaintCase{"ModuleWindowSizedGrownAndShrunk",
                                  96,
                                  true,
                                  {{3, 480, 300, 96}, {700, 1280, 1024, 96}, {1300, 640, 400, 96}}}),
    [](const ::testing::TestParamInfo<RepaintCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace qs
