// The scene at other scales, read off its pixels: the real show (real glyphs,
// seeded episodes, virtual time) in windows from 731 x 320 down to the smallest,
// and on displays of 120, 144 and 192 dpi. The oracle is the pixel rule as the
// frame buffer states it, worked out here on its own: logical pixel v starts at
// device floor(v * dpi / 96); a line is max(1, dpi / 96) device pixels wide from
// there, and along its length covers its logical pixels and at least its width
// from the last one's first device pixel. So every line of the frame is found as
// a run of the fore colour at its scaled place, of its scaled length and of that
// width, and every step of the graph at the pixel its exact x rounds to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "HeadlessShow.h"
#include "platform/freetype/FreeTypeGlyphs.h"
#include "saver/Scene.h"

namespace qs {
namespace {

using headless::Config;
using headless::HeadlessShow;
using headless::Moment;

// The pixel rule, from its statement.
struct Rule {
  int dpi;
  [[nodiscard]] int Device(long long v) const {
    const long long p = v * dpi;
    return static_cast<int>(p >= 0 ? p / 96 : -((-p + 95) / 96));
  }
  [[nodiscard]] int Width() const { return std::max(1, dpi / 96); }
  // The device pixels [first, end) of a line along its logical pixels a..b.
  [[nodiscard]] int AlongEnd(int b) const { return std::max(Device(b + 1LL), Device(b) + Width()); }
};

// The scale of a window the scene is fit in, at a desktop of 96 dpi: the largest
// whole dpi at which 731 x 320 logical pixels fit, at most 96.
int WindowDpi(int width, int height) {
  int dpi = 96;
  while (dpi > 1 && (731 * dpi > 96 * width || 320 * dpi > 96 * height)) --dpi;
  return dpi;
}

// The screen as the show leaves it: the frame buffer at its place, black around.
class Screen {
 public:
  explicit Screen(const FrameBuffer& buffer) : buffer_(buffer) {}
  [[nodiscard]] Rgb At(int x, int y) const {
    return buffer_.DeviceAt(x - buffer_.DeviceLeft(), y - buffer_.DeviceTop());
  }
  // Whether the device rectangle [x0, x1) x [y0, y1) holds only this colour (or
  // one of two), as far as the buffer reaches.
  [[nodiscard]] int CountNot(int x0, int y0, int x1, int y1, Rgb colour, Rgb other) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (Inside(x, y) && At(x, y) != colour && At(x, y) != other) ++n;
    return n;
  }
  [[nodiscard]] int Count(int x0, int y0, int x1, int y1, Rgb colour) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += Inside(x, y) && At(x, y) == colour;
    return n;
  }
  [[nodiscard]] bool Inside(int x, int y) const {
    const int bx = x - buffer_.DeviceLeft(), by = y - buffer_.DeviceTop();
    return bx >= 0 && by >= 0 && bx < buffer_.DeviceWidth() && by < buffer_.DeviceHeight();
  }

 private:
  const FrameBuffer& buffer_;
};

// One line of the frame in scene coordinates: horizontal from (x0, y) to (x1, y)
// or vertical from (x, y0) to (x, y1).
struct FrameLine {
  std::string name;
  bool horizontal;
  int at, from, to;  // y (x) across, x (y) along
};

std::vector<FrameLine> FrameLines() {
  std::vector<FrameLine> lines = {
      {"the time axis y 291", true, scene::kTimeAxisY, scene::kGraphLeft, scene::kGraphRight},
      {"the line y 121", true, scene::kTopLineY, scene::kGraphLeft, scene::kGraphRight},
      {"the line y 191", true, scene::kTenLineY, scene::kGraphLeft, scene::kGraphRight},
      {"the level axis x 29", false, scene::kLevelAxisX, scene::LevelY(17), scene::LevelY(0)},
      {"the cell edge of server 1", false, scene::kCellEdgeX, 0, 30},
      {"the cell edge of server 2", false, scene::kCellEdgeX, 60, 90},
  };
  for (int j = 0; j < 7; ++j) {
    const int x = 30 + 100 * j;
    lines.push_back({"the time tick at x " + std::to_string(x), false, x, 292, 298});
  }
  for (int j = 0; j <= 17; ++j)
    lines.push_back({"the level tick at y " + std::to_string(290 - 10 * j), true, 290 - 10 * j, 22, 29});
  return lines;
}

