/*
 * Repaints the show's state into a second buffer laid out like the live one, then counts the
 * device pixels inked in just one of the two. CheckScene chains these steps, Draw before Compare,
 * because Compare walks both buffers by the live one's size. WritePpm stands apart and saves a
 * buffer as a whole-screen image.
 */
#include "Reference.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <vector>

#include "saver/Scene.h"

namespace qs::headless {

// The returned buffer is this object's own, so the next Draw overwrites it.
const FrameBuffer& Reference::Draw(const FrameBuffer& live, const Form1& show) {
  buffer_.Attach(live.DeviceWidth(), live.DeviceHeight(), live.Dpi());
  buffer_.SetOrigin(live.OriginX(), live.OriginY());
  show.PaintScene(surface_);
  return buffer_;
}

Difference Compare(const FrameBuffer& live, const FrameBuffer& fresh, const Form1& show) {
  Difference d;
  const int ox = Surface::ToPixel(show.OriginX()), oy = show.OriginY();
  std::ostringstream where, lostWhere;
  // From buffer column to screen column, then to logical pixels, then relative to the scene's
  // origin.
  const auto sceneX = [&](int x) { return live.LogicalOf(x + live.DeviceLeft()) - ox; };
  const auto sceneY = [&](int y) { return live.LogicalOf(y + live.DeviceTop()) - oy; };
  for (int y = 0; y < live.DeviceHeight(); ++y) {
    const std::uint32_t* a = live.Row(y);
    const std::uint32_t* b = fresh.Row(y);
    if (std::equal(a, a + live.DeviceWidth(), b)) continue;
    for (int x = 0; x < live.DeviceWidth(); ++x) {
      // Ink is any non-zero value, so two different colours at one pixel pass as equal.
      if ((a[x] != 0) == (b[x] != 0)) continue;
      const int sx = sceneX(x), sy = sceneY(y);
      if (b[x] == 0) {
        // Counting goes on past the eighth pixel; only the list of places stops.
        if (++d.stray <= 8) where << " (" << sx << ',' << sy << ')';
      } else {
        ++d.lost;
        const bool cell1 = sx >= scene::kCellX && sx <= scene::kCellRight && sy >= scene::ServerRow(1) &&
                           sy <= scene::ServerRow(1) + scene::kStep;
        if (!cell1 && ++d.lostElsewhere <= 8) lostWhere << " (" << sx << ',' << sy << ')';
      }
    }
  }
  d.where = where.str();
  d.lostWhere = lostWhere.str();
  return d;
}

Difference CheckScene(const FrameBuffer& live, const Form1& show, Reference& reference) {
  return Compare(live, reference.Draw(live, show), show);
}

bool WritePpm(const FrameBuffer& buffer, int screenWidth, int screenHeight, const std::string& path) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) return false;
  const int w = std::max(screenWidth, 1), h = std::max(screenHeight, 1);
  if (std::fprintf(file.get(), "P6\n%d %d\n255\n", w, h) < 0) return false;
  std::vector<unsigned char> row(static_cast<std::size_t>(w) * 3);
  for (int y = 0; y < h; ++y) {
    // The row is reused, so black must replace the previous line's pixels.
    std::fill(row.begin(), row.end(), 0);
    const int by = y - buffer.DeviceTop();
    if (by >= 0 && by < buffer.DeviceHeight()) {
      const std::uint32_t* pixels = buffer.Row(by);
      // Clips the buffer to the screen: with left -10 and width 100 on a screen 50 wide, x runs
      // from 0 to 49 and reads buffer columns 10 to 59.
      const int first = std::max(0, buffer.DeviceLeft());
      const int last = std::min(w, buffer.DeviceLeft() + buffer.DeviceWidth());
      for (int x = first; x < last; ++x) {
        const Rgb c = RgbOf(pixels[x - buffer.DeviceLeft()]);
        row[static_cast<std::size_t>(x) * 3] = c.r;
        row[static_cast<std::size_t>(x) * 3 + 1] = c.g;
        row[static_cast<std::size_t>(x) * 3 + 2] = c.b;
      }
    }
    if (std::fwrite(row.data(), 1, row.size(), file.get()) != row.size()) return false;
  }
  return true;
}

}  // namespace qs::headless
