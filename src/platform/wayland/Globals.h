// Globals: what the saver binds from the compositor's registry, shared by its
// rooms (the outputs, the seat, the scene's buffers) and destroyed with it.
#pragma once

#include <wayland-client.h>

#include <cstddef>
#include <cstdint>

#include "fractional-scale-v1-client-protocol.h"
#include "single-pixel-buffer-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace qs {

struct Globals {
  wl_compositor* compositor = nullptr;
  wl_subcompositor* subcompositor = nullptr;
  wl_shm* shm = nullptr;
  xdg_wm_base* wmBase = nullptr;
  wp_viewporter* viewporter = nullptr;                         // optional
  wp_fractional_scale_manager_v1* fractionalScales = nullptr;  // optional
  wp_single_pixel_buffer_manager_v1* singlePixels = nullptr;   // optional

  Globals() = default;
  Globals(const Globals&) = delete;
  Globals& operator=(const Globals&) = delete;
  ~Globals();

  // Binds the global if it is one of these; true when it was. xdg_wm_base
  // answers the compositor's pings from then on.
  bool Bind(wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version);
};

// A wl_shm buffer of width x height XRGB pixels in a memory file of its own
// (named `name`, fresh pages: black), mapped here when `map` (else `pixels` is
// null). Throws std::runtime_error when the memory cannot be had.
struct ShmBuffer {
  wl_buffer* buffer = nullptr;
  std::uint32_t* pixels = nullptr;
  std::size_t bytes = 0;
};
ShmBuffer MakeShmBuffer(wl_shm* shm, int width, int height, const char* name, bool map);

// A black wl_buffer of this many device pixels: for 1 x 1 the compositor's
// single-pixel buffer where it offers one, else wl_shm memory that is never
// mapped here (a memory file's fresh pages are zeros: black XRGB). Throws
// std::runtime_error when the memory cannot be had.
wl_buffer* MakeBlackBuffer(const Globals& globals, int width, int height);

}  // namespace qs
