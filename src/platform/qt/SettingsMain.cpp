// queuesaver-settings: the settings dialog and the password message, the Qt half
// of the Linux program. queuesaver execs it for /c, the empty command line and
// /a, with the same arguments and its single-instance claim open on a descriptor
// this program takes over; run by itself it claims the display as queuesaver
// does, so a second instance still ends at once whatever program it is.
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/qt/Form2Dialog.h"
#include "platform/qt/PasswordMessage.h"
#include "platform/x11/Launch.h"
#include "platform/x11/SingleInstance.h"
#include "startup/Dispatch.h"

namespace {

// Ends the process at once, with status 0; no destructor or handler runs.
[[noreturn]] void EndProcessNow() {
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const qs::Action action = qs::Dispatch(qs::CommandLineOf(args));

  static qs::SingleInstance instance;
  const std::string name = qs::InstanceName(::getuid(), qs::CurrentDisplayName());
  if (!instance.Adopt(qs::kHandedClaimFd, name) &&
      instance.Acquire(name) == qs::SingleInstance::Claim::HeldElsewhere)
    return 0;

  // The dialog's windows carry the program's name, not this file's.
  QCoreApplication::setApplicationName(QStringLiteral("queuesaver"));
  switch (action) {
    case qs::Action::EndAtOnce:
      return 0;
    case qs::Action::Saver:
      std::fprintf(stderr, "queuesaver-settings: shows only the settings dialog and the password message; "
                           "the saver is queuesaver\n");
      return 2;
    case qs::Action::PasswordMessage: {
      QApplication app(argc, argv);
      const auto box = qs::MakePasswordMessage();
      box->exec();
      return 0;
    }
    case qs::Action::SettingsDialog: {
      QApplication app(argc, argv);
      qs::Form2Dialog form2(EndProcessNow);
      form2.Form_Load();
      return QApplication::exec();
    }
  }
  return 0;
}
