// sessionpost: a test helper that tells the visible top-level windows of a class
// that the session changed, as the system does for a window registered for
// session notices (Wine sends none): it posts each WM_WTSSESSION_CHANGE with the
// change given by name and the current session's id. Or it posts the end of the
// session alone, without the question that comes before it: WM_ENDSESSION with
// wParam TRUE (the session ends) or FALSE (it goes on after all).
//
//   sessionpost <window class> lock | unlock | logon | logoff | console-connect |
//               console-disconnect | remote-connect | remote-disconnect |
//               endsession | endsession-cancelled
// Exit status 0 when it posted to at least one window, 1 when it found none, 2 on
// bad arguments.
#include <windows.h>
#include <wtsapi32.h>

#include <cstdio>
#include <cstring>

namespace {

struct Change {
  const char* name;
  WPARAM code;
  UINT message = WM_WTSSESSION_CHANGE;
};

constexpr Change kChanges[] = {
    {"lock", WTS_SESSION_LOCK},
    {"unlock", WTS_SESSION_UNLOCK},
    {"logon", WTS_SESSION_LOGON},
    {"logoff", WTS_SESSION_LOGOFF},
    {"console-connect", WTS_CONSOLE_CONNECT},
    {"console-disconnect", WTS_CONSOLE_DISCONNECT},
    {"remote-connect", WTS_REMOTE_CONNECT},
    {"remote-disconnect", WTS_REMOTE_DISCONNECT},
    {"endsession", TRUE, WM_ENDSESSION},
    {"endsession-cancelled", FALSE, WM_ENDSESSION},
};

const char* g_class = nullptr;
UINT g_message = 0;
WPARAM g_code = 0;
LPARAM g_lParam = 0;
int g_posted = 0;

BOOL CALLBACK Post(HWND window, LPARAM) {
  char name[256] = {};
  GetClassNameA(window, name, sizeof name);
  if (IsWindowVisible(window) && std::strcmp(name, g_class) == 0 &&
      PostMessageW(window, g_message, g_code, g_lParam) != FALSE)
    ++g_posted;
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  const Change* change = nullptr;
  for (const Change& c : kChanges)
    if (argc == 3 && std::strcmp(argv[2], c.name) == 0) change = &c;
  if (change == nullptr) {
    std::fprintf(stderr,
                 "usage: sessionpost <window class> lock | unlock | logon | logoff | console-connect | "
                 "console-disconnect | remote-connect | remote-disconnect | endsession | endsession-cancelled\n");
    return 2;
  }
  g_class = argv[1];
  g_message = change->message;
  g_code = change->code;
  // A session change carries the session's id; the session's end, in lParam,
  // how it ends: 0, the system shutting down.
  DWORD session = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &session);
  g_lParam = g_message == WM_WTSSESSION_CHANGE ? static_cast<LPARAM>(session) : 0;
  EnumWindows(Post, 0);
  std::printf("posted %s to %d window(s)\n", change->name, g_posted);
  return g_posted > 0 ? 0 : 1;
}
