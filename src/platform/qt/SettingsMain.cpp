// queuesaver-settings: the settings dialog and the password message, the Qt half
// of the Linux program. queuesaver execs it for /c, the empty command line and
// /a, with the same arguments and its single-instance claim open on a descriptor
// this program takes over; run by itself it claims the session's display server
// as queuesaver's dialogs do (InstanceKey.h), so a second instance still ends at
// once whatever program it is.
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QSet>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/posix/InstanceKey.h"
#include "platform/posix/SettingsHandOver.h"
#include "platform/posix/SingleInstance.h"
#include "platform/qt/Form2Dialog.h"
#include "platform/qt/PasswordMessage.h"
#include "startup/Dispatch.h"

namespace {

// Ends the process at once, with status 0; no destructor or handler runs.
[[noreturn]] void EndProcessNow() {
  std::fflush(nullptr);
  std::_Exit(0);
}

// Qt has a Wayland platform plugin (its package is not everywhere).
bool QtCanUseWayland() {
  for (const QString& dir : QCoreApplication::libraryPaths())
    if (!QDir(dir + QStringLiteral("/platforms")).entryList({QStringLiteral("libqwayland*")}, QDir::Files).isEmpty())
      return true;
  return false;
}

// Qt ends the process with an abort (after four lines of its own) when no
// platform it may use finds its display. Where Qt chooses the platform or is to
// run on X, that is found out first and said in one line, as the saver says it:
// an X display that opens, or else a Wayland compositor that answers and Qt's
// Wayland plugin. A platform named in QT_QPA_PLATFORM other than X is Qt's to
// decide. `server` is the session's (SessionServer). Empty when the dialog can
// be shown.
std::string DisplayProblem(qs::DisplayServer server) {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const bool onX = platform == nullptr || *platform == '\0' || std::strncmp(platform, "xcb", 3) == 0;
  if (!onX) return {};
  const char* display = std::getenv("DISPLAY");
  if (display != nullptr && *display != '\0') {
    xcb_connection_t* c = xcb_connect(display, nullptr);
    const bool open = xcb_connection_has_error(c) == 0;
    xcb_disconnect(c);
    if (open) return {};
  }
  const bool chosen = platform == nullptr || *platform == '\0';
  const bool wayland = chosen && server == qs::DisplayServer::Wayland;
  if (wayland && QtCanUseWayland()) return {};
  const std::string why = display == nullptr || *display == '\0'
                              ? std::string("no X display: DISPLAY is not set")
                              : std::string("cannot open the X display '") + display + "'";
  return wayland ? why + ", and Qt has no Wayland platform plugin for WAYLAND_DISPLAY (qt6-wayland)" : why;
}

// On Wayland a key that went down before the window could hear it (a keyboard
// that came with its key, as a virtual keyboard such as wtype's does on a seat
// that had none) reaches Qt only as its release. For the keys that close the
// dialog and the message (Escape, Return, Enter, Space) such a release is taken
// for the key, its press delivered first, unless it comes in the window's first
// moments, when it is the end of the key that started the program (a Return
// still held in a terminal).
class LateKeys final : public QObject {
 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    if (event->type() == QEvent::WindowActivate && !activated_.isValid()) activated_.start();
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (key->isAutoRepeat()) return false;
    if (event->type() == QEvent::KeyPress) {
      down_.insert(key->key());
      return false;
    }
    if (down_.remove(key->key()) || !Closes(key->key()) || !activated_.isValid() || activated_.elapsed() < kSettleMs)
      return false;
    QKeyEvent press(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
    QCoreApplication::sendEvent(target, &press);
    down_.remove(key->key());
    return false;  // the release follows: a button that has the focus clicks on Space's
  }

 private:
  static constexpr qint64 kSettleMs = 250;
  static bool Closes(int key) {
    return key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
  }
  QElapsedTimer activated_;
  QSet<int> down_;
};

// Qt's application, with the late keys taken on Wayland.
class Application final : public QApplication {
 public:
  Application(int& argc, char** argv) : QApplication(argc, argv) {
    if (platformName().startsWith(QStringLiteral("wayland"))) installEventFilter(&lateKeys_);
  }

 private:
  LateKeys lateKeys_;
};

// Shows nothing and says why when there is nowhere to show it.
bool CanShow(qs::DisplayServer server) {
  const std::string problem = DisplayProblem(server);
  if (problem.empty()) return true;
  std::fprintf(stderr, "queuesaver: %s\n", problem.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const qs::Action action = qs::Dispatch(qs::CommandLineOf(args));

  static qs::SingleInstance instance;
  const qs::DisplayServer server = qs::SessionServer();
  const std::string name = qs::InstanceName(::getuid(), qs::InstanceKey(server));
  if (!instance.Adopt(qs::kHandedClaimFd, name) && instance.Acquire(name) == qs::SingleInstance::Claim::HeldElsewhere)
    return 0;

  // The dialog's windows carry the program's name, not this file's.
  QCoreApplication::setApplicationName(QStringLiteral("queuesaver"));
  switch (action) {
    case qs::Action::EndAtOnce:
      return 0;
    case qs::Action::Saver:
      std::fprintf(stderr,
                   "queuesaver-settings: shows only the settings dialog and the password message; "
                   "the saver is queuesaver\n");
      return 2;
    case qs::Action::PasswordMessage: {
      if (!CanShow(server)) return 1;
      Application app(argc, argv);
      const auto box = qs::MakePasswordMessage();
      box->exec();
      // Ends here, as the dialog does when it unloads: Qt's Wayland plugin can
      // hang for good in its teardown (the display waits for its event thread,
      // which waits for a read that never comes), and a program left hanging
      // would keep its claim and every later /c and /a out.
      EndProcessNow();
    }
    case qs::Action::SettingsDialog: {
      if (!CanShow(server)) return 1;
      Application app(argc, argv);
      qs::Form2Dialog form2(EndProcessNow);
      form2.Form_Load();
      return QApplication::exec();
    }
  }
  return 0;
}
