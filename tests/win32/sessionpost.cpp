// sessionpost: a test helper that tells the visible top-level windows of a class
// that the session changed, as the system does for a window registered for
// session notices (Wine sends none): it posts each WM_WTSSESSION_CHANGE with the
// change given by name and the current session's id.
//
//   sessionpost <window class> lock | unlock | logon | logoff | console-connect |
//               console-disconnect | remote-connect | remote-disconnect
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
};

const char* g_class = nullptr;
WPARAM g_code = 0;
LPARAM g_session = 0;
int g_posted = 0;

BOOL CALLBACK Post(HWND window, LPARAM) {
  char name[256] = {};
  GetClassNameA(window, name, sizeof name);
  if (IsWindowVisible(window) && std::strcmp(name, g_class) == 0 &&
      PostMessageW(window, WM_WTSSESSION_CHANGE, g_code, g_session) != FALSE)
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
                 "console-disconnect | remote-connect | remote-disconnect\n");
    return 2;
  }
  g_class = argv[1];
  g_code = change->code;
  DWORD session = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &session);
  g_session = static_cast<LPARAM>(session);
  EnumWindows(Post, 0);
  std::printf("posted %s to %d window(s)\n", change->name, g_posted);
  return g_posted > 0 ? 0 : 1;
}
