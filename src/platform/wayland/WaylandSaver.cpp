// The Wayland saver: globals and outputs, one full-screen surface per output,
// presents through ShmBuffers, input, and the event wait.
#include "platform/wayland/WaylandSaver.h"

#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "fractional-scale-v1-client-protocol.h"
#include "platform/posix/EndSignals.h"
#include "platform/posix/SingleInstance.h"
#include "platform/wayland/ShmBuffers.h"
#include "platform/wayland/SurfaceScale.h"
#include "saver/Host.h"
#include "saver/Scene.h"
#include "viewporter-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace qs {

wl_display* ConnectWayland() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (name == nullptr || *name == '\0') return nullptr;
  return wl_display_connect(nullptr);
}

std::string WaylandDisplayKey() {
  const std::string path = WaylandSocketPath();
  // The claim's name has room for about a hundred bytes: a longer path is
  // named by its hash (FNV-1a, the same in every build).
  if (path.size() <= 80) return "wayland:" + path;
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : path) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  char text[32];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return std::string("wayland:#") + text;
}

namespace {

// A start that cannot go on; its text is the one line the program prints.
struct StartFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class WaylandSaver;

// One output and the saver's surface on it.
struct Output {
  WaylandSaver* saver = nullptr;
  std::uint32_t name = 0;  // the global's name
  wl_output* output = nullptr;
  // As the output tells them; its done event applies a batch.
  int x = 0;
  int y = 0;
  int modeWidth = 0;
  int modeHeight = 0;
  int scale = 1;
  int preferred120 = 0;  // the surface's preferred fractional scale; 0 while none was sent

  wl_surface* surface = nullptr;
  xdg_surface* xdgSurface = nullptr;
  xdg_toplevel* toplevel = nullptr;
  wp_viewport* viewport = nullptr;  // where fractional scales can be shown
  wp_fractional_scale_v1* fractional = nullptr;
  int configuredWidth = 0;  // the last configure's size; 0 leaves it to us
  int configuredHeight = 0;
  bool configured = false;
  bool acked = false;                 // a configure was acknowledged and awaits a commit
  SurfaceScale shownScale{0, false};  // the scale last set on the surface
  bool hasContent = false;            // a buffer of the present layout is up
  bool everMapped = false;
  ShmBuffers buffers;

  // The surface's size in logical pixels.
  [[nodiscard]] int Width() const { return configuredWidth > 0 ? configuredWidth : modeWidth / scale; }
  [[nodiscard]] int Height() const { return configuredHeight > 0 ? configuredHeight : modeHeight / scale; }

  ~Output() {
    buffers.Drop();
    if (fractional != nullptr) wp_fractional_scale_v1_destroy(fractional);
    if (viewport != nullptr) wp_viewport_destroy(viewport);
    if (toplevel != nullptr) xdg_toplevel_destroy(toplevel);
    if (xdgSurface != nullptr) xdg_surface_destroy(xdgSurface);
    if (surface != nullptr) wl_surface_destroy(surface);
    if (output != nullptr) {
      if (wl_output_get_version(output) >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
        wl_output_release(output);
      } else {
        wl_output_destroy(output);
      }
    }
  }
};

class WaylandSaver final : public Host {
 public:
  WaylandSaver(wl_display* display, Clock& clock, int signals) : display_(display), clock_(clock), signals_(signals) {}

  ~WaylandSaver() override {
    outputs_.clear();
    if (pointer_ != nullptr) wl_pointer_destroy(pointer_);
    if (keyboard_ != nullptr) wl_keyboard_destroy(keyboard_);
    wl_display_disconnect(display_);
  }

  // The globals, the outputs and a configured surface on each, before anything shows.
  void Open() {
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kRegistryListener, this);
    if (wl_display_roundtrip(display_) < 0) throw StartFailure("the Wayland compositor did not answer");
    if (compositor_ == nullptr || shm_ == nullptr)
      throw StartFailure("the Wayland compositor offers no shared-memory surfaces");
    if (wmBase_ == nullptr) throw StartFailure("the Wayland compositor offers no xdg-shell");
    // The outputs' descriptions, then each surface's first configure.
    for (int i = 0; i < 3; ++i)
      if (wl_display_roundtrip(display_) < 0) throw StartFailure("the Wayland compositor did not answer");
    if (outputs_.empty()) throw StartFailure("the Wayland compositor has no outputs");
    Relayout();
    if (displays_.empty()) throw StartFailure("the Wayland compositor gave the saver no place on its outputs");
  }

