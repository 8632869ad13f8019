/*
 * Answers the two information requests: one function scans the arguments, the others return text,
 * and printing it is left to the caller.
 */
#include "startup/Usage.h"

#ifndef QS_VERSION
#error "QS_VERSION must be set by the build"
#endif

namespace qs {

// The build's macro has to expand to a quoted string; the view then points at a literal, which
// lasts for the whole run.
std::string_view ProgramVersion() { return QS_VERSION; }

// Arguments are compared whole and in their exact case, so "--Help" or "--help=x" gives None.
// Dispatch sees "--help" only as the head "--" and would choose the saver, so this has to be asked
// first.
InfoRequest InfoRequestOf(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") return InfoRequest::Help;
    if (a == "--version") return InfoRequest::Version;
  }
  return InfoRequest::None;
}

// The switch list restates Dispatch's rules by hand and has to change with them; "/s" has no test
// there and reaches the saver as any other head does.
std::string UsageText() {
  return "Usage: queuesaver [/s | /c | /p HWND | /a]\n"
         "       queuesaver -root | -window-id ID\n"
         "       queuesaver -window\n"
         "       queuesaver --help | --version\n"
         "\n"
         "Queue Saver animates a live simulation of a two-server queue with room for 17\n"
         "customers.\n"
         "\n"
         "  /s              run the saver: every monitor black, the scene on the primary\n"
         "                  one, until a key, a click or a mouse move (any switch not\n"
         "                  named here does the same)\n"
         "  /c, no switch   the settings dialog, which says there is nothing to set\n"
         "  /p HWND         end at once: no preview is drawn\n"
         "  /a              the message that passwords are not supported\n"
         "Only a switch's first two characters count, in either case (/c:123 is /c).\n"
         "\n"
         "Module options, for XScreenSaver, xsecurelock and MATE:\n"
         "  -root           draw in the window named by XSCREENSAVER_WINDOW, else in the\n"
         "                  root window, until SIGTERM\n"
         "  -window-id ID   draw in the window ID (decimal or 0x hexadecimal)\n"
         "\n"
         "  -window         the show in an ordinary, resizable window; keys, clicks and\n"
         "                  mouse moves do not end it, q, Escape or its close button do\n"
         "\n"
         "  -h, --help      print this text\n"
         "  --version       print the version\n"
         "\n"
         "Exit status 0, also when another queuesaver already runs on the display;\n"
         "1 when it cannot start (one line on stderr).\n"
         "More in queuesaver(6): man 6 queuesaver.\n";
}

// The view is made a std::string first so that the pieces can be joined with +.
std::string VersionText() { return "queuesaver " + std::string(ProgramVersion()) + "\n"; }

}  // namespace qs
