// QtSurface: the show's drawing surface on Qt, a retained QImage.
//
// The image holds the window's whole content at the screen's device pixel ratio,
// so the logical layout is the same on every display and sharp on a HiDPI one.
// Lines and boxes are written straight into the image as whole device pixels (no
// antialiasing: a logical pixel (x, y) covers the device pixels
// [floor(x * dpr), floor((x + 1) * dpr)) in each direction), so an erase box takes
// away exactly what a line put there. Text is antialiased, in the application's
// default typeface: runs of one or two bytes (the customers' letters, the slot
// and axis numbers) are rendered once into a coverage mask and then blended
// straight into the image, since a walking letter is drawn 80 times a second;
// longer runs go through QPainter.
//
// Everything painted is collected in a dirty region (logical pixels); Flush hands
// that region to OnPresent, which the window turns into a repaint of just that
// part.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QSize>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "surface/Surface.h"

namespace qs {

class QtSurface final : public Surface {
 public:
  // logicalDpi sets how large a point is, as on the screen the image is shown on.
  QtSurface(QSize logicalSize, qreal devicePixelRatio, qreal logicalDpi);
  ~QtSurface() override;

  // The pixels; text still being painted is finished first.
  [[nodiscard]] const QImage& Image() const;
  [[nodiscard]] QSize LogicalSize() const { return logical_; }
  [[nodiscard]] qreal DevicePixelRatio() const { return dpr_; }
  // What was painted since the last present, in logical pixels.
  [[nodiscard]] const QRegion& DirtyRegion() const { return dirty_; }
  // Presents the dirty region (Refresh does the same).
  void Flush() { Present(); }

  // Receives each presented region; the saver window repaints it from Image().
  std::function<void(const QRegion&)> OnPresent;
  // Shows or hides whatever displays the surface.
  std::function<void(bool)> OnVisible;

 protected:
  void PaintLine(Pixel a, Pixel b, Rgb colour) override;
  void PaintBox(Pixel topLeft, Pixel bottomRight, Rgb colour) override;
  void PaintText(Pixel at, std::string_view utf8, int points, Rgb colour) override;
  void PaintClear() override;
  void Present() override;
  void SetVisible(bool visible) override;
  [[nodiscard]] int LineHeight(int points) const override;

 private:
  // Fills the logical pixels x0..x1, y0..y1 (inclusive, x0 <= x1, y0 <= y1), cut to
  // the image; returns the logical rectangle actually covered.
  QRect FillPixels(int x0, int y0, int x1, int y1, Rgb colour);

  // The default typeface at a size, with its metrics for this image, made once.
  struct Face {
    QFont font;
    QFontMetrics metrics;
    int inkLeft;   // how far glyphs may reach left of the text position
    int inkRight;  // and right of the advance
    int baseline;  // below the text position: the cap height
  };
  const Face& FaceOf(int points) const;

  // A short run's coverage (0..255) at device resolution, placed relative to the
  // device pixel of the text position.
  struct Mask {
    QImage coverage;  // Format_Grayscale8
    QPoint offset;    // device pixels
    QRect box;        // logical, relative to the text position
  };
  static constexpr std::size_t kMaskedBytes = 2;
  const Mask& MaskOf(int points, std::string_view utf8);
  void BlendMask(Pixel at, const Mask& mask, Rgb colour);
  // One painter serves all text between two presents; it is ended before anyone
  // reads the image.
  QPainter& TextPainter();
  void EndText() const;

  QSize logical_;
  qreal dpr_;
  QImage image_;
  QRegion dirty_;
  mutable std::map<int, std::unique_ptr<Face>> faces_;
  std::map<std::pair<int, std::string>, Mask> masks_;
  mutable QPainter painter_;
};

}  // namespace qs