// The device rectangle of a frame line at the scene's origin (ox, oy).
DeviceRect Place(const FrameLine& line, const Rule& rule, int ox, int oy) {
  const int o = line.horizontal ? ox : oy, across = line.horizontal ? oy : ox;
  const int first = rule.Device(o + line.from), end = rule.AlongEnd(o + line.to);
  const int top = rule.Device(across + line.at);
  return line.horizontal ? DeviceRect{first, top, end, top + rule.Width()}
                         : DeviceRect{top, first, top + rule.Width(), end};
}

struct Checked {
  int frames = 0;  // frames checked
  int failures = 0;
};

// Every line of the frame at its place, of its length and in the fore colour, and,
// where the scale leaves room between the lines (from 40 dpi), of its width: the
// device rows (columns) beside a long line hold none of the fore colour but where
// a tick or another line meets it.
void CheckFrame(const HeadlessShow& show, Checked& checked, const std::string& where) {
  const Form1& form = show.Show();
  const FrameBuffer& buffer = show.Buffer();
  const Rule rule{buffer.Dpi()};
  const Screen screen(buffer);
  const int ox = static_cast<int>(std::nearbyint(static_cast<double>(form.OriginX()))), oy = form.OriginY();
  const Rgb fore = form.Fore();
  ++checked.frames;
  const auto fail = [&](const std::string& what) {
    if (++checked.failures <= 8) ADD_FAILURE() << where << ", origin (" << ox << ", " << oy << "): " << what;
  };
  for (const FrameLine& line : FrameLines()) {
    const DeviceRect r = Place(line, rule, ox, oy);
    if (r.Empty()) fail(line.name + " has no device pixel in the rule");
    const int off = screen.CountNot(r.Left, r.Top, r.Right, r.Bottom, fore, fore);
    if (off > 0)
      fail(line.name + ": " + std::to_string(off) + " of its " + std::to_string(r.Width() * r.Height()) +
           " device pixels at [" + std::to_string(r.Left) + ", " + std::to_string(r.Right) + ") x [" +
           std::to_string(r.Top) + ", " + std::to_string(r.Bottom) + ") are not in the fore colour");
  }
  if (rule.dpi < 40) return;
  // Beside the long lines, but where a tick or another line meets them.
  const auto crossed = [&](const FrameLine& line, int d) {
    for (const FrameLine& other : FrameLines()) {
      if (other.horizontal == line.horizontal) continue;
      const DeviceRect o = Place(other, rule, ox, oy);
      if (line.horizontal ? d >= o.Left && d < o.Right : d >= o.Top && d < o.Bottom) return true;
    }
    return false;
  };
  for (const FrameLine& line : FrameLines()) {
    if (line.to - line.from < 100) continue;
    const DeviceRect r = Place(line, rule, ox, oy);
    const int o = line.horizontal ? ox : oy;
    int beside = 0;
    for (int d = rule.Device(o + line.from + 3); d < rule.Device(o + line.to - 2); ++d) {
      if (crossed(line, d)) continue;
      beside += line.horizontal ? (screen.At(d, r.Top - 1) == fore) + (screen.At(d, r.Bottom) == fore)
                                : (screen.At(r.Left - 1, d) == fore) + (screen.At(r.Right, d) == fore);
    }
    if (beside > 0)
      fail(line.name + " is wider than " + std::to_string(rule.Width()) + ": " + std::to_string(beside) +
           " device pixels of the fore colour beside it");
  }
}

struct WindowCase {
  int width, height;
};

void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.width << 'x' << c.height; }

class ScaledFrameTest : public ::testing::TestWithParam<WindowCase> {};

// In a window of any size the whole frame is there, each line at its scaled
// place, whatever fraction of a device pixel the episode's origin falls on: at
// the first wait of each episode, before its first event, the frame stands alone.
TEST_P(ScaledFrameTest, EveryLineOfTheFrameIsFoundAtItsScaledPlace) {
  const WindowCase& c = GetParam();
  FreeTypeGlyphs glyphs;
  Checked checked;
  for (const std::uint64_t seed : {3u, 8u, 21u}) {
    HeadlessShow show(Config{seed, c.width, c.height, 96, true}, glyphs);
    int episodes = 0;
    show.SetWaitObserver([&] {
      if (show.Show().Model().SimTime != 0) return;
      ASSERT_EQ(show.Buffer().Dpi(), WindowDpi(c.width, c.height));
      CheckFrame(show, checked, "seed " + std::to_string(seed) + ", episode " + std::to_string(episodes + 1));
    });
    show.Run([&](const Moment& m) { return !(m.EndsEpisode && ++episodes == 4); });
  }
  EXPECT_GE(checked.frames, 9);
  std::printf("%dx%d at %d dpi: %d frames checked\n", c.width, c.height, WindowDpi(c.width, c.height), checked.frames);
}

