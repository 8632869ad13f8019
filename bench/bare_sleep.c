/* bare_sleep: the floor for the saver's pacing. It only sleeps to the same
 * absolute 80 Hz schedule the show's waits follow (one animation step, 12.5 ms),
 * with nothing drawn, no window and no event queue, until it is killed.
 *
 *   bare_sleep
 */
#include <time.h>

int main(void) {
  const long step = 12500000L; /* ns */
  struct timespec at;
  clock_gettime(CLOCK_MONOTONIC, &at);
  for (;;) {
    at.tv_nsec += step;
    if (at.tv_nsec >= 1000000000L) {
      at.tv_nsec -= 1000000000L;
      at.tv_sec += 1;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, NULL) != 0) {
    }
  }
}
