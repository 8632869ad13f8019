#include "platform/qt/Form1Window.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include "saver/Form1.h"

namespace qs {

Form1Window::Form1Window(QScreen* screen)
    : screen_(screen), surface_(screen->geometry().size(), screen->devicePixelRatio(), screen->logicalDotsPerInch()) {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
  setWindowTitle(QStringLiteral("Form1"));
  setScreen(screen);
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);
  // paintEvent covers every pixel it is asked for, from the surface.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setGeometry(screen->geometry());

  // Painted at once, not queued: the present comes right before the show waits, so
  // the wait then sleeps undisturbed instead of waking again to paint.
  surface_.OnPresent = [this](const QRegion& region) { repaint(region); };
  surface_.OnVisible = [this](bool visible) {
    if (visible) {
      ShowCovering();
    } else {
      hide();
    }
  };
}

void Form1Window::ShowCovering() {
  setGeometry(screen_->geometry());
  // Without a window manager in the way (X11, the offscreen platform) the geometry
  // alone covers the screen; elsewhere the compositor is asked for full screen.
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("xcb") || platform == QLatin1String("offscreen")) {
    show();
  } else {
    showFullScreen();
  }
  raise();
  activateWindow();
  setFocus(Qt::OtherFocusReason);
}

// Every key press is taken here, before QWidget can use Tab for moving the focus.
bool Form1Window::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    if (form_ != nullptr) form_->Form_KeyDown();
    return true;
  }
  return QWidget::event(event);
}

void Form1Window::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QImage& image = surface_.Image();
  const qreal dpr = surface_.DevicePixelRatio();
  for (const QRect& r : event->region()) {
    const QRectF source(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr);
    painter.drawImage(QRectF(r), image, source);
  }
}

void Form1Window::mousePressEvent(QMouseEvent* /*event*/) {
  if (form_ != nullptr) form_->Form_Click();
}

void Form1Window::mouseMoveEvent(QMouseEvent* event) {
  if (form_ == nullptr) return;
  const QPointF at = event->position();
  form_->Form_MouseMove(static_cast<float>(at.x()), static_cast<float>(at.y()));
}

}  // namespace qs