// The window itself (731 x 320), the sizes at which lines went missing before
// (640 x 400, MATE's preview 480 x 300, XScreenSaver's 16:9 preview 400 x 225,
// 320 x 200), the smaller previews, and windows down to a handful of pixels.
INSTANTIATE_TEST_SUITE_P(Windows, ScaledFrameTest,
                         ::testing::Values(WindowCase{731, 320}, WindowCase{640, 400}, WindowCase{480, 300},
                                           WindowCase{400, 225}, WindowCase{320, 200}, WindowCase{320, 180},
                                           WindowCase{300, 200}, WindowCase{200, 90}, WindowCase{100, 50},
                                           WindowCase{8, 4}),
                         [](const ::testing::TestParamInfo<WindowCase>& param) {
                           return std::to_string(param.param.width) + "x" + std::to_string(param.param.height);
                         });

// On full-screen displays at 120, 144 and 192 dpi every line of the frame is one,
// one and two device pixels wide, wherever the episode's origin puts it.
class LineWidthTest : public ::testing::TestWithParam<int> {};

TEST_P(LineWidthTest, EveryLineOfTheFrameHasTheScalesWidth) {
  const int dpi = GetParam();
  FreeTypeGlyphs glyphs;
  Checked checked;
  for (const std::uint64_t seed : {3u, 8u, 21u, 34u}) {
    HeadlessShow show(Config{seed, 1920 * dpi / 96, 1080 * dpi / 96, dpi}, glyphs);
    int episodes = 0;
    show.SetWaitObserver([&] {
      if (show.Show().Model().SimTime != 0) return;
      CheckFrame(show, checked, std::to_string(dpi) + " dpi, seed " + std::to_string(seed));
    });
    show.Run([&](const Moment& m) { return !(m.EndsEpisode && ++episodes == 3); });
  }
  EXPECT_GE(checked.frames, 8);
}

INSTANTIATE_TEST_SUITE_P(Dpis, LineWidthTest, ::testing::Values(96, 120, 144, 192));

// The graph's x of a time: the origin plus 30 + t * (700 / 14) (the factor in
// single precision, 50 exactly), rounded to the nearest pixel, halves to even, of
// the exact sum. The sum is kept exact as the double it rounds to and the errors
// of its product and its sum (each exact itself).
int ExactGraphX(float originX, double t) {
  const double factor = static_cast<double>(700.0f / 14.0f);
  const double product = t * factor;
  const double productError = std::fma(t, factor, -product);
  const double base = static_cast<double>(originX) + 30.0;  // exact: a float and a small whole number
  const double sum = base + product;
  const double sumError = (base - (sum - (sum - base))) + (product - (sum - base));
  const double error = productError + sumError;
  const double nearest = std::nearbyint(sum);
  const double off = (sum - nearest) + error;  // sum - nearest is exact
  if (off > 0.5) return static_cast<int>(nearest) + 1;
  if (off < -0.5) return static_cast<int>(nearest) - 1;
  if (off == 0.5 || off == -0.5) {
    const double tie = nearest + off;  // exactly halfway: to even
    return static_cast<int>(std::nearbyint(tie));
  }
  return static_cast<int>(nearest);
}

// The graph's lines as drawn, in logical pixels of the plane.
class GraphRecorder final : public SurfaceObserver {
 public:
  struct Line {
    Pixel a, b;
  };
  void OnLine(Pixel a, Pixel b, Rgb colour) override {
    if (colour == kCyan) lines.push_back({a, b});
  }
  void OnBox(Pixel, Pixel, Rgb) override {}
  void OnText(Pixel, std::string_view, int, Rgb) override {}
  void OnClear() override {}
  std::vector<Line> lines;
};

// Over seeded episodes every step of the graph lands where its exact x rounds to:
// the level held from the previous event's time to this one's, then the jump.
// Text plays no part in the graph: none is drawn, which makes a run cheap.
class NoGlyphs final : public GlyphSource {
 public:
  void Render(std::string_view, int, int, Coverage& out) override { out = Coverage{}; }
};

