// The real widgets under the offscreen platform: the settings dialog read back
// from its live controls and every way of closing it, the password message, the
// saver window's properties and input, its host's pacing, and one whole saver run.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "platform/qt/Form1Window.h"
#include "platform/qt/Form2Dialog.h"
#include "platform/qt/PasswordMessage.h"
#include "platform/qt/QtHost.h"
#include "queue/Uniform.h"
#include "saver/Form1.h"
#include "startup/Dispatch.h"
#include "startup/Form2Table.h"

namespace qs {
namespace {

QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

void SendKey(QWidget* to, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QCoreApplication::sendEvent(to, &press);
}

void SendMouse(QWidget* to, QEvent::Type type, QPointF at) {
  QMouseEvent event(type, at, to->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                    type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(to, &event);
}

// --- Form2 -------------------------------------------------------------------

TEST(Form2Dialog, ControlsAreBuiltFromTheTableAtTheirPixelGeometry) {
  Form2Dialog dialog([] {});
  dialog.Form_Load();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("設定"));
  EXPECT_EQ(dialog.size(), QSize(340, 246));
  EXPECT_EQ(dialog.minimumSize(), QSize(340, 246));  // fixed: it cannot be resized
  EXPECT_EQ(dialog.maximumSize(), QSize(340, 246));
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_FALSE(dialog.isModal());
  EXPECT_EQ(dialog.font(), QApplication::font());  // the default typeface and size

  const Qt::WindowFlags flags = dialog.windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::MSWindowsFixedSizeDialogHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));

  const Form2Spec& table = Form2Table();
  ASSERT_EQ(table.Controls.size(), 5u);
  for (const ControlSpec& control : table.Controls) {
    SCOPED_TRACE(std::string(control.Name));
    auto* widget = dialog.findChild<QWidget*>(Q(control.Name));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->geometry(), QRect(control.Left, control.Top, control.Width, control.Height));
    EXPECT_TRUE(widget->isVisible());
    if (control.Kind == ControlKind::Label) {
      auto* label = qobject_cast<QLabel*>(widget);
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->text(), Q(control.Caption));
      EXPECT_EQ(label->alignment(), Qt::AlignLeft | Qt::AlignTop);
      EXPECT_TRUE(label->wordWrap());
    } else {
      auto* button = qobject_cast<QPushButton*>(widget);
      ASSERT_NE(button, nullptr);
      EXPECT_EQ(button->text(), Q(control.Caption));
    }
  }
  EXPECT_EQ(dialog.findChild<QLabel*>("Label3")->text(), QStringLiteral("Queue Saver contributors"));
}

TEST(Form2Dialog, EveryWayOfClosingEndsTheProgramOnce) {
  const std::vector<std::pair<const char*, std::function<void(Form2Dialog&)>>> ways = {
      {"OK", [](Form2Dialog& d) { d.findChild<QPushButton*>("Command1")->click(); }},
      {"Cancel", [](Form2Dialog& d) { d.findChild<QPushButton*>("Command2")->click(); }},
      {"close box", [](Form2Dialog& d) { d.close(); }},
      {"Escape", [](Form2Dialog& d) { SendKey(&d, Qt::Key_Escape); }},
  };
  for (const auto& [name, close] : ways) {
    SCOPED_TRACE(name);
    int ended = 0;
    Form2Dialog dialog([&] { ++ended; });
    dialog.Form_Load();
    QCoreApplication::processEvents();
    EXPECT_EQ(ended, 0);
    close(dialog);
    QCoreApplication::processEvents();
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(dialog.isVisible());
  }
}

// --- the password message ----------------------------------------------------

TEST(PasswordMessage, TextOneOkButtonNoIconAndTheProgramsTitle) {
  const auto box = MakePasswordMessage();
  EXPECT_EQ(box->text(), QStringLiteral("パスワードには対応していませんm(_ _)m"));
  EXPECT_EQ(box->windowTitle(), QStringLiteral("Queue Saver"));
  EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
  EXPECT_TRUE(box->iconPixmap().isNull());
  ASSERT_EQ(box->buttons().size(), 1);
  EXPECT_EQ(box->standardButton(box->buttons().front()), QMessageBox::Ok);
}

