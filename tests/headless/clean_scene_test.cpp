// The clean scene: a minute of the real show (real glyphs, a fixed seed, virtual
// time) at 1920 x 1080, where after every event the screen holds no ink that a
// fresh drawing of the present state would not put there: nothing left by a walk
// below or beside the walk lane, in the queue slots, the server cells or the exit
// lanes, and nothing between the fields of the parameter and status lines; nor
// is anything of what stands now missing, but for the one row that the show's own
// clear of server 1's cell takes from the asterisk below it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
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

// One step of the graph: the level held from T0 to T1, then the jump.
struct Step {
  double T0, T1;
  int From, To;
};

// The texts the show last printed, by position (device-independent logical pixels).
class TextRecorder final : public SurfaceObserver {
 public:
  void OnLine(Pixel, Pixel, Rgb) override {}
  void OnBox(Pixel, Pixel, Rgb) override {}
  void OnText(Pixel at, std::string_view utf8, int, Rgb) override { last[{at.x, at.y}] = std::string(utf8); }
  void OnClear() override { last.clear(); }
  std::map<std::pair<int, int>, std::string> last;
};

// The scene drawn from scratch from the show's present state.
class Reference {
 public:
  Reference(const Config& c, GlyphSource& glyphs) : buffer_(c.Width, c.Height, c.Dpi), surface_(buffer_, glyphs) {}

  const FrameBuffer& Draw(const Form1& show, Rgb fore, const std::vector<Step>& graph, const std::string& wText) {
    const QueueModel& m = show.Model();
    ox_ = show.OriginX();
    oy_ = static_cast<float>(show.OriginY());
    buffer_.Clear();
    surface_.SetForeColour(fore);
    surface_.SetFontSize(10);
    // The frame.
    Line(30, 291, 700, 291);
    Line(30, 121, 700, 121);
    for (int j = 0; j <= 6; ++j) Line(30.0f + 100.0f * static_cast<float>(j), 292, 30.0f + 100.0f * static_cast<float>(j), 298);
    for (int j = 1; j <= 5; ++j) Print(23.0f + 100.0f * static_cast<float>(j), 300, {std::floor(static_cast<float>(j) * 14.0f / 7.0f)});
    Print(20, 298, {"time=0"});
    Print(620, 298, {"time=", std::floor(14.0f - 14.0f / 7.0f)});
    Line(29, 290, 29, 120);
    for (int j = 0; j <= QueueModel::Capacity; ++j) {
      const auto y = static_cast<float>(scene::LevelY(j));
      Line(29, y, 22, y);
    }
    Print(10, 284, {"0"});
    Print(5, 184, {"10"});
    Line(30, 191, 700, 191);
    Print(560, 30, {"*"});
    Print(560, 50, {"*"});
    Line(582, 0, 582, 30);
    Line(582, 60, 582, 90);
    for (int j = 4; j <= QueueModel::Capacity; ++j) Print(static_cast<float>(610 - 30 * j), 15, {static_cast<std::int16_t>(j)});
    Print(1, 81, {"λ=", m.Lambda});
    Print(161, 81, {"μ1=", m.Mu1});
    Print(321, 81, {"μ2=", m.Mu2});
    Print(481, 81, {"N=", static_cast<std::int16_t>(QueueModel::Capacity)});
    // The status line and the counters.
    Print(1, 102, {"time=", m.SimTime});
    Print(161, 102, {"E[L]=", m.MeanL});
    if (!wText.empty()) {
      Print(321, 102, {std::string_view(wText)});
      Print(501, 102, {"E[W]=", m.MeanW});
    }
    if (m.Count1 > 0) Print(591, 31, {"Count1=", m.Count1});
    if (m.Count2 > 0) Print(591, 46, {"Count2=", m.Count2});
    // The graph so far.
    const float perUnit = 700.0f / 14.0f;
    const auto timeX = [perUnit](double t) { return static_cast<float>(30.0 + t * static_cast<double>(perUnit)); };
    for (const Step& s : graph) {
      const auto y0 = static_cast<float>(scene::LevelY(s.From)), y1 = static_cast<float>(scene::LevelY(s.To));
      Line(timeX(s.T0), y0, timeX(s.T1), y0, kCyan);
      Line(timeX(s.T1), y0, timeX(s.T1), y1, kCyan);
    }
    // The customers where the model has them.
    surface_.SetFontSize(25);
    const auto letter = [this](float x, float y, Letter l) { Print(x, y, {std::string_view(&l, 1)}); };
    if (m.InSystem >= 1) letter(scene::kCellX, static_cast<float>(scene::ServerRow(m.HeadServer)), m.CustomerLetter[0]);
    if (m.InSystem >= 2) letter(scene::kCellX, static_cast<float>(scene::ServerRow(m.OtherServer())), m.CustomerLetter[1]);
    for (int i = 2; i < m.InSystem; ++i)
      letter(static_cast<float>(scene::QueueSlotX(i)), static_cast<float>(scene::kQueueRow), m.CustomerLetter[static_cast<std::size_t>(i)]);
    return buffer_;
  }

