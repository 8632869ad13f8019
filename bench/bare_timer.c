/* bare_timer: the floor for the Windows saver's pacing. It waits on a
 * high-resolution waitable timer to the same 80 Hz schedule the show follows
 * (12.5 ms a step, each due time set from the steady clock's deadline, as the
 * saver sets it), with nothing drawn, no window and no message queue, until it
 * is ended. Where the system has no high-resolution timer it uses a plain one
 * with 1 ms timer ticks, as the saver does.
 *
 *   bare_timer.exe
 */
#include <windows.h>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

int main(void) {
  HANDLE timer = CreateWaitableTimerExW(NULL, NULL, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
  if (timer == NULL) {
    timer = CreateWaitableTimerExW(NULL, NULL, 0, TIMER_ALL_ACCESS);
    timeBeginPeriod(1);
  }
  if (timer == NULL) return 1;
  LARGE_INTEGER frequency, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  const LONGLONG step = frequency.QuadPart / 80; /* 12.5 ms in counter units */
  LONGLONG next = now.QuadPart;
  for (;;) {
    next += step;
    QueryPerformanceCounter(&now);
    const LONGLONG left = next - now.QuadPart;
    if (left <= 0) continue;
    LARGE_INTEGER due;
    due.QuadPart = -((left * 10000000 + frequency.QuadPart - 1) / frequency.QuadPart); /* relative, 100 ns */
    SetWaitableTimer(timer, &due, 0, NULL, NULL, FALSE);
    WaitForSingleObject(timer, INFINITE);
  }
}
