// queuesaver: the Linux program. Module1's Main.
//
// A command line that starts with '-' is the program's own options (Target.h):
// --help and --version are answered first, from the arguments alone, and a
// command line it does not take is refused (with the usage when its form is
// wrong), before anything else happens. Any other command line is a Windows switch. Then a second instance
// of the same user on the same display ends at once and silently, whatever its
// switch; and the switch decides: the password message, the settings dialog,
// nothing at all for the preview, or the saver.
//
// The saver runs straight on X, and this program links no Qt at all, so a saver
// start maps none of it. The dialog and the message are Qt's: for them the
// process becomes queuesaver-settings (exec, same process, same arguments),
// which goes on holding the single-instance claim. The daemon's options
// (-root, -window-id) choose module mode, which keeps one instance per window
// instead of one per display, and -window an ordinary X window of its own,
// which claims nothing: any number of them may run. Full
// screen, the saver runs natively on Wayland when WAYLAND_DISPLAY names a
// compositor that answers, and on X otherwise; the claim is then the
// compositor's, and the dialogs claim the compositor's too whenever one answers
// there (InstanceKey.h), so no dialog opens beside a running saver.
#include <fcntl.h>
#include <unistd.h>
#include <wayland-client-core.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/freetype/FreeTypeGlyphs.h"
#include "platform/posix/InstanceKey.h"
#include "platform/posix/SettingsHandOver.h"
#include "platform/posix/SingleInstance.h"
#include "platform/wayland/WaylandSaver.h"
#include "platform/x11/X11Saver.h"
#include "startup/Dispatch.h"
#include "startup/Usage.h"

#ifndef QS_SETTINGS_FROM_BIN
#define QS_SETTINGS_FROM_BIN ""
#endif

namespace {

// Whether this many more descriptors can be opened: the saver keeps its X
// connection and its signal descriptor, and the typeface's files are opened
// while it starts. Without them the failures would be told as something else
// (no typeface, no display).
bool DescriptorsLeft(int wanted) {
  std::vector<int> opened;
  bool enough = true;
  for (int i = 0; i < wanted && enough; ++i) {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) opened.push_back(fd);
    enough = fd >= 0 || (errno != EMFILE && errno != ENFILE);
  }
  for (const int fd : opened) ::close(fd);
  return enough;
}

// The compositor's connection until the Wayland saver takes it over; closed on
// every other way out.
using WaylandConnection = std::unique_ptr<wl_display, decltype(&wl_display_disconnect)>;

int RunSaver(const qs::SaverTarget& target, WaylandConnection& wayland) {
  if (!DescriptorsLeft(2)) {
    std::fprintf(stderr, "queuesaver: too many open files: no descriptor left for the display and the typeface\n");
    return 1;
  }
  try {
    qs::FreeTypeGlyphs glyphs;
    qs::SaverOptions options;
    options.glyphs = &glyphs;
    if (wayland != nullptr) return qs::RunWaylandSaver(wayland.release(), options);
    return qs::RunX11Saver(target, options);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "queuesaver: out of memory\n");
    return 1;
  } catch (const std::exception& failure) {
    // Whatever is mapped goes with the process and its connection.
    std::fprintf(stderr, "queuesaver: %s\n", failure.what());
    return 1;
  }
}

// --help and --version: the text on stdout, status 0, or 1 with one line on stderr
// when it cannot be written. Nothing else is done: no display, no claim.
int PrintInfo(qs::InfoRequest request) {
  const std::string text = request == qs::InfoRequest::Help ? qs::UsageText() : qs::VersionText();
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "queuesaver: cannot write to stdout: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}

// A command line the program does not take: why on stderr, and the usage when
// the line's form is wrong rather than a value.
int RefuseCommandLine(const std::string& error, bool misuse) {
  std::fprintf(stderr, "queuesaver: %s\n", error.c_str());
  if (misuse) std::fprintf(stderr, "%sMore with queuesaver --help.\n", qs::UsageSynopsis().c_str());
  return 1;
}

// Becomes the settings program with the same arguments, the claim handed over.
// Returns only when that cannot be done.
int RunSettings(char** argv, qs::SingleInstance& instance) {
  const std::string program = qs::SettingsProgram(QS_SETTINGS_FROM_BIN);
  if (program.empty()) {
    std::fprintf(stderr, "queuesaver: the settings program queuesaver-settings is not installed\n");
    return 1;
  }
  if (instance.Held() && !instance.HandOver(qs::kHandedClaimFd)) {
    std::fprintf(stderr, "queuesaver: cannot hand the instance claim over: %s\n", std::strerror(errno));
    return 1;
  }
  std::fflush(nullptr);
  ::execv(program.c_str(), argv);
  std::fprintf(stderr, "queuesaver: cannot run %s: %s\n", program.c_str(), std::strerror(errno));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  qs::ProgramOptions options;
  if (std::string error; !qs::ParseProgramOptions(args, options, error))
    return RefuseCommandLine(error, options.misuse);
  if (options.info != qs::InfoRequest::None) return PrintInfo(options.info);
  // The program's own options always run the saver.
  const qs::Action action = options.own ? qs::Action::Saver : qs::Dispatch(qs::CommandLineOf(args));
  const qs::SaverTarget& target = options.target;

  WaylandConnection wayland(nullptr, &wl_display_disconnect);
  if (action == qs::Action::Saver && target.kind == qs::SaverTarget::Kind::FullScreen)
    wayland.reset(qs::ConnectWayland());
  static qs::SingleInstance instance;
  if (target.kind == qs::SaverTarget::Kind::FullScreen) {
    // The saver claims the server it runs on; the dialogs the session's, which
    // is the compositor's whenever the saver would run there.
    const qs::DisplayServer server = action != qs::Action::Saver ? qs::SessionServer()
                                     : wayland != nullptr        ? qs::DisplayServer::Wayland
                                                                 : qs::DisplayServer::X;
    if (instance.Acquire(qs::InstanceName(::getuid(), qs::InstanceKey(server))) ==
        qs::SingleInstance::Claim::HeldElsewhere)
      return 0;
  }

  switch (action) {
    case qs::Action::EndAtOnce:
      return 0;  // no preview is drawn, no window made
    case qs::Action::Saver:
      return RunSaver(target, wayland);
    case qs::Action::PasswordMessage:
    case qs::Action::SettingsDialog:
      return RunSettings(argv, instance);
  }
  return 0;
}
