// QtSurface: lines and boxes as exact device pixels at device pixel ratios 1, 1.5
// and 2, text at its position and size, and the dirty region that a present hands on.
#include <gtest/gtest.h>

#include <QImage>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "platform/qt/QtSurface.h"

namespace qs {
namespace {

constexpr Rgb kWarm = RGB(255, 214, 133);
constexpr Rgb kOther = RGB(255, 240, 190);
constexpr int kW = 40;
constexpr int kH = 24;

using Cells = std::set<std::pair<int, int>>;

// The logical pixel a device coordinate belongs to: the x with
// floor(x * dpr) <= d < floor((x + 1) * dpr).
int LogicalOf(int d, qreal dpr) {
  int x = static_cast<int>(std::floor(d / dpr));
  while (std::floor((x + 1) * dpr) <= d) ++x;
  while (std::floor(x * dpr) > d) --x;
  return x;
}

Rgb At(const QImage& image, int dx, int dy) {
  const QRgb p = image.pixel(dx, dy);
  return RGB(qRed(p), qGreen(p), qBlue(p));
}

// Every device pixel of the image is `colour` where its logical pixel is in
// `cells` and black elsewhere.
void ExpectExactly(const QtSurface& s, const Cells& cells, Rgb colour) {
  const QImage& image = s.Image();
  const qreal dpr = s.DevicePixelRatio();
  int wrong = 0;
  for (int dy = 0; dy < image.height(); ++dy) {
    for (int dx = 0; dx < image.width(); ++dx) {
      const bool inside = cells.count({LogicalOf(dx, dpr), LogicalOf(dy, dpr)}) != 0;
      if (At(image, dx, dy) != (inside ? colour : kBlack)) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0) << "device pixels off the expected pattern at dpr " << dpr;
}

Cells Rect(int x0, int y0, int x1, int y1) {
  Cells cells;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (x >= 0 && y >= 0 && x < kW && y < kH) cells.insert({x, y});
  return cells;
}

class QtSurfaceAtRatio : public ::testing::TestWithParam<qreal> {
 protected:
  QtSurface surface_{QSize(kW, kH), GetParam(), 96};
};

struct LineCase {
  float x1, y1, x2, y2;
  Cells cells;
};

TEST_P(QtSurfaceAtRatio, LinesCoverBothEndPointsInExactlyTheColour) {
  const std::vector<LineCase> cases = {
      {3, 5, 20, 5, Rect(3, 5, 20, 5)},                     // horizontal
      {20, 5, 3, 5, Rect(3, 5, 20, 5)},                     // the same, reversed
      {7, 2, 7, 15, Rect(7, 2, 7, 15)},                     // vertical
      {2.5f, 6.4f, 11.5f, 5.6f, Rect(2, 6, 12, 6)},         // rounded, halves to even: 2.5 -> 2, 11.5 -> 12
      {0, 0, 3, 1, Cells{{0, 0}, {1, 0}, {2, 1}, {3, 1}}},  // Bresenham
      {-10, 20, 5, 20, Rect(0, 20, 5, 20)},                 // cut at the left edge
      {35, 23, 60, 23, Rect(35, 23, 39, 23)},               // and at the right
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "line " << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
    surface_.ClearSurface();
    surface_.DrawLine(c.x1, c.y1, c.x2, c.y2, kWarm);
    ExpectExactly(surface_, c.cells, kWarm);
  }
}

TEST_P(QtSurfaceAtRatio, ZeroLengthLineLeavesNothing) {
  surface_.Flush();
  surface_.DrawLine(9, 9, 9, 9, kWarm);
  surface_.DrawLine(9.2f, 9.4f, 8.8f, 8.6f, kWarm);  // both ends round to (9, 9)
  ExpectExactly(surface_, {}, kWarm);
  EXPECT_TRUE(surface_.DirtyRegion().isEmpty());
}

TEST_P(QtSurfaceAtRatio, EraseBoxTakesAwayExactlyItsPixelsEdgesIncluded) {
  surface_.FillBox(2, 2, 30, 20, kWarm);
  surface_.FillBox(10, 5, 5, 12, kBlack);  // corners in either order
  Cells expected = Rect(2, 2, 30, 20);
  for (const auto& cell : Rect(5, 5, 10, 12)) expected.erase(cell);
  ExpectExactly(surface_, expected, kWarm);

  // A line drawn and erased by the box over its own pixels leaves nothing behind.
  surface_.ClearSurface();
  surface_.DrawLine(4, 8, 25, 8, kOther);
  surface_.FillBox(4, 8, 25, 8, kBlack);
  ExpectExactly(surface_, {}, kOther);
}

TEST_P(QtSurfaceAtRatio, PresentHandsOnOnlyWhatChangedSinceTheLast) {
  std::vector<QRegion> presented;
  surface_.OnPresent = [&](const QRegion& r) { presented.push_back(r); };
  surface_.Flush();
  presented.clear();

  surface_.DrawLine(3, 4, 12, 4, kWarm);
  surface_.FillBox(20, 10, 22, 15, kOther);
  surface_.Refresh();
  ASSERT_EQ(presented.size(), 1u);
  EXPECT_EQ(presented[0], QRegion(QRect(3, 4, 10, 1)) + QRegion(QRect(20, 10, 3, 6)));
  EXPECT_TRUE(surface_.DirtyRegion().isEmpty());

  surface_.Flush();  // nothing new: nothing to present
  EXPECT_EQ(presented.size(), 1u);

  surface_.FillBox(-5, -5, 100, 2, kBlack);  // cut to the surface
  surface_.Flush();
  ASSERT_EQ(presented.size(), 2u);
  EXPECT_EQ(presented[1], QRegion(QRect(0, 0, kW, 3)));

  surface_.ClearSurface();
  surface_.Flush();
  ASSERT_EQ(presented.size(), 3u);
  EXPECT_EQ(presented[2], QRegion(QRect(0, 0, kW, kH)));
}

INSTANTIATE_TEST_SUITE_P(Ratios, QtSurfaceAtRatio, ::testing::Values(1.0, 1.5, 2.0));

// The ink of what was painted: its bounding box in device pixels and its brightest
// pixel.
struct Ink {
  QRect box;
  Rgb brightest = kBlack;
};

Ink InkOf(const QImage& image) {
  Ink ink;
  int best = -1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const Rgb p = At(image, x, y);
      if (p == kBlack) continue;
      ink.box |= QRect(x, y, 1, 1);
      if (p.r + p.g + p.b > best) {
        best = p.r + p.g + p.b;
        ink.brightest = p;
      }
    }
  }
  return ink;
}

TEST(QtSurfaceText, StandsBelowAndRightOfTheTextPositionInTheForeColour) {
  QtSurface surface(QSize(200, 80), 1.0, 96);
  std::vector<QRegion> presented;
  surface.OnPresent = [&](const QRegion& r) { presented.push_back(r); };
  surface.SetForeColour(kWarm);
  surface.SetFontSize(10);
  surface.DrawLine(20, 30, 20, 30);
  surface.PrintItems({"HW=", std::int16_t{17}});
  const Ink ink = InkOf(surface.Image());
  ASSERT_FALSE(ink.box.isEmpty());
  EXPECT_GE(ink.box.left(), 20);
  EXPECT_GE(ink.box.top(), 30);
  EXPECT_LT(ink.box.top(), 30 + 8);  // capitals start near the top of the line
  EXPECT_EQ(ink.brightest, kWarm);   // antialiased edges are darker, the body is the colour
  surface.Flush();
  ASSERT_EQ(presented.size(), 1u);
  EXPECT_TRUE(presented[0].contains(ink.box)) << "the present must carry all of the text";
}

// 10 and 25 points at 96 dpi: capitals about 10 and 24 logical pixels high, and
// twice as many device pixels at a ratio of 2, in the same logical place.
TEST(QtSurfaceText, PointSizesKeepTheirLogicalSizeAtEveryRatio) {
  for (int points : {10, 25}) {
    QRectF logical[2];
    for (int i = 0; i < 2; ++i) {
      const qreal dpr = i == 0 ? 1.0 : 2.0;
      QtSurface surface(QSize(120, 60), dpr, 96);
      surface.SetForeColour(kWarm);
      surface.SetFontSize(points);
      surface.DrawLine(10, 10, 10, 10);
      surface.PrintItems({"H"});
      const QRect box = InkOf(surface.Image()).box;
      logical[i] = QRectF(box.left() / dpr, box.top() / dpr, box.width() / dpr, box.height() / dpr);
    }
    SCOPED_TRACE(testing::Message() << points << " points");
    const double capital = points * 96.0 / 72.0 * 0.73;  // cap height of a common sans face
    EXPECT_NEAR(logical[0].height(), capital, capital * 0.2);
    EXPECT_NEAR(logical[1].height(), logical[0].height(), 1.5);
    EXPECT_NEAR(logical[1].top(), logical[0].top(), 1.5);
    EXPECT_NEAR(logical[1].left(), logical[0].left(), 1.5);
  }
}

// Short runs (letters, slot numbers) are blended from a cached mask, longer ones
// painted: the same glyph comes out the same either way, over black and over a
// colour, and a cached letter drawn again elsewhere is the same letter.
TEST(QtSurfaceText, CachedAndPaintedRunsAgree) {
  for (const qreal dpr : {1.0, 2.0}) {
    SCOPED_TRACE(testing::Message() << "dpr " << dpr);
    QtSurface cached(QSize(160, 60), dpr, 96), painted(QSize(160, 60), dpr, 96);
    for (QtSurface* s : {&cached, &painted}) {
      s->FillBox(0, 30, 159, 59, kOther);  // the lower half over a colour
      s->SetForeColour(kWarm);
      s->SetFontSize(25);
    }
    cached.DrawLine(10, 20, 10, 20);
    cached.PrintItems({"M"});
    cached.DrawLine(90, 20, 90, 20);
    cached.PrintItems({"M"});
    painted.DrawLine(10, 20, 10, 20);
    painted.PrintItems({"M     ."});  // long enough to be painted; the dot lies far right
    const QImage& a = cached.Image();
    const QImage& b = painted.Image();
    int worst = 0, inked = 0, same = 0;
    const int right = static_cast<int>(70 * dpr);
    for (int y = 0; y < a.height(); ++y) {
      for (int x = 0; x < right; ++x) {
        const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
        worst = std::max(
            {worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        inked += p != b.pixel(x, static_cast<int>(y < 30 * dpr ? 0 : 59 * dpr));
        same += p == a.pixel(x + static_cast<int>(80 * dpr), y);
      }
    }
    EXPECT_GT(inked, 100);
    EXPECT_LE(worst, 24) << "the blended letter differs from the painted one";
    EXPECT_EQ(same, right * a.height()) << "the second letter is not the first one again";
  }
}

}  // namespace
}  // namespace qs
