// queuesaver: the Linux program. Module1's Main.
//
// The command line is the arguments joined by single blanks, so the switches read
// as the Windows screen-saver host passes them (/s, /c:123, /p 4711, /a). A second
// instance of the same user on the same display ends at once and silently,
// whatever its switch; then the switch decides: the password message, the settings
// dialog, nothing at all for the preview, or the saver.
//
// The saver runs straight on X (platform/x11), Qt only for the dialog and the
// message: a saver start never initialises Qt. Inside the saver's branch the
// daemon's switches (-root, -window-id) choose module mode, which keeps one
// instance per window instead of one per display.
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "platform/freetype/FreeTypeGlyphs.h"
#include "platform/qt/Form2Dialog.h"
#include "platform/qt/PasswordMessage.h"
#include "platform/x11/SingleInstance.h"
#include "platform/x11/X11Saver.h"
#include "startup/Dispatch.h"

namespace {

std::string CommandLineOf(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& a : args) {
    if (!line.empty() || &a != &args.front()) line += ' ';
    line += a;
  }
  return line;
}

// Ends the process at once, with status 0; no destructor or handler runs.
[[noreturn]] void EndProcessNow() {
  std::fflush(nullptr);
  std::_Exit(0);
}

int RunSaver(const qs::SaverTarget& target) {
  try {
    qs::FreeTypeGlyphs glyphs;
    qs::SaverOptions options;
    options.glyphs = &glyphs;
    return qs::RunX11Saver(target, options);
  } catch (const std::exception& failure) {
    // Whatever is mapped goes with the process and its connection.
    std::fprintf(stderr, "queuesaver: %s\n", failure.what());
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const qs::Action action = qs::Dispatch(CommandLineOf(args));

  // Module mode is decided only inside the saver's branch, and an unusable
  // window id fails before anything else happens.
  qs::SaverTarget target;
  if (action == qs::Action::Saver) {
    std::string error;
    if (!qs::ParseSaverTarget(args, target, error)) {
      std::fprintf(stderr, "queuesaver: %s\n", error.c_str());
      return 1;
    }
  }
  if (target.kind == qs::SaverTarget::Kind::FullScreen) {
    static qs::SingleInstance instance;
    if (instance.Acquire(qs::InstanceName(::getuid(), qs::CurrentDisplayName())) ==
        qs::SingleInstance::Claim::HeldElsewhere)
      return 0;
  }

  switch (action) {
    case qs::Action::EndAtOnce:
      return 0;  // no preview is drawn, no window made
    case qs::Action::Saver:
      return RunSaver(target);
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
