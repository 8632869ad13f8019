#include "SaverWindow.h"

#include <mmsystem.h>
#include <windowsx.h>

#include <algorithm>
#include <string>

#include "Dpi.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace qs::win32 {

namespace {

constexpr wchar_t kClassName[] = L"QueueSaverForm1";

// The empty ANSI string that SPI_SETSCREENSAVEACTIVE is given as pvParam.
char kEmptyAnsi[] = "";

}  // namespace

SaverWindow::SaverWindow(HINSTANCE instance) : instance_(instance) {
  QueryPerformanceFrequency(&frequency_);
  // A high-resolution timer wakes within a fraction of a millisecond; where the
  // system has none (Windows before 10 version 1803), a plain one does, with the
  // system's timer ticks made 1 ms for as long as the saver runs.
  timer_ = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
  if (timer_ == nullptr) {
    timer_ = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    finerTicks_ = timeBeginPeriod(1) == TIMERR_NOERROR;
  }
}

SaverWindow::~SaverWindow() {
  form_.reset();
  surface_.reset();
  if (window_ != nullptr) DestroyWindow(window_);
  if (finerTicks_) timeEndPeriod(1);
  if (timer_ != nullptr) CloseHandle(timer_);
}

int SaverWindow::Run() {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance_;
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = kClassName;
  RegisterClassExW(&windowClass);

  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT area = monitor.rcMonitor;
  const int width = area.right - area.left, height = area.bottom - area.top;
  window_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kClassName, L"Form1", WS_POPUP, area.left, area.top,
                            width, height, nullptr, nullptr, instance_, this);
  if (window_ == nullptr) return 1;

  surface_ = std::make_unique<GdiSurface>(window_, width, height, WindowDpi(window_));
  form_ = std::make_unique<Form1>(*this, *surface_, uniform_);
  form_->Form_Load();
  return ended_ ? 0 : 1;
}

bool SaverWindow::GetScreenSaveActive() {
  BOOL active = FALSE;
  SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
  return active != FALSE;
}

void SaverWindow::SetScreenSaveActive(bool active) {
  // fWinIni 0: the session's switch changes, the user profile is not written.
  SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, active ? TRUE : FALSE, kEmptyAnsi, 0);
}

void SaverWindow::ShowCursor(bool visible) { ::ShowCursor(visible ? TRUE : FALSE); }

ScreenSize SaverWindow::ScreenPixels() { return ScreenSize{surface_->LogicalWidth(), surface_->LogicalHeight()}; }

std::uint64_t SaverWindow::ClockSeed() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  const std::uint64_t wall = static_cast<std::uint64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime;
  return wall ^ static_cast<std::uint64_t>(counter.QuadPart) << 17;
}

std::int64_t SaverWindow::NowNs() {
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  const std::int64_t ticks = counter.QuadPart, perSecond = frequency_.QuadPart;
  return ticks / perSecond * 1'000'000'000 + ticks % perSecond * 1'000'000'000 / perSecond;
}

void SaverWindow::DispatchEvents(std::int64_t deadlineNs) {
  // The show refreshes only at its start: what it drew goes to the screen here,
  // before every wait.
  surface_->Flush();
  if (DispatchPending()) return;
  const std::int64_t remaining = deadlineNs - NowNs();
  if (remaining <= 0) return;
  LARGE_INTEGER due{};
  due.QuadPart = -std::max<std::int64_t>((remaining + 99) / 100, 1);  // relative, in 100 ns
  SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE);
  MsgWaitForMultipleObjectsEx(1, &timer_, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  DispatchPending();
}

void SaverWindow::EpisodeTimed(std::int64_t scheduledNs, std::int64_t wallNs) {
  // For a debugger or the timing benchmark; nothing is written anywhere.
  const std::string line = "QueueSaver: episode scheduled " + std::to_string(scheduledNs / 1'000) + " us, took " +
                           std::to_string(wallNs / 1'000) + " us\n";
  OutputDebugStringA(line.c_str());
}

bool SaverWindow::DispatchPending() {
  bool any = false;
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    any = true;
    if (message.message == WM_QUIT) {
      RequestStop();
      continue;
    }
    DispatchMessageW(&message);
  }
  return any;
}

void SaverWindow::RequestStop() {
  if (form_ != nullptr) form_->Form_KeyDown();
}

LRESULT CALLBACK SaverWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<SaverWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<SaverWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr || self->form_ == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  return self->Handle(message, wParam, lParam);
}

LRESULT SaverWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
      form_->Form_Click();
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      form_->Form_KeyDown();
      return 0;
    case WM_MOUSEMOVE:
      form_->Form_MouseMove(surface_->ToLogical(GET_X_LPARAM(lParam)), surface_->ToLogical(GET_Y_LPARAM(lParam)));
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC target = BeginPaint(window_, &paint);
      surface_->Repaint(target, paint.rcPaint);
      EndPaint(window_, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_SYSCOMMAND:
      // The system asking for a screen saver while this one runs: it already does.
      if ((wParam & 0xFFF0) == SC_SCREENSAVE) return 0;
      break;
    case WM_CLOSE:
      RequestStop();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace qs::win32
