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

int Width(const RECT& r) { return static_cast<int>(r.right - r.left); }
int Height(const RECT& r) { return static_cast<int>(r.bottom - r.top); }

}  // namespace

int SceneDpi(int deviceWidth, int deviceHeight, int monitorDpi) {
  constexpr int kSceneWidth = scene::kExitClearX + 1, kSceneHeight = scene::kLayoutHeight;
  const int dpi = std::max(monitorDpi, 1);
  const int base = static_cast<int>(kBaseDpi);
  if (static_cast<long long>(deviceWidth) * base >= static_cast<long long>(kSceneWidth) * dpi &&
      static_cast<long long>(deviceHeight) * base >= static_cast<long long>(kSceneHeight) * dpi) {
    return dpi;
  }
  const long long byWidth = static_cast<long long>(std::max(deviceWidth, 1)) * base / kSceneWidth;
  const long long byHeight = static_cast<long long>(std::max(deviceHeight, 1)) * base / kSceneHeight;
  return static_cast<int>(std::max(1LL, std::min(byWidth, byHeight)));
}

std::vector<Monitor> Monitors() {
  std::vector<Monitor> monitors;
  EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&monitors));
  if (monitors.empty()) {
    HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    monitors.push_back(Monitor{RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)},
                               static_cast<int>(MonitorDpi(primary)), true});
  }
  std::stable_partition(monitors.begin(), monitors.end(), [](const Monitor& m) { return m.Primary; });
  monitors.front().Primary = true;
  for (std::size_t i = 1; i < monitors.size(); ++i) monitors[i].Primary = false;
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
  return CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kClassName, L"Form1", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                         instance_, this);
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

  // The frame buffer: the primary window's client area at its DPI.
  HWND primary = covers_.front().window;
  RECT client{};
  GetClientRect(primary, &client);
  const int width = std::max(Width(client), 1), height = std::max(Height(client), 1);
  const int dpi = SceneDpi(width, height, static_cast<int>(WindowDpi(primary)));
  if (dib_.Bits() == nullptr || dib_.Width() != width || dib_.Height() != height || buffer_.Dpi() != dpi) {
    if (!dib_.Create(width, height)) {
      inLayout_ = false;
      return false;
    }
    buffer_.Attach(width, height, dpi, dib_.Bits(), width);
  }
  inLayout_ = false;
  return true;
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
  for (std::size_t i = 1; i < covers_.size(); ++i) ::ShowWindow(covers_[i].window, SW_SHOWNOACTIVATE);
  HWND primary = covers_.front().window;
  ::ShowWindow(primary, SW_SHOW);
  SetForegroundWindow(primary);
  SetFocus(primary);
  for (const Cover& c : covers_) UpdateWindow(c.window);
}

std::vector<Display> SaverWindow::Displays() {
  std::vector<Display> displays;
  for (const Cover& c : covers_) {
    const RECT& a = c.monitor.Area;
    if (c.window == covers_.front().window) {
      // The scene's display is the frame buffer, at the scene's scale.
      displays.push_back(Display{buffer_.LogicalOf(a.left), buffer_.LogicalOf(a.top), buffer_.LogicalWidth(),
                                 buffer_.LogicalHeight(), buffer_.Dpi(), true});
      continue;
    }
    const int dpi = std::max(c.monitor.Dpi, 1);
    const auto logical = [dpi](LONG v) { return MulDiv(static_cast<int>(v), static_cast<int>(kBaseDpi), dpi); };
    displays.push_back(Display{logical(a.left), logical(a.top), logical(a.right) - logical(a.left),
                               logical(a.bottom) - logical(a.top), dpi, false});
  }
  return displays;
}

void SaverWindow::Present(const DeviceRect& area) {
  if (covers_.empty() || area.Empty()) return;
  HWND primary = covers_.front().window;
  HDC target = GetDC(primary);
  dib_.CopyTo(target, area.Left, area.Top, area.Right, area.Bottom);
  ReleaseDC(primary, target);
}

void SaverWindow::WaitEvents(std::int64_t deadlineNs) {
  bool dispatched = DispatchPending();
  if (!dispatched) {
    const std::int64_t remaining = clock_.RealNsUntil(deadlineNs);
    if (remaining > 0) {
      LARGE_INTEGER due{};
      due.QuadPart = -std::max<std::int64_t>((remaining + 99) / 100, 1);  // relative, in 100 ns
      SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE);
      MsgWaitForMultipleObjectsEx(1, &timer_, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
      DispatchPending();
    }
  }
  if (layoutPending_ && form_ != nullptr && form_->StopFlag() != -1) {
    layoutPending_ = false;
    if (!Layout()) {
      Stop();
      return;
    }
    // Whatever the change cost is not the show's time: it goes on from where its
    // schedule stood, without a burst of steps to catch up.
    const std::int64_t late = clock_.NowNs() - deadlineNs;
    if (late > 0) clock_.Hold(late);
  }
}

bool SaverWindow::DispatchPending() {
  bool any = false;
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    any = true;
    if (message.message == WM_QUIT) {
      Stop();
      continue;
    }
    DispatchMessageW(&message);
  }
  return any;
}

void SaverWindow::Stop() {
  if (form_ != nullptr) form_->Form_KeyDown();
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
      if (IsPrimary(window)) {
        dib_.CopyTo(target, r.left, r.top, r.right, r.bottom);
      } else {
        FillRect(target, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      }
      EndPaint(window, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT covers every pixel
    case WM_DISPLAYCHANGE:
    case WM_DPICHANGED:
      // Laid out again after this batch of messages, outside the system's call.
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
