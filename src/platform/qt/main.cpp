// queuesaver: the Linux program. Module1's Main on Qt.
//
// The command line is the arguments joined by single blanks, so the switches read
// as the Windows screen-saver host passes them (/s, /c:123, /p 4711, /a). A second
// instance of the same user on the same display ends at once and silently,
// whatever its switch; then the switch decides: the password message, the settings
// dialog, nothing at all for the preview, or the saver.
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <string>

#include "platform/qt/Form1Window.h"
#include "platform/qt/Form2Dialog.h"
#include "platform/qt/PasswordMessage.h"
#include "platform/qt/QtHost.h"
#include "platform/qt/SingleInstance.h"
#include "queue/Uniform.h"
#include "saver/Form1.h"
#include "startup/Dispatch.h"

namespace {

std::string CommandLineOf(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return line;
}

// Loads Form1: the start sequence and the show run inside Form_Load, and the
// program ends from there.
int RunSaver() {
  qs::Form1Window window(QGuiApplication::primaryScreen());
  qs::QtHost host(window, qs::EndProcessNow);
  qs::EngineUniform uniform;
  qs::Form1 form(host, window.Surface(), uniform);
  window.SetForm(&form);
  form.Form_Load();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  qs::SingleInstance instance;
  if (instance.Acquire(qs::InstanceName(::getuid(), qs::CurrentDisplayName())) ==
      qs::SingleInstance::Claim::HeldElsewhere)
    return 0;

  const qs::Action action = qs::Dispatch(CommandLineOf(argc, argv));
  if (action == qs::Action::EndAtOnce) return 0;  // no preview is drawn, no window made

  QApplication app(argc, argv);
  switch (action) {
    case qs::Action::PasswordMessage: {
      const auto box = qs::MakePasswordMessage();
      box->exec();
      return 0;
    }
    case qs::Action::SettingsDialog: {
      qs::Form2Dialog form2(qs::EndProcessNow);
      form2.Form_Load();
      return QApplication::exec();
    }
    case qs::Action::Saver:
    case qs::Action::EndAtOnce:
      break;
  }
  return RunSaver();
}
