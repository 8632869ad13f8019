// Output: one output the compositor announces, and the saver's surface on it.
//
// Each output gets a full-screen xdg toplevel of its own (set_fullscreen on
// that output), black from its first buffer on: a single black pixel stretched
// over the surface by a viewport where the compositor offers wp_viewporter,
// else one black buffer of the surface's size. On the scene's output a
// subsurface shows the frame buffer (SceneBuffers.h) at its place, as large as
// the frame buffer and cut by a viewport to the output; it takes no input, so
// the pointer is always over the toplevel. A surface with a subsurface, or with
// a buffer smaller than its output, is never scanned out directly: the
// compositor composites every saver surface, whole, and its damage tracking
// stays its own (sway 1.7, going back from scan-out to compositing on one
// output, may leave another output's stale pixels on the screen).
//
// The surface's pixels are at its output's integer scale (set_buffer_scale),
// or where the compositor offers fractional scales and viewports, at the one it
// prefers for the surface (SurfaceScale.h). Every configure is answered by a
// commit; none needs a buffer the compositor may still hold.
//
// When another output goes, a compositor may move this surface out of sight or
// take the keyboard from it (sway shows the gone output's workspace on this one,
// over the saver's): Renew gives the output a new toplevel, which the compositor
// places and focuses as a new full-screen window, and the old one goes once the
// new one shows.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/wayland/Globals.h"
#include "platform/wayland/SurfaceScale.h"
#include "saver/Scene.h"
#include "surface/FrameBuffer.h"

namespace qs {

class Output {
 public:
  // What an output tells the saver.
  class Owner {
   public:
    virtual ~Owner() = default;
    // A batch of the output's description (place, mode, scale) is complete.
    virtual void Described(Output& output) = 0;
    // Its surface was configured (and the configure acknowledged), or the
    // compositor prefers a new scale for it.
    virtual void Configured(Output& output) = 0;
    // The compositor asked the surface to close.
    virtual void CloseRequested() = 0;
  };

  Output(Owner& owner, std::uint32_t name, wl_output* output);
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  [[nodiscard]] std::uint32_t Name() const { return name_; }
  [[nodiscard]] bool Owns(const wl_surface* surface) const {
    return surface != nullptr && (surface == top_.surface || surface == retired_.surface);
  }

  // Makes the full-screen toplevel once; its first commit asks for the first
  // configure.
  void MakeSurface(const Globals& globals);
  // A new toplevel in place of the one there is (see above).
  void Renew(const Globals& globals);
  // Configured, with a size of its own or the output's.
  [[nodiscard]] bool Ready() const { return configured_ && Width() > 0 && Height() > 0; }
  // The output's place in the layout and its surface's size, in logical pixels.
  [[nodiscard]] int X() const { return x_; }
  [[nodiscard]] int Y() const { return y_; }
  [[nodiscard]] int Width() const { return configuredWidth_ > 0 ? configuredWidth_ : modeWidth_ / scale_; }
  [[nodiscard]] int Height() const { return configuredHeight_ > 0 ? configuredHeight_ : modeHeight_ / scale_; }
  [[nodiscard]] SurfaceScale Scale() const;
  // The surface in its device pixels, and as a display of the show.
  [[nodiscard]] DeviceRect Bounds() const;
  [[nodiscard]] Display AsDisplay() const;

  // Black all over at the present size and scale; goes up with Commit.
  void Cover(const Globals& globals, wl_buffer* pixel);
  // The frame buffer's wl_buffer on the scene's subsurface (made on first
  // use, when all of it goes up), `place` the frame buffer's device rectangle
  // on this surface, `damage` what changed in it; goes up with Commit.
  void ShowScene(const Globals& globals, wl_buffer* buffer, const DeviceRect& place, const DeviceRect& damage);
  [[nodiscard]] bool HasScene() const { return scene_ != nullptr; }
  // No scene here any more: the subsurface goes, the black surface stays.
  void DropScene();
  // Takes every buffer off: the surface is unmapped.
  void Hide();
  // Commits what changed since the last commit, and always a configure's
  // acknowledgement.
  void Commit();

 private:
  // The xdg toplevel and what hangs on its surface.
  struct Toplevel {
    wl_surface* surface = nullptr;
    xdg_surface* xdgSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    wp_viewport* viewport = nullptr;
    wp_fractional_scale_v1* fractional = nullptr;
    bool configured = false;  // has had its first configure: a buffer may go up
    void Destroy();
  };

  void SetScale(int factor) { scale_ = factor > 1 ? factor : 1; }

  // --- listeners ---
  static void Geometry(void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t, std::int32_t,
                       const char*, const char*, std::int32_t);
  static void Mode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t);
  static void Done(void* data, wl_output*);
  static void ScaleFactor(void* data, wl_output*, std::int32_t factor);
  static void OutputName(void*, wl_output*, const char*) {}
  static void Description(void*, wl_output*, const char*) {}
  static void SurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial);
  static void ToplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array*);
  static void ToplevelClose(void* data, xdg_toplevel*);
  static void ConfigureBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
  static void Capabilities(void*, xdg_toplevel*, wl_array*) {}
  static void PreferredScale(void* data, wp_fractional_scale_v1*, std::uint32_t scale120);
  static const wl_output_listener kOutputListener;
  static const xdg_surface_listener kSurfaceListener;
  static const xdg_toplevel_listener kToplevelListener;
  static const wp_fractional_scale_v1_listener kFractionalListener;

  Owner& owner_;
  std::uint32_t name_;  // the global's name
  wl_output* output_;
  // As the output tells them; its done event applies a batch.
  int x_ = 0;
  int y_ = 0;
  int modeWidth_ = 0;
  int modeHeight_ = 0;
  int scale_ = 1;
  int preferred120_ = 0;  // the surface's preferred fractional scale; 0 while none was sent

  Toplevel top_;
  Toplevel retired_;         // the one a Renew replaced, until the new one shows
  int configuredWidth_ = 0;  // the last configure's size; 0 leaves it to us
  int configuredHeight_ = 0;
  bool configured_ = false;  // a size is known from a configure
  bool pending_ = false;     // state (or an acknowledged configure) awaits a commit
  bool mapped_ = false;
  // What the surface shows: black (the shared pixel with viewporter, else
  // black_, a buffer of its own), attached since the last Hide, and the size
  // and scale it was put up at.
  wl_buffer* black_ = nullptr;
  bool attached_ = false;
  int coveredWidth_ = 0;
  int coveredHeight_ = 0;
  SurfaceScale coveredScale_{0, false};

  // The scene's subsurface, while this is the scene's output.
  struct Scene {
    wl_surface* surface = nullptr;
    wl_subsurface* subsurface = nullptr;
    wp_viewport* viewport = nullptr;
    int x = 0x7fffffff;  // its position as last set, in logical pixels
    int y = 0x7fffffff;
    int bufferScale = 0;
    bool synchronized = true;  // its commits wait for the toplevel's
    DeviceRect crop;           // the part of the buffer shown, as last set
    int cropWidth = 0;
    int cropHeight = 0;
  };
  std::unique_ptr<Scene> scene_;
};

}  // namespace qs