  FrameBuffer& Buffer() { return buffer_; }
  void SetForm(Form1* form) { form_ = form; }

  // --- Host ---
  // The compositor's idle daemon owns idle and power management: the switch is
  // state only.
  bool GetScreenSaveActive() override { return screenSaveActive_; }
  void SetScreenSaveActive(bool active) override { screenSaveActive_ = active; }

  // A client hides the cursor only over its own surfaces, by setting none while
  // the pointer is there; elsewhere the compositor draws its own, so showing it
  // again needs nothing.
  void ShowCursor(bool visible) override {
    cursorHidden_ = !visible;
    if (cursorHidden_ && pointer_ != nullptr && pointerSerial_ != 0)
      wl_pointer_set_cursor(pointer_, pointerSerial_, nullptr, 0, 0);
    wl_display_flush(display_);
  }

  void ShowWindow(bool visible) override {
    shown_ = visible;
    for (const auto& o : outputs_) {
      if (!o->configured) continue;
      if (visible) {
        ShowOutput(*o);
      } else {
        wl_surface_attach(o->surface, nullptr, 0, 0);
        wl_surface_commit(o->surface);
        o->hasContent = false;
      }
    }
    wl_display_flush(display_);
  }

  std::vector<Display> Displays() override { return displays_; }

  void SizeBuffer(int deviceWidth, int deviceHeight, int dpi) override {
    buffer_.Attach(deviceWidth, deviceHeight, dpi);
  }

  // The buffer's rectangle goes to its place on the scene's surface; when the
  // buffer has moved or changed size since the last present, its old place is
  // made black and its new place whole.
  void Present(const DeviceRect& area) override {
    Output* o = SceneOutput();
    if (!shown_ || o == nullptr) return;
    const DeviceRect place = Place();
    DeviceRect r = area.Within(buffer_.Whole());
    r = DeviceRect{r.Left + place.Left, r.Top + place.Top, r.Right + place.Left, r.Bottom + place.Top};
    if (place != shownPlace_) {
      r.Unite(shownPlace_);
      r.Unite(place);
      shownPlace_ = place;
    }
    pending_.Unite(r.Within(SurfaceRect(*o)));
    if (pending_.Empty()) return;
    const DeviceRect whole = SurfaceRect(*o);
    ShmBuffers::Buffer* b = o->buffers.Acquire(shm_, whole.Width(), whole.Height());
    // Every buffer is with the compositor: the change goes out when one comes back.
    if (b == nullptr) return;
    const DeviceRect changed = pending_;
    pending_ = DeviceRect{};
    o->buffers.CopyIn(*b, buffer_, place, changed);
    Commit(*o, *b, changed);
    wl_display_flush(display_);
  }

  // Dispatches what is queued; else waits in ppoll for the display or a signal
  // until the deadline, reads the display only when it has data, and dispatches.
  void WaitEvents(std::int64_t deadlineNs) override {
    // From the show's first wait on, a signal stops it as input does.
    HoldEndSignals();
    if (Settle(wl_display_dispatch_pending(display_)) > 0) return;
    for (;;) {
      while (wl_display_prepare_read(display_) != 0)
        if (Settle(wl_display_dispatch_pending(display_)) > 0) return;
      if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(display_);
        Lost();
      }
      const std::int64_t left = clock_.RealNsUntil(deadlineNs);
      if (left <= 0) {
        wl_display_cancel_read(display_);
        return;
      }
      pollfd fds[2] = {{wl_display_get_fd(display_), POLLIN, 0}, {signals_, POLLIN, 0}};
      const timespec timeout{static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
      const int ready = ::ppoll(fds, signals_ >= 0 ? 2 : 1, &timeout, nullptr);
      if (ready <= 0 || fds[0].revents == 0) wl_display_cancel_read(display_);
      if (ready < 0 && errno != EINTR) throw std::runtime_error(std::string("ppoll: ") + std::strerror(errno));
      // ppoll's timeout runs on the steady clock and never ends early.
      if (ready == 0) return;
      if (ready < 0) continue;
      const bool signalled = (fds[1].revents & POLLIN) != 0 && TakeSignals();
      if (fds[0].revents != 0 && wl_display_read_events(display_) < 0) Lost();
      if (Settle(wl_display_dispatch_pending(display_)) > 0 || signalled) return;
    }
  }

