// Form1Window: the saver's full-screen window on Qt.
//
// Frameless, covering the primary screen, black, above other windows and without
// a taskbar entry (on X11 the window manager is bypassed, as screen savers do);
// it takes the keyboard focus and tracks the mouse. It shows the QtSurface it owns
// and forwards its input to Form1's handlers: a mouse press to Form_Click, any key
// to Form_KeyDown, a mouse move to Form_MouseMove with the position in logical
// pixels.
#pragma once

#include <QWidget>

#include "platform/qt/QtSurface.h"

class QScreen;

namespace qs {

class Form1;

class Form1Window final : public QWidget {
 public:
  explicit Form1Window(QScreen* screen);

  [[nodiscard]] QtSurface& Surface() { return surface_; }
  // The handlers the input goes to; none until set.
  void SetForm(Form1* form) { form_ = form; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void ShowCovering();

  QScreen* screen_;
  QtSurface surface_;
  Form1* form_ = nullptr;
};

}  // namespace qs
