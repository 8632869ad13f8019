/* wl_floor: the floor for a Wayland program on the show's schedule, the twin of
 * request_floor. It maps one full-screen xdg-shell surface, black, and at each
 * step of the absolute 80 Hz schedule (12.5 ms) moves a W x H rectangle 5 pixels
 * on: it draws the step into a free wl_shm buffer (full size, up to three, as
 * the saver keeps them), damages the rectangle the step changed and commits.
 * Between steps it waits as the saver does, in ppoll on the display's socket up
 * to the step's deadline, dispatching what the compositor sends (configures,
 * pings, buffer releases). A step that finds all three buffers with the
 * compositor draws nothing. It runs until it is killed, and ends with status 1
 * when the compositor goes.
 *
 *   wl_floor [W H]     (default 56 31: one animation step's present)
 */
#define _GNU_SOURCE
#include <errno.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include "xdg-shell-client-protocol.h"

enum { kBuffers = 3, kStepNs = 12500000, kY = 300, kColour = 0xffc864 };

struct buffer {
  struct wl_buffer* buffer;
  uint32_t* pixels;
  size_t bytes;
  int busy;
  int drawn_x; /* where its rectangle stands, -1 for none */
};

static struct {
  struct wl_compositor* compositor;
  struct wl_shm* shm;
  struct xdg_wm_base* wm;
  struct wl_output* output;
  int output_width, output_height; /* the first output's current mode */
  int width, height;               /* the size the compositor gave, 0 before */
  int configured;
  struct buffer buffers[kBuffers];
  int made;
} app;

static int64_t now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (int64_t)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static void output_geometry(void* data, struct wl_output* output, int32_t x, int32_t y, int32_t mm_width,
                            int32_t mm_height, int32_t subpixel, const char* make, const char* model,
                            int32_t transform) {
  (void)data, (void)output, (void)x, (void)y, (void)mm_width, (void)mm_height;
  (void)subpixel, (void)make, (void)model, (void)transform;
}
static void output_mode(void* data, struct wl_output* output, uint32_t flags, int32_t width, int32_t height,
                        int32_t refresh) {
  (void)data, (void)output, (void)refresh;
  if (flags & WL_OUTPUT_MODE_CURRENT) {
    app.output_width = width;
    app.output_height = height;
  }
}
static const struct wl_output_listener output_listener = {.geometry = output_geometry, .mode = output_mode};

static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  (void)data;
  if (strcmp(interface, wl_compositor_interface.name) == 0 && version >= 4) {
    app.compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 4);
  } else if (strcmp(interface, wl_shm_interface.name) == 0) {
    app.shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
  } else if (strcmp(interface, xdg_wm_base_interface.name) == 0) {
    app.wm = wl_registry_bind(registry, name, &xdg_wm_base_interface, 1);
  } else if (strcmp(interface, wl_output_interface.name) == 0 && app.output == NULL) {
    app.output = wl_registry_bind(registry, name, &wl_output_interface, 1);
    wl_output_add_listener(app.output, &output_listener, NULL);
  }
}
static void global_remove(void* data, struct wl_registry* registry, uint32_t name) {
  (void)data;
  (void)registry;
  (void)name;
}
static const struct wl_registry_listener registry_listener = {global, global_remove};

static void ping(void* data, struct xdg_wm_base* wm, uint32_t serial) {
  (void)data;
  xdg_wm_base_pong(wm, serial);
}
static const struct xdg_wm_base_listener wm_listener = {ping};

static void surface_configure(void* data, struct xdg_surface* surface, uint32_t serial) {
  (void)data;
  xdg_surface_ack_configure(surface, serial);
  app.configured = 1;
}
static const struct xdg_surface_listener surface_listener = {surface_configure};

static void toplevel_configure(void* data, struct xdg_toplevel* toplevel, int32_t width, int32_t height,
                               struct wl_array* states) {
  (void)data;
  (void)toplevel;
  (void)states;
  if (width > 0 && height > 0) {
    app.width = width;
    app.height = height;
  }
}
static void toplevel_close(void* data, struct xdg_toplevel* toplevel) {
  (void)data;
  (void)toplevel;
}
static const struct xdg_toplevel_listener toplevel_listener = {.configure = toplevel_configure,
                                                               .close = toplevel_close};

static void release(void* data, struct wl_buffer* buffer) {
  (void)buffer;
  ((struct buffer*)data)->busy = 0;
}
static const struct wl_buffer_listener buffer_listener = {release};

/* A free buffer of the current size, made when fewer than kBuffers exist; NULL
 * when all are with the compositor. */
