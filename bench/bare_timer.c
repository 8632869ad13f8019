/* bare_timer: the floors for the Windows saver's pacing. It waits on a
 * high-resolution waitable timer to the same 80 Hz schedule the show follows
 * (12.5 ms a step, each due time set from the steady clock's deadline, as the
 * saver sets it), until it is ended. Where the system has no high-resolution
 * timer it uses a plain one with 1 ms timer ticks, as the saver does.
 *
 *   bare_timer.exe          nothing else: no window, no message queue, no
 *                           USER32 or GDI32 loaded
 * Built with BARE_WINDOW defined (and linked with USER32 and GDI32), the same
 * program also takes:
 *   bare_timer.exe window   with a window (shown without taking the focus), waiting
 *                           for the timer and the message queue together and reading
 *                           the queue when the wait says it holds something, as the
 *                           saver waits
 *   bare_timer.exe put      the same, and a step puts 56 x 31 pixels of a DIB section
 *                           into the window (an animation step's present)
 */
#include <string.h>
#include <windows.h>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

#ifdef BARE_WINDOW
static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    BeginPaint(window, &paint);
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}
#endif

int main(int argc, char** argv) {
#ifdef BARE_WINDOW
  const int window = argc > 1 && (strcmp(argv[1], "window") == 0 || strcmp(argv[1], "put") == 0);
  const int put = argc > 1 && strcmp(argv[1], "put") == 0;
#else
  const int window = 0;
  (void)argc;
  (void)argv;
#endif
  HANDLE timer = CreateWaitableTimerExW(NULL, NULL, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
  if (timer == NULL) {
    timer = CreateWaitableTimerExW(NULL, NULL, 0, TIMER_ALL_ACCESS);
    timeBeginPeriod(1);
  }
  if (timer == NULL) return 1;

#ifdef BARE_WINDOW
  HWND hwnd = NULL;
  HDC source = NULL;
  if (window) {
    WNDCLASSEXW windowClass;
    memset(&windowClass, 0, sizeof windowClass);
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleW(NULL);
    windowClass.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    windowClass.lpszClassName = L"BareTimer";
    RegisterClassExW(&windowClass);
    hwnd = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, L"BareTimer", L"bare_timer", WS_POPUP, 0, 0, 640, 400,
                           NULL, NULL, windowClass.hInstance, NULL);
    if (hwnd == NULL) return 1;
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    UpdateWindow(hwnd);
  }
  if (put) {
    BITMAPINFO info;
    memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 56;
    info.bmiHeader.biHeight = -31; /* top-down rows */
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = NULL;
    source = CreateCompatibleDC(NULL);
    HBITMAP bitmap = CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    if (source == NULL || bitmap == NULL || bits == NULL) return 1;
    for (int i = 0; i < 56 * 31; ++i) ((DWORD*)bits)[i] = 0xffc864;
    SelectObject(source, bitmap);
  }
#endif

  LARGE_INTEGER frequency, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  const LONGLONG step = frequency.QuadPart / 80; /* 12.5 ms in counter units */
  LONGLONG next = now.QuadPart;
  for (int x = 0;; x = (x + 5) % (640 - 56)) {
#ifdef BARE_WINDOW
    if (put) {
      HDC target = GetDC(hwnd);
      BitBlt(target, x, 200, 56, 31, source, 0, 0, SRCCOPY);
      ReleaseDC(hwnd, target);
    }
#endif
    next += step;
    QueryPerformanceCounter(&now);
    const LONGLONG left = next - now.QuadPart;
    if (left <= 0) continue;
    LARGE_INTEGER due;
    due.QuadPart = -((left * 10000000 + frequency.QuadPart - 1) / frequency.QuadPart); /* relative, 100 ns */
    SetWaitableTimer(timer, &due, 0, NULL, NULL, FALSE);
    if (!window) {
      WaitForSingleObject(timer, INFINITE);
#ifdef BARE_WINDOW
    } else if (MsgWaitForMultipleObjectsEx(1, &timer, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE) != WAIT_OBJECT_0) {
      MSG message;
      while (PeekMessageW(&message, NULL, 0, 0, PM_REMOVE | PM_NOYIELD)) DispatchMessageW(&message);
#endif
    }
  }
}
