// The real widgets under the offscreen platform: the settings dialog read back
// from its live controls and every way of closing it, and the password message.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "platform/qt/Form2Dialog.h"
#include "platform/qt/PasswordMessage.h"
#include "startup/Dispatch.h"
#include "startup/Form2Table.h"

namespace qs {
namespace {

// The length comes from the view, so the text needs no terminating null; decoding as UTF-8 keeps
// Japanese captions intact.
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// sendEvent delivers the key before it returns and does not take ownership, so the event can live
// on the stack. Going straight to the widget, it needs no keyboard focus.
void SendKey(QWidget* to, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QCoreApplication::sendEvent(to, &press);
}

// --- Form2 -------------------------------------------------------------------

TEST(Form2Dialog, ControlsAreBuiltFromTheTableAtTheirPixelGeometry) {
  Form2Dialog dialog([] {});
  // Has to run before the checks below: a child widget reports isVisible() only once its window is
  // shown.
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
    // findChild matches on objectName, so the dialog must give each control its table Name as
    // object name. geometry() is relative to the parent, as the table's Left and Top are here.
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
      // Any kind other than Label is expected to be a push button.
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
    // The callback holds a reference to the counter, which is declared first and so outlives the
    // dialog. Both are new for each way, so counts cannot carry over.
    Form2Dialog dialog([&] { ++ended; });
    dialog.Form_Load();
    // Lets the events queued by showing the dialog run first, so the zero below proves that
    // opening alone does not end the program.
    QCoreApplication::processEvents();
    EXPECT_EQ(ended, 0);
    close(dialog);
    // Gives a queued second call the chance to arrive before the count is read: 0 would mean the
    // close went unnoticed, 2 that it was reported twice.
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
    // Queued before exec() but run only once its loop is turning, so the message is closed from
    // inside that loop. With the box as context, the call is dropped if the box is destroyed
    // first. Capturing by reference is sound because exec() keeps this scope alive meanwhile.
    QTimer::singleShot(0, box.get(), [&box, byButton] {
      if (byButton) {
        box->buttons().front()->click();
      } else {
        box->close();
      }
    });
    // Should closing not end the loop, this call would block until the alarm set in OnTestStart
    // stops the run.
    box->exec();  // returns, so main returns and the program ends
    EXPECT_FALSE(box->isVisible());
  }
}

}  // namespace
}  // namespace qs
