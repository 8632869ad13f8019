/*
 * Paints lines, boxes and text into one QImage and passes the changed area to whoever displays it.
 * Fills and short text write pixel rows directly, while longer text uses a QPainter left open
 * between calls, so that painter is ended before the image is handed out, cleared or presented.
 * Paint calls add the logical rectangle they touched, cut to the surface, to the dirty region,
 * which Present empties before calling OnPresent. Fonts and masks are cached on first use and kept
 * as long as the surface.
 */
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

}  // namespace

QtSurface::QtSurface(QSize logicalSize, qreal devicePixelRatio, qreal logicalDpi)
    : logical_(logicalSize.expandedTo(QSize(1, 1))), dpr_(devicePixelRatio > 0 ? devicePixelRatio : 1.0) {
  // Rounded down like every other edge: 1366 logical pixels at ratio 1.25 give 1707 device pixels,
  // not 1708.
  const QSize device(DeviceEdge(logical_.width(), dpr_), DeviceEdge(logical_.height(), dpr_));
  image_ = QImage(device.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  image_.setDevicePixelRatio(dpr_);
  // The image's resolution decides the pixel size of a point; take the screen's.
  const int dotsPerMeter = static_cast<int>(std::lround((logicalDpi > 0 ? logicalDpi : 96.0) / 0.0254));
  // At 96 dots per inch this is 3780. It has to be set before any font is measured, since FaceOf
  // takes its metrics against this image.
  image_.setDotsPerMeterX(dotsPerMeter);
  image_.setDotsPerMeterY(dotsPerMeter);
  image_.fill(Qt::black);
}

QtSurface::~QtSurface() { EndText(); }

const QImage& QtSurface::Image() const {
  EndText();
  return image_;
}

const QtSurface::Face& QtSurface::FaceOf(int points) const {
  std::unique_ptr<Face>& face = faces_[points];
  if (!face) {
    QFont font;  // the application's default typeface
    font.setPointSize(points);
    QFontMetrics metrics(font, &image_);
    // A negative bearing means ink outside the advance box. A minimum left bearing of -3 gives
    // inkLeft 5, a positive one gives just the 2 spare pixels.
    face = std::make_unique<Face>(Face{font, metrics, std::max(0, -metrics.minLeftBearing()) + 2,
                                       std::max(0, -metrics.minRightBearing()) + 2, metrics.capHeight()});
  }
  return *face;
}

QPainter& QtSurface::TextPainter() {
  if (!painter_.isActive()) {
    painter_.begin(&image_);  // logical coordinates: the painter scales by the image's ratio
    painter_.setRenderHint(QPainter::TextAntialiasing);
  }
  return painter_;
}

void QtSurface::EndText() const {
  if (painter_.isActive()) painter_.end();
}

QRect QtSurface::FillPixels(int x0, int y0, int x1, int y1, Rgb colour) {
  // The raster painter writes straight into the same pixels, so its text and these
  // writes land in the order they were made; the image stays unshared (no copy).
  const QRect covered = QRect(QPoint(x0, y0), QPoint(x1, y1)) & QRect(QPoint(0, 0), logical_);
  if (covered.isEmpty()) return {};
  const int dx0 = DeviceEdge(covered.left(), dpr_);
  // The end is the next logical pixel's first device pixel, so neighbours neither overlap nor
  // leave gaps. At ratio 1.25, logical pixel 2 covers device pixel 2 and logical pixel 3 covers 3
  // and 4.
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
    // Sorted because FillPixels needs its corners in ascending order, while a line may run either
    // way.
    dirty_ += FillPixels(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y), colour);
    return;
  }
  // Bresenham over logical pixels, both end points included.
  const int dx = std::abs(b.x - a.x), sx = a.x < b.x ? 1 : -1;
  const int dy = -std::abs(b.y - a.y), sy = a.y < b.y ? 1 : -1;
  // dy is negative, so error balances the two axes. From (0,0) to (3,1) it starts at 2 and the
  // loop fills (0,0), (1,0), (2,1), (3,1).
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
  // The bounding box is added once, instead of growing the region by a rectangle for each pixel.
  dirty_ += QRect(QPoint(std::min(a.x, b.x), std::min(a.y, b.y)), QPoint(std::max(a.x, b.x), std::max(a.y, b.y))) &
            QRect(QPoint(0, 0), logical_);
}

void QtSurface::PaintBox(Pixel topLeft, Pixel bottomRight, Rgb colour) {
  dirty_ += FillPixels(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y, colour);
}