  [[noreturn]] void EndProgram() override {
    wl_display_flush(display_);
    EndProcess(0);  // by the end signal that stopped the show, if one did
  }

 private:
  // --- globals ---
  void Global(wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
    const std::string_view which = interface;
    if (which == wl_compositor_interface.name) {
      compositor_ = static_cast<wl_compositor*>(
          wl_registry_bind(registry, name, &wl_compositor_interface, std::min<std::uint32_t>(version, 4)));
    } else if (which == wl_shm_interface.name) {
      shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (which == xdg_wm_base_interface.name) {
      wmBase_ = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
      xdg_wm_base_add_listener(wmBase_, &kWmBaseListener, this);
    } else if (which == wp_viewporter_interface.name) {
      viewporter_ = static_cast<wp_viewporter*>(wl_registry_bind(registry, name, &wp_viewporter_interface, 1));
    } else if (which == wp_fractional_scale_manager_v1_interface.name) {
      fractionalScales_ = static_cast<wp_fractional_scale_manager_v1*>(
          wl_registry_bind(registry, name, &wp_fractional_scale_manager_v1_interface, 1));
    } else if (which == wl_seat_interface.name && seat_ == nullptr) {
      seat_ = static_cast<wl_seat*>(
          wl_registry_bind(registry, name, &wl_seat_interface, std::min<std::uint32_t>(version, 5)));
      wl_seat_add_listener(seat_, &kSeatListener, this);
    } else if (which == wl_output_interface.name && version >= 2) {
      auto o = std::make_unique<Output>();
      o->saver = this;
      o->name = name;
      o->output = static_cast<wl_output*>(
          wl_registry_bind(registry, name, &wl_output_interface, std::min<std::uint32_t>(version, 3)));
      wl_output_add_listener(o->output, &kOutputListener, o.get());
      outputs_.push_back(std::move(o));
    }
  }

  void GlobalRemove(std::uint32_t name) {
    const auto gone = std::find_if(outputs_.begin(), outputs_.end(), [name](const auto& o) { return o->name == name; });
    if (gone == outputs_.end()) return;
    if (pointerOutput_ == gone->get()) pointerOutput_ = nullptr;
    if (sceneOutput_ == gone->get()) sceneOutput_ = nullptr;  // until the relayout picks another
    outputs_.erase(gone);
    relayout_ = true;
  }

  // --- outputs and their surfaces ---
  // An output's description is complete: its surface is made once, and any
  // change of size, place or scale lays the saver out again.
  void OutputDone(Output& o) {
    if (o.surface == nullptr) {
      o.surface = wl_compositor_create_surface(compositor_);
      o.xdgSurface = xdg_wm_base_get_xdg_surface(wmBase_, o.surface);
      xdg_surface_add_listener(o.xdgSurface, &kXdgSurfaceListener, &o);
      o.toplevel = xdg_surface_get_toplevel(o.xdgSurface);
      xdg_toplevel_add_listener(o.toplevel, &kToplevelListener, &o);
      xdg_toplevel_set_title(o.toplevel, "Form1");
      xdg_toplevel_set_app_id(o.toplevel, "queuesaver");
      xdg_toplevel_set_fullscreen(o.toplevel, o.output);
      if (viewporter_ != nullptr && fractionalScales_ != nullptr) {
        o.viewport = wp_viewporter_get_viewport(viewporter_, o.surface);
        o.fractional = wp_fractional_scale_manager_v1_get_fractional_scale(fractionalScales_, o.surface);
        wp_fractional_scale_v1_add_listener(o.fractional, &kFractionalListener, &o);
      }
      o.buffers.SetReleased([this] { released_ = true; });
      wl_surface_commit(o.surface);
    }
    relayout_ = true;
  }

  [[nodiscard]] Output* SceneOutput() const { return sceneOutput_; }

  [[nodiscard]] static SurfaceScale ScaleOf(const Output& o) {
    return SurfaceScale::Of(o.scale, o.preferred120, o.viewport != nullptr);
  }
  // An output's surface in its device pixels.
  [[nodiscard]] static DeviceRect SurfaceRect(const Output& o) {
    const SurfaceScale s = ScaleOf(o);
    return DeviceRect{0, 0, s.Device(o.Width()), s.Device(o.Height())};
  }
  // Where the frame buffer lies on the scene's surface.
  [[nodiscard]] DeviceRect Place() const {
    return DeviceRect{buffer_.DeviceLeft(), buffer_.DeviceTop(), buffer_.DeviceLeft() + buffer_.DeviceWidth(),
                      buffer_.DeviceTop() + buffer_.DeviceHeight()};
  }

  // The displays as the outputs stand (device pixels, each at its output's
  // scale) and the scene's output by the core's rule. A surface is shown afresh
  // when the layout changed or it has nothing up yet (a new output); a changed
  // layout is the show's to repaint.
  void Relayout() {
    relayout_ = false;
    std::vector<Display> displays;
    std::vector<Output*> shown;
    for (const auto& o : outputs_) {
      if (!o->configured || o->Width() <= 0 || o->Height() <= 0) continue;
      const DeviceRect r = SurfaceRect(*o);
      displays.push_back(Display{o->x, o->y, r.Width(), r.Height(), ScaleOf(*o).Dpi(), false});
      shown.push_back(o.get());
    }
    const int primary = scene::PrimaryIndex(displays);
    Output* scene = primary >= 0 ? shown[static_cast<std::size_t>(primary)] : nullptr;
    const bool changed = displays != displays_ || scene != sceneOutput_;
    displays_ = displays;
    sceneOutput_ = scene;
    if (shown_) {
      if (changed) pending_ = DeviceRect{};
      for (Output* o : shown) {
        if (changed || !o->hasContent) {
          ShowOutput(*o);
        } else if (o->acked) {
          // A configure applies with the next commit, content or not.
          wl_surface_commit(o->surface);
        }
        o->acked = false;
      }
      wl_display_flush(display_);
    }
    if (changed && form_ != nullptr) form_->DisplaysChanged();
  }

  // Puts an output's whole surface up: the scene's buffer, or black.
  void ShowOutput(Output& o) {
    const SurfaceScale scale = ScaleOf(o);
    const int width = scale.Device(o.Width());
    const int height = scale.Device(o.Height());
    if (o.shownScale != scale) {
      wl_surface_set_buffer_scale(o.surface, scale.BufferScale());
      if (o.viewport != nullptr && !scale.fractional) wp_viewport_set_destination(o.viewport, -1, -1);
      o.shownScale = scale;
    }
    // At a fractional scale the buffer's size is no whole multiple of the
    // surface's: the viewport gives the surface its logical size.
    if (scale.fractional) wp_viewport_set_destination(o.viewport, o.Width(), o.Height());
    if (&o == sceneOutput_) {
      // Black, with the frame buffer at its place.
      const DeviceRect whole{0, 0, width, height};
      shownPlace_ = Place();
      ShmBuffers::Buffer* b = o.buffers.Acquire(shm_, width, height);
      if (b == nullptr) {
        pending_ = whole;
        return;
      }
      o.buffers.CopyIn(*b, buffer_, shownPlace_, whole);
      Commit(o, *b, whole);
      Mapped(o);
      return;
    }
    // Black: a buffer is black when made and never written.
    ShmBuffers::Buffer* b = o.buffers.Acquire(shm_, width, height);
    if (b == nullptr) return;
    Commit(o, *b, DeviceRect{0, 0, width, height});
    Mapped(o);
  }

  // A compositor may place a surface where it likes before it has content, so
  // full screen on its output is asked for again once it is mapped.
  void Mapped(Output& o) {
    if (!o.everMapped) xdg_toplevel_set_fullscreen(o.toplevel, o.output);
    o.everMapped = true;
    o.hasContent = true;
  }

  void Commit(Output& o, ShmBuffers::Buffer& b, const DeviceRect& damage) {
    wl_surface_attach(o.surface, b.buffer, 0, 0);
    if (wl_surface_get_version(o.surface) >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
      wl_surface_damage_buffer(o.surface, damage.Left, damage.Top, damage.Width(), damage.Height());
    } else {
      // Surface coordinates, rounded outwards.
      const int s = o.shownScale.BufferScale();
      wl_surface_damage(o.surface, damage.Left / s, damage.Top / s, (damage.Right + s - 1) / s - damage.Left / s,
                        (damage.Bottom + s - 1) / s - damage.Top / s);
    }
    wl_surface_commit(o.surface);
    ShmBuffers::Give(b);
  }

  // After a batch of events: the layout they changed, and a present that found
  // every buffer busy.
  int Settle(int dispatched) {
    if (dispatched < 0) Lost();
    if (closed_) Stop();
    if (relayout_) Relayout();
    if (released_) {
      released_ = false;
      if (!pending_.Empty()) Present(pending_);
    }
    return dispatched;
  }

  [[noreturn]] void Lost() {
    const int error = wl_display_get_error(display_);
    std::fprintf(stderr, "queuesaver: lost the connection to the Wayland compositor (%s)\n",
                 std::strerror(error != 0 ? error : EPIPE));
    std::fflush(nullptr);
    std::_Exit(1);
  }

  // --- input ---
  void Capabilities(std::uint32_t caps) {
    const bool pointer = (caps & WL_SEAT_CAPABILITY_POINTER) != 0;
    const bool keyboard = (caps & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    if (pointer && pointer_ == nullptr) {
      pointer_ = wl_seat_get_pointer(seat_);
      wl_pointer_add_listener(pointer_, &kPointerListener, this);
    } else if (!pointer && pointer_ != nullptr) {
      wl_pointer_destroy(pointer_);
      pointer_ = nullptr;
      pointerOutput_ = nullptr;
    }
    if (keyboard && keyboard_ == nullptr) {
      keyboard_ = wl_seat_get_keyboard(seat_);
      wl_keyboard_add_listener(keyboard_, &kKeyboardListener, this);
    } else if (!keyboard && keyboard_ != nullptr) {
      wl_keyboard_destroy(keyboard_);
      keyboard_ = nullptr;
    }
  }

  void PointerEnter(std::uint32_t serial, wl_surface* surface) {
    pointerSerial_ = serial;
    pointerOutput_ = nullptr;
    for (const auto& o : outputs_)
      if (o->surface == surface) pointerOutput_ = o.get();
    if (cursorHidden_) wl_pointer_set_cursor(pointer_, serial, nullptr, 0, 0);
  }

  void PointerMotion(wl_fixed_t sx, wl_fixed_t sy) {
    if (form_ == nullptr || pointerOutput_ == nullptr) return;
    form_->Form_MouseMove(static_cast<float>(pointerOutput_->x + wl_fixed_to_double(sx)),
                          static_cast<float>(pointerOutput_->y + wl_fixed_to_double(sy)));
  }

  void Click() {
    if (form_ != nullptr) form_->Form_Click();
  }

  void Stop() {
    if (form_ != nullptr) form_->RequestStop();
  }

  // Every signal asked for stops the show, as a key would.
  bool TakeSignals() {
    const bool any = TakeEndSignals(signals_);
    if (any) Stop();
    return any;
  }

  wl_display* display_;
  Clock& clock_;
  int signals_;
  wl_registry* registry_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  wl_shm* shm_ = nullptr;
  xdg_wm_base* wmBase_ = nullptr;
  wp_viewporter* viewporter_ = nullptr;
  wp_fractional_scale_manager_v1* fractionalScales_ = nullptr;
  wl_seat* seat_ = nullptr;
  wl_pointer* pointer_ = nullptr;
  wl_keyboard* keyboard_ = nullptr;
  std::uint32_t pointerSerial_ = 0;
  Output* pointerOutput_ = nullptr;               // the output whose surface has the pointer
  std::vector<std::unique_ptr<Output>> outputs_;  // in the order the compositor named them
  Output* sceneOutput_ = nullptr;
  std::vector<Display> displays_;
  FrameBuffer buffer_;
  DeviceRect pending_;     // changed on the scene's surface, not yet presented: every buffer was busy
  DeviceRect shownPlace_;  // the frame buffer's place on the scene's surface, as last presented
  Form1* form_ = nullptr;
  bool shown_ = false;
  bool cursorHidden_ = false;
  bool screenSaveActive_ = true;
  bool relayout_ = false;
  bool released_ = false;
  bool closed_ = false;

  // --- listeners ---
  static WaylandSaver& Of(void* data) { return *static_cast<WaylandSaver*>(data); }
  static Output& OutputOf(void* data) { return *static_cast<Output*>(data); }

  static constexpr wl_registry_listener kRegistryListener = {
      [](void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
        Of(data).Global(registry, name, interface, version);
      },
      [](void* data, wl_registry*, std::uint32_t name) { Of(data).GlobalRemove(name); },
  };
  static constexpr xdg_wm_base_listener kWmBaseListener = {
      [](void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); },
  };
  static constexpr wl_output_listener kOutputListener = {
      [](void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t, std::int32_t, const char*,
         const char*, std::int32_t) {
        OutputOf(data).x = x;
        OutputOf(data).y = y;
      },
      [](void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t) {
        if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
        OutputOf(data).modeWidth = width;
        OutputOf(data).modeHeight = height;
      },
      [](void* data, wl_output*) { OutputOf(data).saver->OutputDone(OutputOf(data)); },
      [](void* data, wl_output*, std::int32_t factor) { OutputOf(data).scale = std::max(factor, 1); },
      nullptr,
      nullptr,
  };
  static constexpr xdg_surface_listener kXdgSurfaceListener = {
      [](void* data, xdg_surface* surface, std::uint32_t serial) {
        xdg_surface_ack_configure(surface, serial);
        Output& o = OutputOf(data);
        o.configured = true;
        o.acked = true;
        o.saver->relayout_ = true;
      },
  };
  static constexpr xdg_toplevel_listener kToplevelListener = {
      [](void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array*) {
        OutputOf(data).configuredWidth = width;
        OutputOf(data).configuredHeight = height;
      },
      [](void* data, xdg_toplevel*) { OutputOf(data).saver->closed_ = true; },
      nullptr,
      nullptr,
  };
  static constexpr wp_fractional_scale_v1_listener kFractionalListener = {
      [](void* data, wp_fractional_scale_v1*, std::uint32_t scale120) {
        OutputOf(data).preferred120 = static_cast<int>(scale120);
        OutputOf(data).saver->relayout_ = true;
      },
  };
  static constexpr wl_seat_listener kSeatListener = {
      [](void* data, wl_seat*, std::uint32_t caps) { Of(data).Capabilities(caps); },
      [](void*, wl_seat*, const char*) {},
  };
  static constexpr wl_pointer_listener kPointerListener = {
      [](void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t, wl_fixed_t) {
        Of(data).PointerEnter(serial, surface);
      },
      [](void* data, wl_pointer*, std::uint32_t, wl_surface*) { Of(data).pointerOutput_ = nullptr; },
      [](void* data, wl_pointer*, std::uint32_t, wl_fixed_t sx, wl_fixed_t sy) { Of(data).PointerMotion(sx, sy); },
      [](void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t state) {
        if (state == WL_POINTER_BUTTON_STATE_PRESSED) Of(data).Click();
      },
      // The wheel is a button on X, and ends the show there too.
      [](void* data, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) { Of(data).Click(); },
      [](void*, wl_pointer*) {},
      [](void*, wl_pointer*, std::uint32_t) {},
      [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
      [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
      nullptr,
  };
  static constexpr wl_keyboard_listener kKeyboardListener = {
      // The keys are not read, only that one went down: the map is not needed.
      [](void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t) { ::close(fd); },
      [](void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {},
      [](void*, wl_keyboard*, std::uint32_t, wl_surface*) {},
      [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t state) {
        if (state == WL_KEYBOARD_KEY_STATE_PRESSED) Of(data).Stop();
      },
      [](void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {},
      [](void*, wl_keyboard*, std::int32_t, std::int32_t) {},
  };
};

}  // namespace

int RunWaylandSaver(wl_display* display, const SaverOptions& options) {
  SteadyClock steady;
  Clock& clock = options.clock != nullptr ? *options.clock : steady;
  try {
    std::string error;
    const int signals = OpenEndSignals(error);
    if (signals < 0) throw StartFailure(error);
    WaylandSaver saver(display, clock, signals);
    saver.Open();
    RunShow(saver, clock, options);  // ends the process from inside
    return 0;
  } catch (const StartFailure& failure) {
    std::fprintf(stderr, "queuesaver: %s\n", failure.what());
    return 1;
  }
}

}  // namespace qs
