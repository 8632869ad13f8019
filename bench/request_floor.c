/* request_floor: the floor for an X program on the show's schedule. Like
 * bare_sleep it follows the absolute 80 Hz schedule (12.5 ms a step), but it
 * waits as the saver does, in ppoll on its X connection, and at each step it
 * sends the server one request and flushes it, as every present of the saver
 * does: a put of a W x H image into its own full-screen window, or with W = 0 a
 * NoOperation (nothing drawn, the server still woken), or with "-" nothing at
 * all (the wait alone). It runs until it is killed.
 *
 *   request_floor [W H | 0 | -]     (default 56 31: one animation step's present)
 */
#define _GNU_SOURCE
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <xcb/xcb.h>

static int64_t now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (int64_t)t.tv_sec * 1000000000LL + t.tv_nsec;
}

int main(int argc, char** argv) {
  const int send = !(argc > 1 && strcmp(argv[1], "-") == 0);
  const int w = argc > 1 && send ? atoi(argv[1]) : 56;
  const int h = argc > 2 ? atoi(argv[2]) : 31;
  if (w < 0 || h <= 0 || (int64_t)w * h > 65536) {
    fprintf(stderr, "usage: request_floor [W H | 0 | -]  (W x H at most 65536 pixels)\n");
    return 2;
  }
  xcb_connection_t* c = xcb_connect(NULL, NULL);
  if (xcb_connection_has_error(c)) {
    fprintf(stderr, "request_floor: cannot open the display\n");
    return 1;
  }
  xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t window = xcb_generate_id(c);
  const uint32_t values[] = {s->black_pixel, 1, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_EXPOSURE};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, s->root, 0, 0, s->width_in_pixels, s->height_in_pixels, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
  xcb_map_window(c, window);
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, window, 0, NULL);
  xcb_flush(c);
  uint32_t* pixels = calloc((size_t)(w > 0 ? w : 1) * (size_t)h, 4);
  if (pixels == NULL) return 1;
  for (int i = 0; i < w * h; ++i) pixels[i] = 0xffc864;

  int64_t next = now_ns();
  for (int x = 0;; x = (x + 5) % (s->width_in_pixels > w ? s->width_in_pixels - w : 1)) {
    if (send && w > 0) {
      xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, (uint16_t)w, (uint16_t)h, (int16_t)x, 300, 0,
                    s->root_depth, (uint32_t)(w * h * 4), (const uint8_t*)pixels);
    } else if (send) {
      xcb_no_operation(c);
    }
    xcb_flush(c);
    next += 12500000;
    for (;;) {
      const int64_t left = next - now_ns();
      if (left <= 0) break;
      struct pollfd fd = {xcb_get_file_descriptor(c), POLLIN, 0};
      const struct timespec timeout = {left / 1000000000, left % 1000000000};
      if (ppoll(&fd, 1, &timeout, NULL) == 0) break;
      xcb_generic_event_t* event;
      while ((event = xcb_poll_for_event(c)) != NULL) free(event);
      if (xcb_connection_has_error(c)) return 1;
    }
  }
}