static struct buffer* free_buffer(void) {
  for (int i = 0; i < app.made; ++i) {
    if (!app.buffers[i].busy) return &app.buffers[i];
  }
  if (app.made == kBuffers) return NULL;
  struct buffer* b = &app.buffers[app.made];
  const int stride = app.width * 4;
  b->bytes = (size_t)stride * (size_t)app.height;
  const int fd = memfd_create("wl_floor", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, (off_t)b->bytes) != 0) {
    perror("wl_floor: memfd");
    exit(1);
  }
  b->pixels = mmap(NULL, b->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (b->pixels == MAP_FAILED) {
    perror("wl_floor: mmap");
    exit(1);
  }
  struct wl_shm_pool* pool = wl_shm_create_pool(app.shm, fd, (int32_t)b->bytes);
  b->buffer = wl_shm_pool_create_buffer(pool, 0, app.width, app.height, stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  wl_buffer_add_listener(b->buffer, &buffer_listener, b);
  b->drawn_x = -1;
  ++app.made;
  return b;
}

static void fill(struct buffer* b, int x, int w, int h, uint32_t colour) {
  for (int row = kY; row < kY + h && row < app.height; ++row) {
    uint32_t* line = b->pixels + (size_t)row * (size_t)app.width;
    for (int col = x; col < x + w && col < app.width; ++col) line[col] = colour;
  }
}

int main(int argc, char** argv) {
  const int w = argc > 2 ? atoi(argv[1]) : 56;
  const int h = argc > 2 ? atoi(argv[2]) : 31;
  if (argc == 2 || argc > 3 || w <= 0 || h <= 0 || w > 4096 || h > 4096) {
    fprintf(stderr, "usage: wl_floor [W H]  (each 1 to 4096)\n");
    return 2;
  }
  struct wl_display* display = wl_display_connect(NULL);
  if (display == NULL) {
    fprintf(stderr, "wl_floor: no Wayland compositor answers at WAYLAND_DISPLAY\n");
    return 1;
  }
  struct wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registry_listener, NULL);
  wl_display_roundtrip(display);
  wl_display_roundtrip(display); /* the output's mode */
  if (app.compositor == NULL || app.shm == NULL || app.wm == NULL || app.output_width <= 0) {
    fprintf(stderr, "wl_floor: the compositor lacks wl_compositor 4, wl_shm, xdg_wm_base or an output\n");
    return 1;
  }
  xdg_wm_base_add_listener(app.wm, &wm_listener, NULL);
  struct wl_surface* surface = wl_compositor_create_surface(app.compositor);
  struct xdg_surface* xsurface = xdg_wm_base_get_xdg_surface(app.wm, surface);
  xdg_surface_add_listener(xsurface, &surface_listener, NULL);
  struct xdg_toplevel* toplevel = xdg_surface_get_toplevel(xsurface);
  xdg_toplevel_add_listener(toplevel, &toplevel_listener, NULL);
  xdg_toplevel_set_title(toplevel, "wl_floor");
  xdg_toplevel_set_fullscreen(toplevel, app.output);
  wl_surface_commit(surface);
  /* A compositor may leave the size to the client until the surface is mapped
   * (sway does): then the output's. */
  app.width = app.output_width;
  app.height = app.output_height;
  while (!app.configured) {
    if (wl_display_dispatch(display) < 0) {
      fprintf(stderr, "wl_floor: the compositor went away before the surface was configured\n");
      return 1;
    }
  }
  const int width = app.width;
  const int height = app.height;
  if (w >= width || kY + h > height) {
    fprintf(stderr, "wl_floor: a %d x %d rectangle does not fit the %d x %d surface\n", w, h, width, height);
    return 1;
  }

  /* The whole surface, black, once; then only the steps. */
  struct buffer* first = free_buffer();
  wl_surface_attach(surface, first->buffer, 0, 0);
  wl_surface_damage_buffer(surface, 0, 0, width, height);
  wl_surface_commit(surface);
  first->busy = 1;

  const int fd = wl_display_get_fd(display);
  int shown_x = -1; /* the rectangle on screen, -1 for none */
  int64_t next = now_ns();
  for (int x = 0;; x = (x + 5) % (width - w)) {
    struct buffer* b = free_buffer();
    if (b != NULL) {
      if (b->drawn_x >= 0) fill(b, b->drawn_x, w, h, 0);
      fill(b, x, w, h, kColour);
      b->drawn_x = x;
      /* What changed on screen: the rectangle shown before and the new one. */
      const int left = shown_x >= 0 && shown_x < x ? shown_x : x;
      const int right = (shown_x > x ? shown_x : x) + w;
      wl_surface_attach(surface, b->buffer, 0, 0);
      wl_surface_damage_buffer(surface, left, kY, right - left, h);
      wl_surface_commit(surface);
      b->busy = 1;
      shown_x = x;
    }
    if (wl_display_flush(display) < 0 && errno != EAGAIN) return 1;
    next += kStepNs;
    for (;;) {
      while (wl_display_prepare_read(display) != 0) {
        if (wl_display_dispatch_pending(display) < 0) return 1;
      }
      const int64_t left = next - now_ns();
      if (left <= 0) {
        wl_display_cancel_read(display);
        break;
      }
      struct pollfd p = {fd, POLLIN, 0};
      const struct timespec timeout = {left / 1000000000, left % 1000000000};
      const int ready = ppoll(&p, 1, &timeout, NULL);
      if (ready <= 0) {
        wl_display_cancel_read(display);
        if (ready == 0) break;
        if (errno != EINTR) return 1;
        continue;
      }
      if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0) {
        fprintf(stderr, "wl_floor: the compositor went away\n");
        return 1;
      }
    }
  }
}