TEST(PasswordMessage, ClosingItReturnsFromItsLoop) {
  for (const bool byButton : {true, false}) {
    SCOPED_TRACE(byButton ? "OK" : "close box");
    const auto box = MakePasswordMessage();
    QTimer::singleShot(0, box.get(), [&box, byButton] {
      if (byButton) {
        box->buttons().front()->click();
      } else {
        box->close();
      }
    });
    box->exec();  // returns, so main returns and the program ends
    EXPECT_FALSE(box->isVisible());
  }
}

// --- Form1's window and host -------------------------------------------------

class SaverWindowTest : public ::testing::Test {
 protected:
  Form1Window window_{QGuiApplication::primaryScreen()};
  int ended_ = 0;
  QtHost host_{window_, [this] { ++ended_; }};
  EngineUniform uniform_;
  Form1 form_{host_, window_.Surface(), uniform_};

  void SetUp() override { window_.SetForm(&form_); }
};

TEST_F(SaverWindowTest, CoversThePrimaryScreenFramelessBlackOnTopWithoutTaskbarEntry) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  window_.Surface().Show();
  EXPECT_TRUE(window_.isVisible());
  EXPECT_EQ(window_.geometry(), screen);
  EXPECT_EQ(window_.Surface().LogicalSize(), screen.size());
  EXPECT_EQ(host_.ScreenPixels().Width, screen.width());
  EXPECT_EQ(host_.ScreenPixels().Height, screen.height());

  const Qt::WindowFlags flags = window_.windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(flags.testFlag(Qt::X11BypassWindowManagerHint));  // unmanaged: no taskbar entry
  EXPECT_EQ(window_.palette().color(QPalette::Window), QColor(Qt::black));
  EXPECT_TRUE(window_.hasMouseTracking());
  EXPECT_EQ(window_.focusPolicy(), Qt::StrongFocus);
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), &window_);
  EXPECT_TRUE(window_.hasFocus());

  window_.Surface().Hide();
  EXPECT_FALSE(window_.isVisible());
}

