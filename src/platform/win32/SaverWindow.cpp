#include "SaverWindow.h"

#include <mmsystem.h>
#include <windowsx.h>
#include <wtsapi32.h>

#include <algorithm>

#include "Dpi.h"
#include "saver/Scene.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif
#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace qs::win32 {

namespace {

constexpr wchar_t kClassName[] = L"QueueSaverForm1";

// The empty ANSI string that SPI_SETSCREENSAVEACTIVE is given as pvParam.
char kEmptyAnsi[] = "";

BOOL CALLBACK CollectMonitor(HMONITOR handle, HDC /*dc*/, LPRECT /*area*/, LPARAM list) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoW(handle, &info) == 0) return TRUE;
  reinterpret_cast<std::vector<Monitor>*>(list)->push_back(
      Monitor{info.rcMonitor, static_cast<int>(MonitorDpi(handle)), (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
  return TRUE;
}

bool UnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

int Width(const RECT& r) { return static_cast<int>(r.right - r.left); }
int Height(const RECT& r) { return static_cast<int>(r.bottom - r.top); }

}  // namespace

std::vector<Monitor> Monitors() {
  std::vector<Monitor> monitors;
  EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&monitors));
  if (monitors.empty()) {
    HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    monitors.push_back(Monitor{RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)},
                               static_cast<int>(MonitorDpi(primary)), true});
  }
  const auto scene = std::find_if(monitors.begin(), monitors.end(), [](const Monitor& m) { return m.Primary; });
  if (scene != monitors.end()) std::rotate(monitors.begin(), scene, scene + 1);
  for (std::size_t i = 0; i < monitors.size(); ++i) monitors[i].Primary = i == 0;
  return monitors;
}

SaverWindow::SaverWindow(HINSTANCE instance, ShowClock& clock) : instance_(instance), clock_(clock) {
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
  if (sessionNotices_ && !covers_.empty()) WTSUnRegisterSessionNotification(covers_.front().window);
  for (const Cover& c : covers_) DestroyWindow(c.window);
  covers_.clear();
  if (finerTicks_) timeEndPeriod(1);
  if (timer_ != nullptr) CloseHandle(timer_);
}

int SaverWindow::Run(ShowObserver* observer, const std::function<void(Surface&, const Form1&)>& started) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_OWNDC;  // the primary window's DC is kept for the presents
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance_;
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = kClassName;
  RegisterClassExW(&windowClass);

  if (!Layout()) return 1;
  // Locking the workstation, or the session going to another terminal, ends the show.
  sessionNotices_ = WTSRegisterSessionNotification(covers_.front().window, NOTIFY_FOR_THIS_SESSION) != FALSE;
  form_ = std::make_unique<Form1>(*this, surface_, uniform_, clock_);
  form_->SetShowObserver(observer);
  if (started) started(surface_, *form_);
  form_->Form_Load();
  return ended_ ? 0 : 1;
}

HWND SaverWindow::CreateCover() {
  // Under Wine a tool window is one the window manager keeps off its task list
  // and, for that, gives no focus when it maps: there the windows are plain
  // popups until they are first shown.
  const DWORD tool = toolWindows_ || !UnderWine() ? WS_EX_TOOLWINDOW : 0;
  return CreateWindowExW(WS_EX_TOPMOST | tool, kClassName, L"Form1", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, instance_,
                         this);
}

bool SaverWindow::Layout() {
  inLayout_ = true;
  const std::vector<Monitor> monitors = Monitors();
  while (covers_.size() > monitors.size()) {
    DestroyWindow(covers_.back().window);
    covers_.pop_back();
  }
  while (covers_.size() < monitors.size()) {
    HWND window = CreateCover();
    if (window == nullptr) break;
    covers_.push_back(Cover{window, {}});
  }
  if (covers_.empty()) {
    inLayout_ = false;
    return false;
  }
  for (std::size_t i = 0; i < covers_.size(); ++i) {
    Cover& cover = covers_[i];
    cover.monitor = monitors[i];
    const RECT& a = cover.monitor.Area;
    const UINT show = visible_ ? SWP_SHOWWINDOW : 0;
    SetWindowPos(cover.window, HWND_TOPMOST, a.left, a.top, Width(a), Height(a), SWP_NOACTIVATE | show);
    InvalidateRect(cover.window, nullptr, FALSE);
  }
  // The scene's DPI as the system reports it for the window where it now lies.
  primaryDpi_ = static_cast<int>(WindowDpi(covers_.front().window));
  inLayout_ = false;
  return true;
}

