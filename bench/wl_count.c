/* wl_count: counts what a Wayland client hands its compositor, for the
 * benchmarks, without changing the client. Loaded with LD_PRELOAD, it stands
 * in for libwayland-client's wl_proxy_marshal_flags (through which every
 * request of a client built against libwayland 1.20 or later goes), counts the
 * requests of wl_surface that matter and passes every request on unchanged
 * to wl_proxy_marshal_array_flags, as libwayland's own does.
 * The counts live in the file named by WL_COUNT_FILE, mapped shared, so a
 * script reads them while the client runs: four unsigned 64-bit numbers,
 *   commits   wl_surface.commit requests
 *   buffers   commits that carried a buffer attached since the surface's last
 *             commit (a new buffer for the compositor to show)
 *   damage    pixels damaged (damage_buffer, or damage in surface units)
 *   requests  every request of every object
 * read with `od -An -t u8 -N 32 FILE`. Without WL_COUNT_FILE it counts into
 * nothing.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client-core.h>
#include <wayland-client-protocol.h>

enum { kCommits, kBuffers, kDamage, kRequests, kCounts };
enum { kSurfaces = 64, kMostArgs = 20 }; /* libwayland takes at most 20 arguments */

static uint64_t no_counts[kCounts];
static volatile uint64_t* counts = no_counts;
/* Surfaces with a buffer attached and not yet committed. */
static struct wl_proxy* attached[kSurfaces];

__attribute__((constructor)) static void start(void) {
  const char* path = getenv("WL_COUNT_FILE");
  if (path == NULL || *path == '\0') return;
  const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0 || ftruncate(fd, (off_t)(kCounts * sizeof(uint64_t))) != 0) {
    perror("wl_count: WL_COUNT_FILE");
    return;
  }
  void* mapped = mmap(NULL, kCounts * sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (mapped != MAP_FAILED) counts = mapped;
}

static void add(int which, uint64_t n) { __atomic_fetch_add(&counts[which], n, __ATOMIC_RELAXED); }

/* Marks or unmarks a surface as holding a newly attached buffer; tells whether
 * it held one. */
static int take_attached(struct wl_proxy* surface, int attach) {
  int held = 0;
  for (int i = 0; i < kSurfaces; ++i) {
    if (attached[i] == surface) {
      held = 1;
      attached[i] = NULL;
    }
  }
  for (int i = 0; attach && i < kSurfaces; ++i) {
    if (attached[i] == NULL) {
      attached[i] = surface;
      break;
    }
  }
  return held;
}

static void count(struct wl_proxy* proxy, const struct wl_interface* of, uint32_t opcode, const union wl_argument* a) {
  add(kRequests, 1);
  if (of != &wl_surface_interface) return;
  switch (opcode) {
    case WL_SURFACE_ATTACH:
      take_attached(proxy, a[0].o != NULL);
      break;
    case WL_SURFACE_COMMIT:
      add(kCommits, 1);
      if (take_attached(proxy, 0)) add(kBuffers, 1);
      break;
    case WL_SURFACE_DAMAGE:
    case WL_SURFACE_DAMAGE_BUFFER:
      if (a[2].i > 0 && a[3].i > 0) add(kDamage, (uint64_t)a[2].i * (uint64_t)a[3].i);
      break;
    case WL_SURFACE_DESTROY:
      take_attached(proxy, 0);
      break;
    default:
      break;
  }
}

struct wl_proxy* wl_proxy_marshal_flags(struct wl_proxy* proxy, uint32_t opcode, const struct wl_interface* interface,
                                        uint32_t version, uint32_t flags, ...) {
  /* A proxy begins with its wl_object, whose first member is its interface:
   * libwayland's layout since 1.0, and the only way to the request's signature,
   * which says how to read the arguments (as libwayland itself reads them). */
  const struct wl_interface* of = *(const struct wl_interface* const*)proxy;
  const char* signature = of->methods[opcode].signature;
  union wl_argument args[kMostArgs];
  int n = 0;
  va_list ap;
  va_start(ap, flags);
  for (const char* s = signature; *s != '\0' && n < kMostArgs; ++s) {
    switch (*s) {
      case 'i':
        args[n++].i = va_arg(ap, int32_t);
        break;
      case 'u':
        args[n++].u = va_arg(ap, uint32_t);
        break;
      case 'f':
        args[n++].f = va_arg(ap, wl_fixed_t);
        break;
      case 's':
        args[n++].s = va_arg(ap, const char*);
        break;
      case 'o':
      case 'n':
        args[n++].o = va_arg(ap, struct wl_object*);
        break;
      case 'a':
        args[n++].a = va_arg(ap, struct wl_array*);
        break;
      case 'h':
        args[n++].h = va_arg(ap, int32_t);
        break;
      default: /* '?' and the version digits */
        break;
    }
  }
  va_end(ap);
  count(proxy, of, opcode, args);
  return wl_proxy_marshal_array_flags(proxy, opcode, interface, version, flags, args);
}