const QtSurface::Mask& QtSurface::MaskOf(int points, std::string_view utf8) {
  // Colour is not part of the key, because a mask holds only coverage and BlendMask applies the
  // colour. References into a std::map survive later insertions, so the returned mask stays valid.
  const auto key = std::make_pair(points, std::string(utf8));
  if (const auto found = masks_.find(key); found != masks_.end()) return found->second;

  const Face& face = FaceOf(points);
  const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  const QRect box(-face.inkLeft, face.baseline - face.metrics.ascent() - 2,
                  face.metrics.horizontalAdvance(text) + face.inkLeft + face.inkRight, face.metrics.height() + 4);
  // White on black, at the image's ratio and resolution: each pixel's grey is the
  // glyphs' coverage.
  QImage render(static_cast<int>(std::ceil(box.width() * dpr_)), static_cast<int>(std::ceil(box.height() * dpr_)),
                QImage::Format_RGB32);
  render.setDevicePixelRatio(dpr_);
  render.setDotsPerMeterX(image_.dotsPerMeterX());
  render.setDotsPerMeterY(image_.dotsPerMeterY());
  render.fill(Qt::black);
  {
    QPainter painter(&render);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(face.font);
    painter.setPen(Qt::white);
    // Shifts the box's corner to the render's origin. With ascent 12 and baseline 9 the box top is
    // -5, so the text's baseline lands at 14, two pixels below the ascent.
    painter.drawText(QPointF(-box.left(), -box.top() + face.baseline), text);
  }
  Mask mask{render.convertToFormat(QImage::Format_Grayscale8),
            QPoint(static_cast<int>(std::floor(box.left() * dpr_)), static_cast<int>(std::floor(box.top() * dpr_))),
            box};
  return masks_.emplace(key, std::move(mask)).first->second;
}

void QtSurface::BlendMask(Pixel at, const Mask& mask, Rgb colour) {
  const int ox = DeviceEdge(at.x, dpr_) + mask.offset.x();
  const int oy = DeviceEdge(at.y, dpr_) + mask.offset.y();
  // Clipped to the image, so text partly or wholly outside it never indexes beyond a row.
  const int x0 = std::max(0, ox), x1 = std::min(image_.width(), ox + mask.coverage.width());
  const int y0 = std::max(0, oy), y1 = std::min(image_.height(), oy + mask.coverage.height());
  for (int y = y0; y < y1; ++y) {
    const uchar* cover = mask.coverage.constScanLine(y - oy);
    auto* row = reinterpret_cast<QRgb*>(image_.scanLine(y));
    for (int x = x0; x < x1; ++x) {
      const int c = cover[x - ox];
      if (c == 0) continue;
      const QRgb d = row[x];
      // Adding 127 rounds to nearest. Full coverage gives exactly the text colour; coverage 128 of
      // 200 over 0 gives 100.
      const auto mix = [c](int fore, int back) { return (fore * c + back * (255 - c) + 127) / 255; };
      row[x] = qRgb(mix(colour.r, qRed(d)), mix(colour.g, qGreen(d)), mix(colour.b, qBlue(d)));
    }
  }
  dirty_ += mask.box.translated(at.x, at.y) & QRect(QPoint(0, 0), logical_);
}

void QtSurface::PaintText(Pixel at, std::string_view utf8, int points, Rgb colour) {
  // Counted in bytes, so a single two-byte UTF-8 character is masked too. The limit also keeps the
  // mask cache small.
  if (utf8.size() <= kMaskedBytes) {
    BlendMask(at, MaskOf(points, utf8), colour);
    return;
  }
  const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  const Face& face = FaceOf(points);
  QPainter& painter = TextPainter();
  painter.setFont(face.font);
  painter.setPen(QColor(colour.r, colour.g, colour.b));
  painter.drawText(QPointF(at.x, at.y + face.baseline), text);
  // The line's box, widened by what glyphs may reach beyond it.
  const QRect box(at.x, at.y + face.baseline - face.metrics.ascent(), face.metrics.horizontalAdvance(text),
                  face.metrics.height());
  dirty_ += box.adjusted(-face.inkLeft, -2, face.inkRight, 2) & QRect(QPoint(0, 0), logical_);
}

void QtSurface::PaintClear() {
  EndText();
  image_.fill(Qt::black);
  // Replaces whatever was collected, since the whole surface has changed.
  dirty_ = QRegion(QRect(QPoint(0, 0), logical_));
}

void QtSurface::Present() {
  EndText();
  if (dirty_.isEmpty()) return;
  QRegion presented;
  // Emptied before the callback, so anything painted while it runs is kept for the next present.
  // With no OnPresent set, the region is dropped.
  presented.swap(dirty_);
  if (OnPresent) OnPresent(presented);
}

void QtSurface::SetVisible(bool visible) {
  if (OnVisible) OnVisible(visible);
}

int QtSurface::LineHeight(int points) const { return FaceOf(points).metrics.lineSpacing(); }

}  // namespace qs