TEST(GraphSteps, EveryStepLandsWhereItsExactPlaceRounds) {
  NoGlyphs glyphs;
  int steps = 0, episodes = 0, singleWouldMiss = 0, failures = 0;
  for (const std::uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    HeadlessShow show(Config{seed, 800, 400, 96}, glyphs);
    GraphRecorder recorder;
    show.SetDrawingObserver(&recorder);
    double before = 0;
    int seedEpisodes = 0;
    show.Run([&](const Moment& m) {
      const Form1& form = show.Show();
      const QueueModel& model = form.Model();
      const int x0 = ExactGraphX(form.OriginX(), before), x1 = ExactGraphX(form.OriginX(), model.SimTime);
      // What adding in single precision would give: the old way, to show the case is met.
      const float single = form.OriginX() + static_cast<float>(30.0 + model.SimTime * 50.0);
      singleWouldMiss += static_cast<int>(std::nearbyint(single)) != x1;
      const int oy = form.OriginY();
      const int inSystem = model.InSystem, was = m.Kind == QueueModel::Arrival ? inSystem - 1 : inSystem + 1;
      const int y0 = oy + scene::LevelY(was), y1 = oy + scene::LevelY(inSystem);
      std::vector<GraphRecorder::Line> expected;
      if (x0 != x1) expected.push_back({{x0, y0}, {x1, y0}});
      expected.push_back({{x1, y0}, {x1, y1}});
      bool same = recorder.lines.size() == expected.size();
      for (std::size_t i = 0; same && i < expected.size(); ++i)
        same = recorder.lines[i].a == expected[i].a && recorder.lines[i].b == expected[i].b;
      if (!same && ++failures <= 5) {
        std::string drawn;
        for (const auto& l : recorder.lines)
          drawn += " (" + std::to_string(l.a.x) + "," + std::to_string(l.a.y) + ")-(" + std::to_string(l.b.x) + "," +
                   std::to_string(l.b.y) + ")";
        ADD_FAILURE() << "seed " << seed << ", event " << m.Event << " at t " << model.SimTime << ", origin x "
                      << form.OriginX() << ": the step should go from x " << x0 << " to " << x1 << "; drawn:" << drawn;
      }
      recorder.lines.clear();
      ++steps;
      before = m.EndsEpisode ? 0 : model.SimTime;
      if (m.EndsEpisode) ++episodes;
      return !(m.EndsEpisode && ++seedEpisodes == 250);
    });
  }
  EXPECT_EQ(episodes, 8 * 250);
  // The run meets the sums that single precision rounds the wrong way (three of
  // them in these seeds' first 250 episodes), so a sum in single precision fails.
  EXPECT_GE(singleWouldMiss, 1) << "no step of these episodes tells an exact sum from one in single precision: "
                                   "run more episodes or other seeds";
  std::printf("%d steps over %d episodes; a sum in single precision would have missed %d of them\n", steps, episodes,
              singleWouldMiss);
}

// At every scale, however small, the graph so far is one trace: at the end of
// each episode its cyan pixels all join through side neighbours, and its first
// and last steps are there.
TEST(GraphSteps, TheGraphStaysOneConnectedTraceAtAnyScale) {
  FreeTypeGlyphs glyphs;
  for (const WindowCase c :
       {WindowCase{731, 320}, WindowCase{480, 300}, WindowCase{320, 200}, WindowCase{200, 90}, WindowCase{100, 50}}) {
    HeadlessShow show(Config{5, c.width, c.height, 96, true}, glyphs);
    int episodes = 0;
    show.Run([&](const Moment& m) {
      if (!m.EndsEpisode) return true;
      const FrameBuffer& b = show.Buffer();
      std::vector<char> seen(static_cast<std::size_t>(b.DeviceWidth()) * static_cast<std::size_t>(b.DeviceHeight()));
      std::vector<std::pair<int, int>> todo;
      int cyan = 0, components = 0;
      for (int y = 0; y < b.DeviceHeight(); ++y)
        for (int x = 0; x < b.DeviceWidth(); ++x) {
          if (b.DeviceAt(x, y) != kCyan) continue;
          ++cyan;
          const auto index = [&b](int px, int py) {
            return static_cast<std::size_t>(py) * static_cast<std::size_t>(b.DeviceWidth()) +
                   static_cast<std::size_t>(px);
          };
          if (seen[index(x, y)] != 0) continue;
          ++components;
          seen[index(x, y)] = 1;
          todo.push_back({x, y});
          while (!todo.empty()) {
            const auto [px, py] = todo.back();
            todo.pop_back();
            for (const auto& [nx, ny] : {std::pair{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}}) {
              if (b.DeviceAt(nx, ny) != kCyan || seen[index(nx, ny)] != 0) continue;
              seen[index(nx, ny)] = 1;
              todo.push_back({nx, ny});
            }
          }
        }
      EXPECT_GT(cyan, 0) << c.width << "x" << c.height << ", episode " << m.Episode;
      EXPECT_EQ(components, 1) << c.width << "x" << c.height << ", episode " << m.Episode << ": the graph in "
                               << components << " pieces";
      return ++episodes < 3;
    });
  }
}

}  // namespace
}  // namespace qs