 private:
  void Line(float x1, float y1, float x2, float y2) { Line(x1, y1, x2, y2, surface_.ForeColour()); }
  void Line(float x1, float y1, float x2, float y2, Rgb colour) {
    surface_.DrawLine(ox_ + x1, oy_ + y1, ox_ + x2, oy_ + y2, colour);
  }
  void Print(float x, float y, std::initializer_list<PrintItem> items) {
    surface_.DrawLine(ox_ + x, oy_ + y, ox_ + x, oy_ + y);
    surface_.PrintItems(items);
  }

  FrameBuffer buffer_;
  Surface surface_;
  float ox_ = 0, oy_ = 0;
};

// Device pixels inked on the screen where the fresh drawing has none, and the
// reverse, with the first few of the former in scene coordinates.
struct Difference {
  int stray = 0;
  int lost = 0;
  int lostElsewhere = 0;
  std::string where;
  std::string lostWhere;
};

Difference Compare(const FrameBuffer& live, const FrameBuffer& fresh, const Form1& show) {
  Difference d;
  const int ox = Surface::ToPixel(show.OriginX()), oy = show.OriginY();
  std::ostringstream where, lostWhere;
  for (int y = 0; y < live.DeviceHeight(); ++y) {
    const std::uint32_t* a = live.Row(y);
    const std::uint32_t* b = fresh.Row(y);
    if (std::equal(a, a + live.DeviceWidth(), b)) continue;
    for (int x = 0; x < live.DeviceWidth(); ++x) {
      if ((a[x] != 0) == (b[x] != 0)) continue;
      if (b[x] == 0) {
        if (++d.stray <= 8) where << " (" << live.LogicalOf(x) - ox << ',' << live.LogicalOf(y) - oy << ')';
      } else {
        ++d.lost;
        // The one place where the show's own boxes take ink away from what stays:
        // server 1's cell clear, (550, 0)-(580, 30), includes the row of the
        // asterisk at (560, 30) that hangs from it.
        const int sx = live.LogicalOf(x) - ox, sy = live.LogicalOf(y) - oy;
        if (!(sx >= 550 && sx <= 580 && sy >= 0 && sy <= 30) && ++d.lostElsewhere <= 8)
          lostWhere << " (" << sx << ',' << sy << ')';
      }
    }
  }
  d.where = where.str();
  d.lostWhere = lostWhere.str();
  return d;
}

constexpr std::uint64_t kSeed = 20240611;

class CleanSceneTest : public ::testing::TestWithParam<int> {};

TEST_P(CleanSceneTest, AMinuteOfTheShowLeavesNoInkWhereNothingIsDrawnNow) {
  const Config config{kSeed, 1920 * GetParam() / 96, 1080 * GetParam() / 96, GetParam()};
  FreeTypeGlyphs glyphs;
  HeadlessShow show(config, glyphs);
  TextRecorder texts;
  show.SetDrawingObserver(&texts);
  Reference reference(config, glyphs);

  std::vector<Step> graph;
  double lastTime = 0;
  int completions[3] = {0, 0, 0}, busyCompletions = 0, episodes = 0, compared = 0;
  std::string letters;
  int failures = 0, lostEvents = 0, maxLost = 0;
  show.Run([&](const Moment& m) {
    const Form1& form = show.Show();
    const QueueModel& model = form.Model();
    if (m.EventInEpisode == 1) {
      graph.clear();
      lastTime = 0;
    }
    const bool arrival = m.Kind == QueueModel::Arrival;
    const int after = model.InSystem;
    graph.push_back({lastTime, model.SimTime, arrival ? after - 1 : after + 1, after});
    lastTime = model.SimTime;
    if (!arrival) {
      ++completions[m.Kind == QueueModel::CompletionAt1 ? 1 : 2];
      if (after + 1 >= 3) ++busyCompletions;
    } else {
      letters += model.CustomerLetter[static_cast<std::size_t>(after - 1)];
    }
    const int ox = Surface::ToPixel(form.OriginX()), oy = form.OriginY();
    const auto w = texts.last.find({ox + 321, oy + 102});
    const std::string wText = w == texts.last.end() ? std::string{} : w->second;
    const Difference d = Compare(show.Buffer(), reference.Draw(form, show.Drawing().ForeColour(), graph, wText), form);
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
  for (char c : std::string("JQWMTAVY")) EXPECT_NE(letters.find(c), std::string::npos) << c << " never walked";
  std::printf("%d events compared over %d episodes, %.1f s of show, completions %d + %d (%d with L >= 3); "
              "the asterisk under server 1 short of ink after %d events, at most %d device pixels\n",
              compared, episodes, static_cast<double>(show.ShowTimeNs()) / 1e9, completions[1], completions[2],
              busyCompletions, lostEvents, maxLost);
}

INSTANTIATE_TEST_SUITE_P(Dpis, CleanSceneTest, ::testing::Values(96, 144));

}  // namespace
}  // namespace qs