TEST_F(SaverWindowTest, ShowCursorBlanksAndRestoresTheCursor) {
  host_.ShowCursor(false);
  EXPECT_TRUE(window_.testAttribute(Qt::WA_SetCursor));
  EXPECT_EQ(window_.cursor().shape(), Qt::BlankCursor);
  host_.ShowCursor(true);
  EXPECT_EQ(window_.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(SaverWindowTest, ScreenSavingSwitchIsStateOnly) {
  EXPECT_TRUE(host_.GetScreenSaveActive());
  host_.SetScreenSaveActive(false);
  EXPECT_FALSE(host_.GetScreenSaveActive());
  host_.SetScreenSaveActive(true);
  EXPECT_TRUE(host_.GetScreenSaveActive());
}

TEST_F(SaverWindowTest, InputReachesTheHandlers) {
  // Any key, Tab and a lone modifier included, stops.
  for (const int key : {Qt::Key_Tab, Qt::Key_Shift, Qt::Key_A}) {
    EngineUniform u;
    Form1 fresh(host_, window_.Surface(), u);
    window_.SetForm(&fresh);
    SendKey(&window_, key);
    EXPECT_EQ(fresh.StopFlag(), -1) << "key " << key;
  }
  {
    EngineUniform u;
    Form1 fresh(host_, window_.Surface(), u);
    window_.SetForm(&fresh);
    SendMouse(&window_, QEvent::MouseButtonPress, QPointF(5, 5));
    EXPECT_EQ(fresh.StopFlag(), -1);
  }
  // Mouse moves arrive in logical pixels: the first latches, the same pixel again
  // does not stop, another one does.
  window_.SetForm(&form_);
  SendMouse(&window_, QEvent::MouseMove, QPointF(100.4, 50.6));
  EXPECT_EQ(form_.LatchX(), 100);
  EXPECT_EQ(form_.LatchY(), 51);
  EXPECT_EQ(form_.StopFlag(), 0);
  SendMouse(&window_, QEvent::MouseMove, QPointF(99.6, 51.2));
  EXPECT_EQ(form_.StopFlag(), 0);
  SendMouse(&window_, QEvent::MouseMove, QPointF(101, 51));
  EXPECT_EQ(form_.StopFlag(), -1);
}

TEST_F(SaverWindowTest, ExposeRepaintsFromTheSurface) {
  QtSurface& surface = window_.Surface();
  surface.Show();
  surface.FillBox(10, 10, 40, 30, RGB(255, 220, 150));
  surface.DrawLine(50, 12, 90, 12, kCyan);
  // grab() paints the whole window through paintEvent, as an expose does.
  const QImage shown = window_.grab(QRect(0, 0, 100, 40)).toImage();
  EXPECT_EQ(shown.pixelColor(10, 10), QColor(255, 220, 150));
  EXPECT_EQ(shown.pixelColor(40, 30), QColor(255, 220, 150));
  EXPECT_EQ(shown.pixelColor(41, 30), QColor(Qt::black));
  EXPECT_EQ(shown.pixelColor(70, 12), QColor(0, 255, 255));
  EXPECT_EQ(shown.pixelColor(70, 13), QColor(Qt::black));
}

TEST_F(SaverWindowTest, DispatchEventsPresentsThenWaitsForAnEventOrTheDeadline) {
  window_.Surface().Show();
  window_.Surface().FillBox(1, 1, 5, 5, kCyan);
  ASSERT_FALSE(window_.Surface().DirtyRegion().isEmpty());

  // An event already queued ends the wait long before its deadline.
  QCoreApplication::postEvent(&window_, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier));
  const std::int64_t start = host_.NowNs();
  while (form_.StopFlag() != -1 && host_.NowNs() - start < 2'000'000'000) host_.DispatchEvents(start + 5'000'000'000);
  EXPECT_EQ(form_.StopFlag(), -1);
  EXPECT_LT(host_.NowNs() - start, 2'000'000'000);
  EXPECT_TRUE(window_.Surface().DirtyRegion().isEmpty()) << "drawn but never presented";

  // A deadline already past only dispatches what is pending.
  const std::int64_t before = host_.NowNs();
  host_.DispatchEvents(before - 1'000'000);
  EXPECT_LT(host_.NowNs() - before, 1'000'000'000);
}

TEST_F(SaverWindowTest, WaitUnitsWaitsOnTheEventQueueAtLeastItsSpan) {
  window_.Surface().Show();
  const std::int64_t start = host_.NowNs();
  EXPECT_TRUE(form_.WaitUnits(8000));  // 100 ms
  EXPECT_GE(host_.NowNs() - start, 100'000'000);
  EXPECT_EQ(ended_, 0);
}

TEST_F(SaverWindowTest, TraceLinesOnlyWhenAsked) {
  testing::internal::CaptureStderr();
  host_.EpisodeTimed(16'000'000'000, 16'001'000'000);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  ::setenv("QUEUESAVER_TRACE", "1", 1);
  QtHost traced(window_, [] {});
  ::unsetenv("QUEUESAVER_TRACE");
  testing::internal::CaptureStderr();
  traced.EpisodeTimed(16'000'000'000, 16'001'000'000);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "episode scheduled_ns=16000000000 wall_ns=16001000000\n");
}

// The whole saver on the real window: it draws the show, a key ends it through the
// exit path, and the cursor and the switch are put back.
TEST_F(SaverWindowTest, ARunDrawsTheShowAndAKeyEndsIt) {
  QImage during;
  QTimer::singleShot(400, &window_, [this, &during] {
    during = window_.Surface().Image().copy();
    QCoreApplication::postEvent(&window_, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier));
  });
  form_.Form_Load();  // returns once EndProgram was called

  EXPECT_EQ(ended_, 1);
  EXPECT_FALSE(window_.isVisible());
  EXPECT_EQ(window_.cursor().shape(), Qt::ArrowCursor);
  EXPECT_TRUE(host_.GetScreenSaveActive());

  // While running, the frame stood in one warm colour (R = 255); at the end the
  // surface was cleared.
  ASSERT_FALSE(during.isNull());
  int frame = 0;
  for (int y = 0; y < during.height(); ++y) {
    for (int x = 0; x < during.width(); ++x) {
      const QRgb p = during.pixel(x, y);
      frame += qRed(p) == 255 && qGreen(p) >= 200 && qBlue(p) >= 100 && qBlue(p) < 200;
    }
  }
  EXPECT_GT(frame, 3 * 671) << "the static frame's lines";
  const QImage& after = window_.Surface().Image();
  bool black = true;
  for (int y = 0; y < after.height() && black; ++y)
    for (int x = 0; x < after.width() && black; ++x) black = (after.pixel(x, y) & 0xffffff) == 0;
  EXPECT_TRUE(black);
}

}  // namespace
}  // namespace qs
