// An output and the saver's surface on it: the toplevel, its black, the scene's
// subsurface, and the listeners of the output and the surface.
#include "platform/wayland/Outputs.h"

#include <algorithm>
#include <climits>

namespace qs {

namespace {

// Floor division, for places left of or above the surface.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Device pixels at a fractional scale in logical ones, to the nearest.
int LogicalOf(int device, int scale120) {
  return static_cast<int>((static_cast<long long>(device) * 120 + scale120 / 2) / scale120);
}

void DamageAll(wl_surface* surface) {
  if (wl_surface_get_version(surface) >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
    wl_surface_damage_buffer(surface, 0, 0, INT32_MAX, INT32_MAX);
  } else {
    wl_surface_damage(surface, 0, 0, INT32_MAX, INT32_MAX);
  }
}

}  // namespace

const wl_output_listener Output::kOutputListener = {
    .geometry = &Output::Geometry,
    .mode = &Output::Mode,
    .done = &Output::Done,
    .scale = &Output::ScaleFactor,
    .name = &Output::OutputName,
    .description = &Output::Description,
};
const xdg_surface_listener Output::kSurfaceListener = {.configure = &Output::SurfaceConfigure};
const xdg_toplevel_listener Output::kToplevelListener = {
    .configure = &Output::ToplevelConfigure,
    .close = &Output::ToplevelClose,
    .configure_bounds = &Output::ConfigureBounds,
    .wm_capabilities = &Output::Capabilities,
};
const wp_fractional_scale_v1_listener Output::kFractionalListener = {.preferred_scale = &Output::PreferredScale};

Output::Output(Owner& owner, std::uint32_t name, wl_output* output) : owner_(owner), name_(name), output_(output) {
  wl_output_add_listener(output_, &kOutputListener, this);
}

void Output::Toplevel::Destroy() {
  if (fractional != nullptr) wp_fractional_scale_v1_destroy(fractional);
  if (viewport != nullptr) wp_viewport_destroy(viewport);
  if (toplevel != nullptr) xdg_toplevel_destroy(toplevel);
  if (xdgSurface != nullptr) xdg_surface_destroy(xdgSurface);
  if (surface != nullptr) wl_surface_destroy(surface);
  *this = Toplevel{};
}

Output::~Output() {
  DropScene();
  retired_.Destroy();
  top_.Destroy();
  if (black_ != nullptr) wl_buffer_destroy(black_);
  if (wl_output_get_version(output_) >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
    wl_output_release(output_);
  } else {
    wl_output_destroy(output_);
  }
}

void Output::MakeSurface(const Globals& globals) {
  if (top_.surface != nullptr) return;
  top_.surface = wl_compositor_create_surface(globals.compositor);
  top_.xdgSurface = xdg_wm_base_get_xdg_surface(globals.wmBase, top_.surface);
  xdg_surface_add_listener(top_.xdgSurface, &kSurfaceListener, this);
  top_.toplevel = xdg_surface_get_toplevel(top_.xdgSurface);
  xdg_toplevel_add_listener(top_.toplevel, &kToplevelListener, this);
  xdg_toplevel_set_title(top_.toplevel, "Form1");
  xdg_toplevel_set_app_id(top_.toplevel, "queuesaver");
  xdg_toplevel_set_fullscreen(top_.toplevel, output_);
  if (globals.viewporter != nullptr) top_.viewport = wp_viewporter_get_viewport(globals.viewporter, top_.surface);
  if (globals.viewporter != nullptr && globals.fractionalScales != nullptr) {
    top_.fractional = wp_fractional_scale_manager_v1_get_fractional_scale(globals.fractionalScales, top_.surface);
    wp_fractional_scale_v1_add_listener(top_.fractional, &kFractionalListener, this);
  }
  wl_surface_commit(top_.surface);
  attached_ = false;
  mapped_ = false;
}

void Output::Renew(const Globals& globals) {
  if (top_.surface == nullptr) return;
  DropScene();
  retired_.Destroy();
  retired_ = top_;
  // Whatever the compositor still says of the old one is not listened to.
  wl_proxy_set_user_data(reinterpret_cast<wl_proxy*>(retired_.xdgSurface), nullptr);
  wl_proxy_set_user_data(reinterpret_cast<wl_proxy*>(retired_.toplevel), nullptr);
  if (retired_.fractional != nullptr) wl_proxy_set_user_data(reinterpret_cast<wl_proxy*>(retired_.fractional), nullptr);
  top_ = Toplevel{};
  MakeSurface(globals);
}

SurfaceScale Output::Scale() const { return SurfaceScale::Of(scale_, preferred120_, top_.fractional != nullptr); }

DeviceRect Output::Bounds() const {
  const SurfaceScale s = Scale();
  return DeviceRect{0, 0, s.Device(Width()), s.Device(Height())};
}

Display Output::AsDisplay() const {
  const DeviceRect r = Bounds();
  return Display{x_, y_, r.Width(), r.Height(), Scale().Dpi(), false};
}

void Output::Cover(const Globals& globals, wl_buffer* pixel) {
  const SurfaceScale s = Scale();
  const int width = Width();
  const int height = Height();
  // No buffer before the first configure.
  if (!top_.configured) return;
  if (attached_ && width == coveredWidth_ && height == coveredHeight_ && s == coveredScale_) return;
  if (top_.viewport != nullptr) {
    // One pixel, stretched over the surface.
    if (!attached_) {
      wl_surface_set_buffer_scale(top_.surface, 1);
      wl_surface_attach(top_.surface, pixel, 0, 0);
      DamageAll(top_.surface);
    }
    wp_viewport_set_destination(top_.viewport, width, height);
  } else {
    // A black buffer of the surface's size, made again when the size changes.
    if (black_ != nullptr && (width != coveredWidth_ || height != coveredHeight_ || s != coveredScale_)) {
      wl_buffer_destroy(black_);
      black_ = nullptr;
    }
    if (black_ == nullptr) black_ = MakeBlackBuffer(globals, s.Device(width), s.Device(height));
    wl_surface_set_buffer_scale(top_.surface, s.BufferScale());
    wl_surface_attach(top_.surface, black_, 0, 0);
    DamageAll(top_.surface);
  }
  attached_ = true;
  coveredWidth_ = width;
  coveredHeight_ = height;
  coveredScale_ = s;
  pending_ = true;
}

void Output::ShowScene(const Globals& globals, wl_buffer* buffer, const DeviceRect& place, const DeviceRect& damage) {
  if (!top_.configured) return;
  bool whole = false;
  if (scene_ == nullptr) {
    scene_ = std::make_unique<Scene>();
    scene_->surface = wl_compositor_create_surface(globals.compositor);
    // Synchronized, as a new subsurface is, until the toplevel's commit has
    // put it up (see below).
    scene_->subsurface = wl_subcompositor_get_subsurface(globals.subcompositor, scene_->surface, top_.surface);
    wl_region* none = wl_compositor_create_region(globals.compositor);
    wl_surface_set_input_region(scene_->surface, none);
    wl_region_destroy(none);
    if (globals.viewporter != nullptr)
      scene_->viewport = wp_viewporter_get_viewport(globals.viewporter, scene_->surface);
    whole = true;
  }
  Scene& scene = *scene_;
  const SurfaceScale s = Scale();
  const DeviceRect visible = place.Within(Bounds());
  if (visible.Empty()) {
    // Nothing of the scene falls on the output.
    wl_surface_attach(scene.surface, nullptr, 0, 0);
    wl_surface_commit(scene.surface);
    pending_ = true;
    return;
  }
  // Where the subsurface goes and which part of the buffer it shows, in the
  // buffer's device pixels and in the surface's logical ones.
  const int k = s.BufferScale();
  DeviceRect crop{visible.Left - place.Left, visible.Top - place.Top, visible.Right - place.Left,
                  visible.Bottom - place.Top};
  int x = 0;
  int y = 0;
  int cropWidth = 0;
  int cropHeight = 0;
  if (s.fractional) {
    x = LogicalOf(visible.Left, s.scale120);
    y = LogicalOf(visible.Top, s.scale120);
    cropWidth = LogicalOf(crop.Width(), s.scale120);
    cropHeight = LogicalOf(crop.Height(), s.scale120);
  } else if (scene.viewport != nullptr) {
    x = visible.Left / k;
    y = visible.Top / k;
    cropWidth = crop.Width() / k;
    cropHeight = crop.Height() / k;
  } else {
    // No viewport to cut it: the whole buffer, wherever it reaches.
    x = FloorDiv(place.Left, k);
    y = FloorDiv(place.Top, k);
  }
  if (scene.bufferScale != k) {
    wl_surface_set_buffer_scale(scene.surface, k);
    scene.bufferScale = k;
  }
  if (scene.viewport != nullptr &&
      (crop != scene.crop || cropWidth != scene.cropWidth || cropHeight != scene.cropHeight)) {
    // The source is in the buffer's pixels after its scale.
    wp_viewport_set_source(scene.viewport, wl_fixed_from_double(static_cast<double>(crop.Left) / k),
                           wl_fixed_from_double(static_cast<double>(crop.Top) / k),
                           wl_fixed_from_double(static_cast<double>(crop.Width()) / k),
                           wl_fixed_from_double(static_cast<double>(crop.Height()) / k));
    wp_viewport_set_destination(scene.viewport, std::max(cropWidth, 1), std::max(cropHeight, 1));
    scene.crop = crop;
    scene.cropWidth = cropWidth;
    scene.cropHeight = cropHeight;
  }
  // A present is the subsurface's commit alone (desynchronized: the compositor
  // takes it at once); a new place is the toplevel's state, so the buffer and
  // the place go up together, synchronized for that one commit of the toplevel.
  const bool moved = x != scene.x || y != scene.y;
  if (moved && !scene.synchronized) {
    wl_subsurface_set_sync(scene.subsurface);
    scene.synchronized = true;
  }
  if (moved) {
    wl_subsurface_set_position(scene.subsurface, x, y);
    scene.x = x;
    scene.y = y;
  }
  wl_surface_attach(scene.surface, buffer, 0, 0);
  if (whole) {
    DamageAll(scene.surface);
  } else if (wl_surface_get_version(scene.surface) >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
    wl_surface_damage_buffer(scene.surface, damage.Left, damage.Top, damage.Width(), damage.Height());
  } else {
    // Surface coordinates, rounded outwards.
    wl_surface_damage(scene.surface, FloorDiv(damage.Left, k), FloorDiv(damage.Top, k),
                      (damage.Right + k - 1) / k - FloorDiv(damage.Left, k),
                      (damage.Bottom + k - 1) / k - FloorDiv(damage.Top, k));
  }
  wl_surface_commit(scene.surface);
  if (scene.synchronized) pending_ = true;
}

void Output::DropScene() {
  if (scene_ == nullptr) return;
  if (scene_->viewport != nullptr) wp_viewport_destroy(scene_->viewport);
  wl_subsurface_destroy(scene_->subsurface);
  wl_surface_destroy(scene_->surface);
  scene_.reset();
}

void Output::Hide() {
  retired_.Destroy();
  if (top_.surface == nullptr) return;
  DropScene();
  wl_surface_attach(top_.surface, nullptr, 0, 0);
  attached_ = false;
  pending_ = true;
}

void Output::Commit() {
  if (!pending_ || top_.surface == nullptr) return;
  wl_surface_commit(top_.surface);
  pending_ = false;
  if (scene_ != nullptr && scene_->synchronized) {
    wl_subsurface_set_desync(scene_->subsurface);
    scene_->synchronized = false;
  }
  if (attached_ && !mapped_) {
    // A compositor may place a surface where it likes before it has content,
    // so full screen on its output is asked for again once it is mapped; a
    // toplevel it replaces may go now.
    xdg_toplevel_set_fullscreen(top_.toplevel, output_);
    retired_.Destroy();
  }
  mapped_ = mapped_ || attached_;
}

// --- listeners ---

void Output::Geometry(void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t, std::int32_t,
                      const char*, const char*, std::int32_t) {
  auto& o = *static_cast<Output*>(data);
  o.x_ = x;
  o.y_ = y;
}

void Output::Mode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t) {
  if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
  auto& o = *static_cast<Output*>(data);
  o.modeWidth_ = width;
  o.modeHeight_ = height;
}

void Output::Done(void* data, wl_output*) {
  auto& o = *static_cast<Output*>(data);
  o.owner_.Described(o);
}

void Output::ScaleFactor(void* data, wl_output*, std::int32_t factor) { static_cast<Output*>(data)->SetScale(factor); }

// A retired toplevel's events have no data: they are passed over.
void Output::SurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
  if (data == nullptr) return;
  xdg_surface_ack_configure(surface, serial);
  auto& o = *static_cast<Output*>(data);
  o.configured_ = true;
  o.top_.configured = true;
  o.pending_ = true;
  o.owner_.Configured(o);
}

void Output::ToplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array*) {
  if (data == nullptr) return;
  auto& o = *static_cast<Output*>(data);
  o.configuredWidth_ = width;
  o.configuredHeight_ = height;
}

void Output::ToplevelClose(void* data, xdg_toplevel*) {
  if (data != nullptr) static_cast<Output*>(data)->owner_.CloseRequested();
}

void Output::PreferredScale(void* data, wp_fractional_scale_v1*, std::uint32_t scale120) {
  if (data == nullptr) return;
  auto& o = *static_cast<Output*>(data);
  o.preferred120_ = static_cast<int>(scale120);
  o.owner_.Configured(o);
}

}  // namespace qs
