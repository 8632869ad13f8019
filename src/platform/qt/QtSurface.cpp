#include "platform/qt/QtSurface.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace qs {

namespace {

// The first device pixel of logical coordinate v.
int DeviceEdge(int v, qreal dpr) { return static_cast<int>(std::floor(static_cast<qreal>(v) * dpr)); }

QFont FontOfSize(int points) {
  QFont font;  // the application's default typeface
  font.setPointSize(points);
  return font;
}

}  // namespace

QtSurface::QtSurface(QSize logicalSize, qreal devicePixelRatio, qreal logicalDpi)
    : logical_(logicalSize.expandedTo(QSize(1, 1))), dpr_(devicePixelRatio > 0 ? devicePixelRatio : 1.0) {
  const QSize device(DeviceEdge(logical_.width(), dpr_), DeviceEdge(logical_.height(), dpr_));
  image_ = QImage(device.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  image_.setDevicePixelRatio(dpr_);
  // The image's resolution decides the pixel size of a point; take the screen's.
  const int dotsPerMeter = static_cast<int>(std::lround((logicalDpi > 0 ? logicalDpi : 96.0) / 0.0254));
  image_.setDotsPerMeterX(dotsPerMeter);
  image_.setDotsPerMeterY(dotsPerMeter);
  image_.fill(Qt::black);
}

QRect QtSurface::FillPixels(int x0, int y0, int x1, int y1, Rgb colour) {
  const QRect covered = QRect(QPoint(x0, y0), QPoint(x1, y1)) & QRect(QPoint(0, 0), logical_);
  if (covered.isEmpty()) return {};
  const int dx0 = DeviceEdge(covered.left(), dpr_);
  const int dx1 = std::min(DeviceEdge(covered.right() + 1, dpr_), image_.width());
  const int dy0 = DeviceEdge(covered.top(), dpr_);
  const int dy1 = std::min(DeviceEdge(covered.bottom() + 1, dpr_), image_.height());
  const QRgb value = qRgb(colour.r, colour.g, colour.b);
  for (int y = dy0; y < dy1; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image_.scanLine(y));
    std::fill(row + dx0, row + dx1, value);
  }
  return covered;
}

void QtSurface::PaintLine(Pixel a, Pixel b, Rgb colour) {
  if (a.x == b.x || a.y == b.y) {
    dirty_ += FillPixels(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y), colour);
    return;
  }
  // Bresenham over logical pixels, both end points included.
  const int dx = std::abs(b.x - a.x), sx = a.x < b.x ? 1 : -1;
  const int dy = -std::abs(b.y - a.y), sy = a.y < b.y ? 1 : -1;
  int error = dx + dy;
  for (int x = a.x, y = a.y;;) {
    FillPixels(x, y, x, y, colour);
    if (x == b.x && y == b.y) break;
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x += sx;
    }
    if (twice <= dx) {
      error += dx;
      y += sy;
    }
  }
  dirty_ += QRect(QPoint(std::min(a.x, b.x), std::min(a.y, b.y)), QPoint(std::max(a.x, b.x), std::max(a.y, b.y))) &
            QRect(QPoint(0, 0), logical_);
}

void QtSurface::PaintBox(Pixel topLeft, Pixel bottomRight, Rgb colour) {
  dirty_ += FillPixels(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y, colour);
}

void QtSurface::PaintText(Pixel at, std::string_view utf8, int points, Rgb colour) {
  const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  const QFont font = FontOfSize(points);
  const QFontMetrics metrics(font, &image_);
  const QPointF baseline(at.x, at.y + metrics.ascent());
  {
    QPainter painter(&image_);  // logical coordinates: the painter scales by the image's ratio
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(QColor(colour.r, colour.g, colour.b));
    painter.drawText(baseline, text);
  }
  // The advance box, widened by what glyphs may overhang it.
  const QRect advance(at.x, at.y, metrics.horizontalAdvance(text), metrics.height());
  const QRect ink = metrics.boundingRect(text).translated(baseline.toPoint());
  dirty_ += advance.united(ink).adjusted(-2, -2, 2, 2) & QRect(QPoint(0, 0), logical_);
}

void QtSurface::PaintClear() {
  image_.fill(Qt::black);
  dirty_ = QRegion(QRect(QPoint(0, 0), logical_));
}

void QtSurface::Present() {
  if (dirty_.isEmpty()) return;
  QRegion presented;
  presented.swap(dirty_);
  if (OnPresent) OnPresent(presented);
}

void QtSurface::SetVisible(bool visible) {
  if (OnVisible) OnVisible(visible);
}

int QtSurface::LineHeight(int points) const { return QFontMetrics(FontOfSize(points), &image_).lineSpacing(); }

}  // namespace qs
