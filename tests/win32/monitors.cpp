// monitors: a test helper that prints the system's monitors and the visible
// top-level windows of a class, one line each, fields separated by '|':
//   monitor|<left>,<top>,<right>,<bottom>|primary or other
//   window|<left>,<top>,<right>,<bottom>|<caption>   (only with a class)
//   virtual|<left>,<top>,<right>,<bottom>
// The process is per-monitor DPI aware, so every figure is in device pixels.
// Then, if asked:
//   front          opens a window of its own and brings it to the front, as a
//                  system dialog would, and keeps it there for two seconds;
//   displaychange  moves the class's windows to 400 x 300 at (100, 100) and posts
//                  each the message of a display change;
//   dpichange DPI  posts the class's windows the message of a new DPI.
//
//   monitors [<window class> [front | displaychange | dpichange DPI]]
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
bool g_change = false;
int g_dpi = 0;

BOOL CALLBACK PrintWindow(HWND window, LPARAM) {
  char name[256] = {};
  GetClassNameA(window, name, sizeof name);
  if (IsWindowVisible(window) && std::strcmp(name, g_class) == 0) {
    if (g_dpi > 0) {
      // The suggested rectangle would point into this process: none is sent.
      PostMessageW(window, WM_DPICHANGED, MAKEWPARAM(g_dpi, g_dpi), 0);
      return TRUE;
    }
    if (g_change) {
      SetWindowPos(window, nullptr, 100, 100, 400, 300, SWP_NOZORDER | SWP_NOACTIVATE);
      PostMessageW(window, WM_DISPLAYCHANGE, 32,
                   MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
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
  if (argc > 2 && std::strcmp(argv[2], "displaychange") == 0) {
    g_change = true;
    EnumWindows(PrintWindow, 0);
  } else if (argc > 3 && std::strcmp(argv[2], "dpichange") == 0 && std::atoi(argv[3]) > 0) {
    g_dpi = std::atoi(argv[3]);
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
    std::fputs("usage: monitors [<window class> [front | displaychange | dpichange DPI]]\n", stderr);
    return 2;
  }
  return 0;
}
