#include "startup/Usage.h"

#ifndef QS_VERSION
#error "QS_VERSION must be set by the build"
#endif

namespace qs {

// The build's macro has to expand to a quoted string; the view then points at a literal, which
// lasts for the whole run.
std::string_view ProgramVersion() { return QS_VERSION; }

std::string UsageSynopsis() {
  return "Usage: queuesaver [/s | /c | /p HWND | /a]\n"
         "       queuesaver -root | -window-id ID\n"
         "       queuesaver -window [-geometry WxH[+X+Y]]\n"
         "       queuesaver --help | --version\n";
}

std::string UsageText() {
  return UsageSynopsis() +
         "\n"
         "Queue Saver animates a live simulation of a two-server queue with room for 17\n"
         "customers.\n"
         "\n"
         "A command line that does not start with '-' is a Windows screen saver's switch:\n"
         "  /s              run the saver: every monitor black, the scene on the primary\n"
         "                  one, until a key, a click or a mouse move (any switch not\n"
         "                  named here does the same, /x or a lone / as well)\n"
         "  /c, no switch   the settings dialog, which says there is nothing to set\n"
         "  /p HWND         end at once: no preview is drawn\n"
         "  /a              the message that passwords are not supported\n"
         "Only a switch's first two characters count, in either case (/c:123 is /c).\n"
         "\n"
         "Options, with one dash or two, a value after a blank or '=':\n"
         "  -root           draw in the window named by XSCREENSAVER_WINDOW, else in the\n"
         "                  root window, until SIGTERM (module mode, for XScreenSaver,\n"
         "                  xsecurelock and MATE)\n"
         "  -window-id ID   draw in the window ID (decimal or 0x hexadecimal)\n"
         "  -window         the show in an ordinary, resizable window; keys, clicks and\n"
         "                  mouse moves do not end it, q, Escape or its close button do\n"
         "  -geometry WxH[+X+Y]\n"
         "                  -window's size in pixels and place, in X's geometry syntax\n"
         "                  (-geometry 400x300-0+0: at the top right corner)\n"
         "  -fps, -install, -visual VISUAL, -delay USECS\n"
         "                  accepted and ignored: XScreenSaver may pass them to any\n"
         "                  module, and the show keeps its own pace and visual\n"
         "  -h, --help      print this text\n"
         "  --version       print the version\n"
         "An unknown option, a missing or bad value or an extra argument is refused:\n"
         "a line that says why on stderr (with the usage unless only a value was bad),\n"
         "status 1, no window.\n"
         "\n"
         "Exit status 0, also when another queuesaver already runs on the display;\n"
         "1 when it cannot start (one line on stderr). SIGTERM, SIGINT and SIGHUP end\n"
         "it by that signal, once it has taken its windows away.\n"
         "More in queuesaver(6): man 6 queuesaver.\n";
}

// The view is made a std::string first so that the pieces can be joined with +.
std::string VersionText() { return "queuesaver " + std::string(ProgramVersion()) + "\n"; }

}  // namespace qs
