#include "Reference.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>

#include "saver/Scene.h"

namespace qs::headless {

void SceneRecord::EventEnded(const QueueModel& model) {
  const int after = model.InSystem;
  const bool arrival = model.EventKind == QueueModel::Arrival;
  graph_.push_back({lastTime_, model.SimTime, arrival ? after - 1 : after + 1, after});
  lastTime_ = model.SimTime;
}

std::string SceneRecord::WText(const Form1& show) const {
  const auto w = texts_.find({Surface::ToPixel(show.OriginX()) + 321, show.OriginY() + 102});
  return w == texts_.end() ? std::string{} : w->second;
}

void SceneRecord::OnClear() {
  graph_.clear();
  lastTime_ = 0;
  texts_.clear();
}

Reference::Reference(int deviceWidth, int deviceHeight, int dpi, GlyphSource& glyphs)
    : buffer_(deviceWidth, deviceHeight, dpi), surface_(buffer_, glyphs) {}

const FrameBuffer& Reference::Draw(const Form1& show, Rgb fore, const std::vector<Step>& graph,
                                   const std::string& wText) {
  const QueueModel& m = show.Model();
  ox_ = show.OriginX();
  oy_ = static_cast<float>(show.OriginY());
  buffer_.Clear();
  surface_.SetForeColour(fore);
  surface_.SetFontSize(10);
  // The frame.
  Line(30, 291, 700, 291);
  Line(30, 121, 700, 121);
  for (int j = 0; j <= 6; ++j)
    Line(30.0f + 100.0f * static_cast<float>(j), 292, 30.0f + 100.0f * static_cast<float>(j), 298);
  for (int j = 1; j <= 5; ++j)
    Print(23.0f + 100.0f * static_cast<float>(j), 300, {std::floor(static_cast<float>(j) * 14.0f / 7.0f)});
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
  for (int j = 4; j <= QueueModel::Capacity; ++j)
    Print(static_cast<float>(610 - 30 * j), 15, {static_cast<std::int16_t>(j)});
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
  if (m.InSystem >= 2)
    letter(scene::kCellX, static_cast<float>(scene::ServerRow(m.OtherServer())), m.CustomerLetter[1]);
  for (int i = 2; i < m.InSystem; ++i)
    letter(static_cast<float>(scene::QueueSlotX(i)), static_cast<float>(scene::kQueueRow),
           m.CustomerLetter[static_cast<std::size_t>(i)]);
  return buffer_;
}

void Reference::Line(float x1, float y1, float x2, float y2) { Line(x1, y1, x2, y2, surface_.ForeColour()); }

void Reference::Line(float x1, float y1, float x2, float y2, Rgb colour) {
  surface_.DrawLine(ox_ + x1, oy_ + y1, ox_ + x2, oy_ + y2, colour);
}

void Reference::Print(float x, float y, std::initializer_list<PrintItem> items) {
  surface_.DrawLine(ox_ + x, oy_ + y, ox_ + x, oy_ + y);
  surface_.PrintItems(items);
}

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

Difference CheckScene(const FrameBuffer& live, const Form1& show, Rgb fore, const SceneRecord& record,
                      Reference& reference) {
  return Compare(live, reference.Draw(show, fore, record.Graph(), record.WText(show)), show);
}

bool WritePpm(const FrameBuffer& buffer, const std::string& path) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) return false;
  const int w = buffer.DeviceWidth(), h = buffer.DeviceHeight();
  if (std::fprintf(file.get(), "P6\n%d %d\n255\n", w, h) < 0) return false;
  std::vector<unsigned char> row(static_cast<std::size_t>(w) * 3);
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* pixels = buffer.Row(y);
    for (int x = 0; x < w; ++x) {
      const Rgb c = RgbOf(pixels[x]);
      row[static_cast<std::size_t>(x) * 3] = c.r;
      row[static_cast<std::size_t>(x) * 3 + 1] = c.g;
      row[static_cast<std::size_t>(x) * 3 + 2] = c.b;
    }
    if (std::fwrite(row.data(), 1, row.size(), file.get()) != row.size()) return false;
  }
  return true;
}

}  // namespace qs::headless