void SaverWindow::SizeBuffer(int deviceWidth, int deviceHeight, int dpi) {
  if (!dib_.Create(deviceWidth, deviceHeight)) {
    // No memory for the pixels: the show goes on into memory of the buffer's own
    // for as long as it takes to end.
    buffer_.Attach(deviceWidth, deviceHeight, dpi);
    Stop();
    return;
  }
  buffer_.Attach(dib_.Width(), dib_.Height(), dpi, dib_.Bits(), dib_.Width());
}

bool SaverWindow::GetScreenSaveActive() {
  BOOL active = FALSE;
  SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
  return active != FALSE;
}

void SaverWindow::SetScreenSaveActive(bool active) {
  // fWinIni 0: the session's switch changes, the user profile is not written.
  SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, active ? TRUE : FALSE, kEmptyAnsi, 0);
  // Under Wine the switch is the X server's screen saver, set by a request that
  // waits in the connection's buffer until the thread next looks for messages; a
  // process that ends first (after a click, say) loses it. Looking once sends it.
  MSG message;
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
}

void SaverWindow::ShowCursor(bool visible) { ::ShowCursor(visible ? TRUE : FALSE); }

void SaverWindow::ShowWindow(bool visible) {
  visible_ = visible;
  if (!visible) {
    for (const Cover& c : covers_) ::ShowWindow(c.window, SW_HIDE);
    return;
  }
  // Shown by SetWindowPos, which no show command from the program's start (a
  // shortcut set to run minimised) overrides, unlike the process's first ShowWindow.
  constexpr UINT kShow = SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW;
  for (std::size_t i = 1; i < covers_.size(); ++i)
    SetWindowPos(covers_[i].window, HWND_TOPMOST, 0, 0, 0, 0, kShow | SWP_NOACTIVATE);
  HWND primary = covers_.front().window;
  SetWindowPos(primary, HWND_TOPMOST, 0, 0, 0, 0, kShow);
  if (!toolWindows_) {
    for (const Cover& c : covers_)
      SetWindowLongPtrW(c.window, GWL_EXSTYLE, GetWindowLongPtrW(c.window, GWL_EXSTYLE) | WS_EX_TOOLWINDOW);
    toolWindows_ = true;
  }
  SetForegroundWindow(primary);
  SetFocus(primary);
  for (const Cover& c : covers_) UpdateWindow(c.window);
}

std::vector<Display> SaverWindow::Displays() {
  std::vector<Display> displays;
  for (const Cover& c : covers_) {
    const RECT& a = c.monitor.Area;
    if (c.window == covers_.front().window) {
      // The scene's display is the primary window's client area, at its DPI.
      RECT client{};
      GetClientRect(c.window, &client);
      displays.push_back(
          Display{static_cast<int>(a.left), static_cast<int>(a.top), Width(client), Height(client), primaryDpi_, true});
      continue;
    }
    displays.push_back(Display{static_cast<int>(a.left), static_cast<int>(a.top), Width(a), Height(a),
                               std::max(c.monitor.Dpi, 1), false});
  }
  return displays;
}

void SaverWindow::Present(const DeviceRect& area) {
  if (covers_.empty() || area.Empty()) return;
  HWND primary = covers_.front().window;
  HDC target = GetDC(primary);
  dib_.CopyTo(target, area.Left, area.Top, area.Right, area.Bottom, buffer_.DeviceLeft(), buffer_.DeviceTop());
  ReleaseDC(primary, target);
}

