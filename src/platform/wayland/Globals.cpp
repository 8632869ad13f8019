#include "platform/wayland/Globals.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qs {

namespace {

template <class T>
T* BindAs(wl_registry* registry, std::uint32_t name, const wl_interface& interface, std::uint32_t version) {
  return static_cast<T*>(wl_registry_bind(registry, name, &interface, version));
}

// The compositor's check that the saver still answers.
void Ping(void* /*data*/, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener kWmBaseListener = {.ping = &Ping};

}  // namespace

Globals::~Globals() {
  if (singlePixels != nullptr) wp_single_pixel_buffer_manager_v1_destroy(singlePixels);
  if (fractionalScales != nullptr) wp_fractional_scale_manager_v1_destroy(fractionalScales);
  if (viewporter != nullptr) wp_viewporter_destroy(viewporter);
  if (wmBase != nullptr) xdg_wm_base_destroy(wmBase);
  if (shm != nullptr) wl_shm_destroy(shm);
  if (subcompositor != nullptr) wl_subcompositor_destroy(subcompositor);
  if (compositor != nullptr) wl_compositor_destroy(compositor);
}

bool Globals::Bind(wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
  const std::string_view which = interface;
  if (which == wl_compositor_interface.name && compositor == nullptr) {
    compositor = BindAs<wl_compositor>(registry, name, wl_compositor_interface, std::min<std::uint32_t>(version, 4));
  } else if (which == wl_subcompositor_interface.name && subcompositor == nullptr) {
    subcompositor = BindAs<wl_subcompositor>(registry, name, wl_subcompositor_interface, 1);
  } else if (which == wl_shm_interface.name && shm == nullptr) {
    shm = BindAs<wl_shm>(registry, name, wl_shm_interface, 1);
  } else if (which == xdg_wm_base_interface.name && wmBase == nullptr) {
    wmBase = BindAs<xdg_wm_base>(registry, name, xdg_wm_base_interface, 1);
    xdg_wm_base_add_listener(wmBase, &kWmBaseListener, nullptr);
  } else if (which == wp_viewporter_interface.name && viewporter == nullptr) {
    viewporter = BindAs<wp_viewporter>(registry, name, wp_viewporter_interface, 1);
  } else if (which == wp_fractional_scale_manager_v1_interface.name && fractionalScales == nullptr) {
    fractionalScales =
        BindAs<wp_fractional_scale_manager_v1>(registry, name, wp_fractional_scale_manager_v1_interface, 1);
  } else if (which == wp_single_pixel_buffer_manager_v1_interface.name && singlePixels == nullptr) {
    singlePixels =
        BindAs<wp_single_pixel_buffer_manager_v1>(registry, name, wp_single_pixel_buffer_manager_v1_interface, 1);
  } else {
    return false;
  }
  return true;
}

ShmBuffer MakeShmBuffer(wl_shm* shm, int width, int height, const char* name, bool map) {
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  const std::size_t bytes = stride * static_cast<std::size_t>(height);
  if (bytes > static_cast<std::size_t>(INT32_MAX))
    throw std::runtime_error("cannot make a " + size + " buffer: too large for shared memory");
  const int fd = ::memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) throw std::runtime_error(std::string("memfd_create: ") + std::strerror(errno));
  if (::ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
    const int error = errno;
    ::close(fd);
    throw std::runtime_error("cannot size a " + size + " buffer: " + std::strerror(error));
  }
  ShmBuffer made;
  made.bytes = bytes;
  if (map) {
    void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
      const int error = errno;
      ::close(fd);
      throw std::runtime_error(std::string("mmap: ") + std::strerror(error));
    }
    made.pixels = static_cast<std::uint32_t*>(memory);
  }
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(bytes));
  made.buffer =
      wl_shm_pool_create_buffer(pool, 0, width, height, static_cast<std::int32_t>(stride), WL_SHM_FORMAT_XRGB8888);
  // The buffer keeps the pool's memory; neither the pool nor the file is needed.
  wl_shm_pool_destroy(pool);
  ::close(fd);
  return made;
}

wl_buffer* MakeBlackBuffer(const Globals& globals, int width, int height) {
  if (width == 1 && height == 1 && globals.singlePixels != nullptr)
    return wp_single_pixel_buffer_manager_v1_create_u32_rgba_buffer(globals.singlePixels, 0, 0, 0, 0xffffffffu);
  return MakeShmBuffer(globals.shm, std::max(width, 1), std::max(height, 1), "queuesaver-black", false).buffer;
}

}  // namespace qs
