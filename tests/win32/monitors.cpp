// monitors: a test helper that prints the system's monitors and the visible
// top-level windows of a class, one line each, fields separated by '|':
//   monitor|<left>,<top>,<right>,<bottom>|primary or other
//   window|<left>,<top>,<right>,<bottom>|<caption>   (only with a class)
//   virtual|<left>,<top>,<right>,<bottom>
// The process is per-monitor DPI aware, so every figure is in device pixels.
// Then, if asked:
//   front          opens a window of its own and brings it to the front, as a
//                  system dialog would, and keeps it there for two seconds;
//   displaychange [WxH]
//                  moves the class's windows to 400 x 300 at (100, 100) and posts
//                  each the message of a display change, of the screen's size or
//                  of the size given;
//   dpichange DPI [LPARAM]
//                  moves them likewise and posts each the message of a new DPI:
//                  a DPI up to 65535 in both halves of wParam, a larger number as
//                  the whole wParam (0xFFFFFFFF), with lParam 0 or the number
//                  given (no rectangle of the receiver's, as any program could
//                  send). Numbers are decimal or 0x hexadecimal.
//
//   monitors [<window class> [front | displaychange [WxH] | dpichange DPI [LPARAM]]]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace {

void PrintRect(const char* kind, const RECT& r, const char* rest) {
  std::printf("%s|%ld,%ld,%ld,%ld|%s\n", kind, r.left, r.top, r.right, r.bottom, rest);
}

BOOL CALLBACK PrintMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoW(monitor, &info)) {
    PrintRect("monitor", info.rcMonitor, (info.dwFlags & MONITORINFOF_PRIMARY) != 0 ? "primary" : "other");
  }
  return TRUE;
}

const char* g_class = nullptr;
// The message to post to each window after moving it, when there is one.
UINT g_message = 0;
WPARAM g_wParam = 0;
LPARAM g_lParam = 0;

// A number in decimal or 0x hexadecimal, all of the text; false for anything else.
bool ParseNumber(const char* text, unsigned long& value) {
  char* end = nullptr;
  value = std::strtoul(text, &end, 0);
  return *text != '\0' && *text != '-' && *end == '\0';
}

BOOL CALLBACK PrintWindow(HWND window, LPARAM) {
  char name[256] = {};
  GetClassNameA(window, name, sizeof name);
  if (IsWindowVisible(window) && std::strcmp(name, g_class) == 0) {
    if (g_message != 0) {
      SetWindowPos(window, nullptr, 100, 100, 400, 300, SWP_NOZORDER | SWP_NOACTIVATE);
      PostMessageW(window, g_message, g_wParam, g_lParam);
      return TRUE;
    }
    RECT r{};
    GetWindowRect(window, &r);
    char caption[256] = {};
    GetWindowTextA(window, caption, sizeof caption);
    PrintRect("window", r, caption);
  }
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  using AwarenessFn = BOOL(WINAPI*)(HANDLE);
  const auto setAwareness = reinterpret_cast<AwarenessFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
  if (setAwareness != nullptr) setAwareness(reinterpret_cast<HANDLE>(-4));  // per monitor, version 2
  EnumDisplayMonitors(nullptr, nullptr, PrintMonitor, 0);
  const RECT all{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                 GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                 GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  PrintRect("virtual", all, "");
  if (argc > 1) {
    g_class = argv[1];
    EnumWindows(PrintWindow, 0);
  }
  std::fflush(stdout);
  unsigned long first = 0, second = 0;
  if (argc > 2 && argc < 5 && std::strcmp(argv[2], "displaychange") == 0) {
    unsigned width = static_cast<unsigned>(GetSystemMetrics(SM_CXSCREEN));
    unsigned height = static_cast<unsigned>(GetSystemMetrics(SM_CYSCREEN));
    if (argc == 4 && std::sscanf(argv[3], "%ux%u", &width, &height) != 2) {
      std::fputs("monitors: displaychange takes a size WxH\n", stderr);
      return 2;
    }
    g_message = WM_DISPLAYCHANGE;
    g_wParam = 32;
    g_lParam = MAKELPARAM(width, height);
    EnumWindows(PrintWindow, 0);
  } else if (argc > 3 && argc < 6 && std::strcmp(argv[2], "dpichange") == 0 && ParseNumber(argv[3], first) &&
             (argc == 4 || ParseNumber(argv[4], second))) {
    g_message = WM_DPICHANGED;
    g_wParam = first <= 0xFFFF ? MAKEWPARAM(first, first) : static_cast<WPARAM>(first);
    g_lParam = static_cast<LPARAM>(second);
    EnumWindows(PrintWindow, 0);
  } else if (argc > 2 && std::strcmp(argv[2], "front") == 0) {
    HWND front = CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"front", WS_POPUP | WS_VISIBLE | WS_BORDER, 200, 200, 300,
                                 200, nullptr, nullptr, nullptr, nullptr);
    SetForegroundWindow(front);
    SetActiveWindow(front);
    const DWORD until = GetTickCount() + 2000;
    while (GetTickCount() < until) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    DestroyWindow(front);
  } else if (argc > 2) {
    std::fputs("usage: monitors [<window class> [front | displaychange [WxH] | dpichange DPI [LPARAM]]]\n", stderr);
    return 2;
  }
  return 0;
}