void SaverWindow::WaitEvents(std::int64_t deadlineNs) {
  // One wait, which returns at once for anything already in the queue; the queue
  // is read only when the wait says it holds something (or when there is no time
  // left to wait), since looking into an empty queue costs as much as the wait.
  // A message that comes with the timer is read at the next wait, a step later.
  const std::int64_t remaining = clock_.RealNsUntil(deadlineNs);
  if (remaining > 0) {
    LARGE_INTEGER due{};
    due.QuadPart = -std::max<std::int64_t>((remaining + 99) / 100, 1);  // relative, in 100 ns
    SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE);
    if (MsgWaitForMultipleObjectsEx(1, &timer_, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE) != WAIT_OBJECT_0)
      DispatchPending();
  } else {
    DispatchPending();
  }
  if (layoutPending_ && form_ != nullptr && form_->StopFlag() != -1) {
    layoutPending_ = false;
    if (!Layout()) {
      Stop();
      return;
    }
    form_->DisplaysChanged();
  }
}

void SaverWindow::DispatchPending() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) {
    if (message.message == WM_QUIT) {
      Stop();
      continue;
    }
    DispatchMessageW(&message);
  }
}

void SaverWindow::Stop() {
  if (form_ != nullptr) form_->RequestStop();
}

LRESULT CALLBACK SaverWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<SaverWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<SaverWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  return self->Handle(window, message, wParam, lParam);
}

LRESULT SaverWindow::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC target = BeginPaint(window, &paint);
      const RECT& r = paint.rcPaint;
      // Black around the scene, and on the primary window the scene.
      const int x = buffer_.DeviceLeft(), y = buffer_.DeviceTop();
      const int saved = SaveDC(target);
      if (IsPrimary(window)) ExcludeClipRect(target, x, y, x + buffer_.DeviceWidth(), y + buffer_.DeviceHeight());
      FillRect(target, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      RestoreDC(target, saved);
      if (IsPrimary(window))
        dib_.CopyTo(target, static_cast<int>(r.left) - x, static_cast<int>(r.top) - y, static_cast<int>(r.right) - x,
                    static_cast<int>(r.bottom) - y, x, y);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT covers every pixel
    case WM_DISPLAYCHANGE:
    case WM_DPICHANGED:
      // Only word that the displays changed: any program can post these, with
      // any parameters, so none is read. The monitors, their sizes and DPIs are
      // asked of the system again, as at the start, after this batch of messages
      // and outside the system's call; the windows cover their monitors, so the
      // rectangle a DPI change suggests is not needed.
      if (!inLayout_) layoutPending_ = true;
      return 0;
    case WM_SYSCOMMAND:
      // The system asking for a screen saver while this one runs: it already does.
      // Powering the monitor down goes on as usual.
      if ((wParam & 0xFFF0) == SC_SCREENSAVE) return 0;
      break;
    default:
      break;
  }
  if (form_ == nullptr) return DefWindowProcW(window, message, wParam, lParam);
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
    case WM_MOUSEMOVE: {
      // In one frame for every window: the virtual screen's, at the scene's scale.
      POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(window, &at);
      const float scale = static_cast<float>(kBaseDpi) / static_cast<float>(buffer_.Dpi());
      form_->Form_MouseMove(static_cast<float>(at.x) * scale, static_cast<float>(at.y) * scale);
      return 0;
    }
    case WM_ACTIVATEAPP:
      // Another program's window coming to the front (a system dialog, the
      // log-on screen) ends the show; only once it has been in front itself.
      if (wParam != FALSE) {
        activated_ = true;
      } else if (activated_) {
        Stop();
      }
      return 0;
    case WM_WTSSESSION_CHANGE:
      switch (wParam) {
        case WTS_SESSION_LOCK:
        case WTS_SESSION_LOGOFF:
        case WTS_CONSOLE_DISCONNECT:
        case WTS_REMOTE_DISCONNECT:
          Stop();
          break;
        default:
          break;
      }
      return 0;
    case WM_CLOSE:
      Stop();
      return 0;
    case WM_QUERYENDSESSION:
      Stop();
      return TRUE;
    case WM_ENDSESSION:
      if (wParam != FALSE) Stop();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace qs::win32
