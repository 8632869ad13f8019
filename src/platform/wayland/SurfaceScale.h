// SurfaceScale: how many device pixels a saver surface has per logical pixel.
//
// An output tells its integer scale (wl_output.scale); the surface's buffer is
// then that many times its logical size, and set_buffer_scale says so. Where the
// compositor offers fractional scales (wp_fractional_scale_v1) and viewports
// (wp_viewporter) and has sent the surface a preferred scale, the buffer is at
// that scale instead, in 120ths: its size is the logical size times scale / 120,
// rounded half away from zero as the protocol asks, with buffer scale 1 and a
// viewport that maps it onto the logical size.
#pragma once

namespace qs {

struct SurfaceScale {
  int scale120 = 120;       // device pixels per logical pixel, times 120
  bool fractional = false;  // through a viewport at buffer scale 1

  // The scale a surface gets: its output's integer scale, or the preferred
  // fractional one (0 when none was sent) when the compositor can show it.
  static SurfaceScale Of(int outputScale, int preferred120, bool canFraction);

  // Device pixels of a logical length.
  [[nodiscard]] int Device(int logical) const;
  // The frame buffer's dpi at this scale (96 per 1:1).
  [[nodiscard]] int Dpi() const;
  // The integer buffer scale to set on the surface.
  [[nodiscard]] int BufferScale() const { return fractional ? 1 : scale120 / 120; }

  friend bool operator==(const SurfaceScale&, const SurfaceScale&) = default;
};

}  // namespace qs
