// bare_cover: the least a client does to cover every output in black, so that
// the compositor's own part of a saver's start can be told from the saver's: one
// full-screen xdg toplevel per output (set_fullscreen on it), a single black
// wl_shm pixel stretched over it by a viewport, put up at its first configure
// and every configure acknowledged by a commit. No fonts, no show. Runs until
// SIGTERM (or the compositor goes).
//
//   bare_cover
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "viewporter-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace {

struct Bare;

struct Cover {
  Bare* bare = nullptr;
  wl_output* output = nullptr;
  wl_surface* surface = nullptr;
  xdg_surface* xdg = nullptr;
  xdg_toplevel* toplevel = nullptr;
  wp_viewport* viewport = nullptr;
  int width = 0, height = 0;  // the output's mode
  bool attached = false;
};

struct Bare {
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  xdg_wm_base* wm = nullptr;
  wp_viewporter* viewporter = nullptr;
  wl_buffer* pixel = nullptr;
  std::vector<std::unique_ptr<Cover>> covers;
};

void Configure(void* data, xdg_surface* surface, std::uint32_t serial) {
  auto& c = *static_cast<Cover*>(data);
  xdg_surface_ack_configure(surface, serial);
  if (!c.attached) {
    wl_surface_attach(c.surface, c.bare->pixel, 0, 0);
    wl_surface_damage_buffer(c.surface, 0, 0, 1, 1);
    c.attached = true;
  }
  wp_viewport_set_destination(c.viewport, c.width > 0 ? c.width : 1, c.height > 0 ? c.height : 1);
  wl_surface_commit(c.surface);
}
const xdg_surface_listener kSurfaceListener = {.configure = &Configure};

void ToplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array*) {
  auto& c = *static_cast<Cover*>(data);
  if (width > 0 && height > 0) {
    c.width = width;
    c.height = height;
  }
}
void ToplevelClose(void*, xdg_toplevel*) {}
void ToplevelBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void ToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevelListener = {.configure = &ToplevelConfigure,
                                                 .close = &ToplevelClose,
                                                 .configure_bounds = &ToplevelBounds,
                                                 .wm_capabilities = &ToplevelCapabilities};

void Geometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, const char*,
              const char*, std::int32_t) {}
void Mode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t) {
  if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
  auto& c = *static_cast<Cover*>(data);
  c.width = width;
  c.height = height;
}
void Done(void* data, wl_output*) {
  auto& c = *static_cast<Cover*>(data);
  if (c.surface != nullptr) return;
  Bare& b = *c.bare;
  c.surface = wl_compositor_create_surface(b.compositor);
  c.viewport = wp_viewporter_get_viewport(b.viewporter, c.surface);
  c.xdg = xdg_wm_base_get_xdg_surface(b.wm, c.surface);
  xdg_surface_add_listener(c.xdg, &kSurfaceListener, &c);
  c.toplevel = xdg_surface_get_toplevel(c.xdg);
  xdg_toplevel_add_listener(c.toplevel, &kToplevelListener, &c);
  xdg_toplevel_set_fullscreen(c.toplevel, c.output);
  wl_surface_commit(c.surface);
}
void Scale(void*, wl_output*, std::int32_t) {}
void Name(void*, wl_output*, const char*) {}
void Description(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener = {
    .geometry = &Geometry, .mode = &Mode, .done = &Done, .scale = &Scale, .name = &Name, .description = &Description};

void Ping(void*, xdg_wm_base* wm, std::uint32_t serial) { xdg_wm_base_pong(wm, serial); }
const xdg_wm_base_listener kWmListener = {.ping = &Ping};

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
  auto& b = *static_cast<Bare*>(data);
  if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
    b.compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
  } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    b.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
    b.wm = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    xdg_wm_base_add_listener(b.wm, &kWmListener, &b);
  } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0) {
    b.viewporter = static_cast<wp_viewporter*>(wl_registry_bind(registry, name, &wp_viewporter_interface, 1));
  } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
    auto c = std::make_unique<Cover>();
    c->bare = &b;
    c->output =
        static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, version < 3 ? version : 3));
    wl_output_add_listener(c->output, &kOutputListener, c.get());
    b.covers.push_back(std::move(c));
  }
}
void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener = {.global = &Global, .global_remove = &GlobalRemove};

volatile sig_atomic_t ended = 0;
void End(int) { ended = 1; }

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "bare_cover: no compositor at WAYLAND_DISPLAY\n");
    return 1;
  }
  Bare b;
  wl_registry_add_listener(wl_display_get_registry(display), &kRegistryListener, &b);
  wl_display_roundtrip(display);
  if (b.compositor == nullptr || b.shm == nullptr || b.wm == nullptr || b.viewporter == nullptr) {
    std::fprintf(stderr, "bare_cover: the compositor lacks wl_shm, xdg-shell or viewporter\n");
    return 1;
  }
  const int fd = ::memfd_create("bare_cover", MFD_CLOEXEC);
  if (fd < 0 || ::ftruncate(fd, 4) != 0) return 1;
  wl_shm_pool* pool = wl_shm_create_pool(b.shm, fd, 4);
  b.pixel = wl_shm_pool_create_buffer(pool, 0, 1, 1, 4, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  ::close(fd);
  struct sigaction end {};
  end.sa_handler = End;
  ::sigaction(SIGTERM, &end, nullptr);
  while (!ended) {
    wl_display_flush(display);
    pollfd p{wl_display_get_fd(display), POLLIN, 0};
    if (::poll(&p, 1, 100) > 0 && wl_display_dispatch(display) < 0) return 1;
    wl_display_dispatch_pending(display);
  }
  return 0;
}
