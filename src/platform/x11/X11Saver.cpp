// The X saver: its window, monitors, presenter and event wait joined to the show.
#include "platform/x11/X11Saver.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/posix/SingleInstance.h"
#include "platform/x11/EventWait.h"
#include "platform/x11/Monitors.h"
#include "platform/x11/Window.h"
#include "platform/x11/Xcb.h"
#include "queue/Uniform.h"
#include "saver/Host.h"
#include "surface/Surface.h"

namespace qs {

namespace {

// The scene's size with its margin; a smaller window gets a lower scale.
constexpr int kSceneWidth = 730;
constexpr int kSceneHeight = 320;

class XcbSaver final : public Host, private EventSink {
 public:
  XcbSaver(xcb_connection_t* c, int screenNumber, Clock& clock, SharedMemory policy, EventWait& wait)
      : c_(c),
        clock_(clock),
        wait_(wait),
        window_(c, screenNumber),
        monitors_(c, window_.Root()),
        presenter_(c, policy) {
    wait_.Watch(c);
  }

  // Module mode: draws into a window another program made.
  void OpenForeign(xcb_window_t window) {
    const XWindow::Size size = window_.OpenForeign(window);
    presenter_.Target(window_.Id(), window_.Gc(), window_.Depth());
    FitForeign(size.width, size.height);
  }

  // Full screen: one black window over the whole screen, mapped by ShowWindow.
  void OpenFullScreen() {
    window_.OpenFullScreen();
    monitors_.Watch();
    presenter_.Target(window_.Id(), window_.Gc(), window_.Depth());
    rootWidth_ = window_.ScreenWidth();
    rootHeight_ = window_.ScreenHeight();
    Relayout();
  }

  FrameBuffer& Buffer() { return presenter_.Buffer(); }
  [[nodiscard]] xcb_window_t Root() const { return window_.Root(); }
  void SetForm(Form1* form) { form_ = form; }

  // --- Host ---
  // On Linux the desktop owns idle and power management: the switch is state only.
  bool GetScreenSaveActive() override { return screenSaveActive_; }
  void SetScreenSaveActive(bool active) override { screenSaveActive_ = active; }
  void ShowCursor(bool visible) override { window_.ShowCursor(visible); }
  void ShowWindow(bool visible) override { window_.Show(visible); }
  std::vector<Display> Displays() override { return displays_; }

  void Present(const DeviceRect& area) override {
    if (!gone_) presenter_.Put(area);
  }

  void WaitEvents(std::int64_t deadlineNs) override { wait_.Until(deadlineNs, clock_, *this); }

  [[noreturn]] void EndProgram() override {
    xcb_flush(c_);
    std::fflush(nullptr);
    std::_Exit(0);
  }

 private:
  // Full screen: the window over the whole screen, the buffer over the primary.
  void Relayout() {
    if (const auto root = Take(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window_.Root()), nullptr))) {
      rootWidth_ = root->width;
      rootHeight_ = root->height;
    }
    window_.Cover(rootWidth_, rootHeight_);
    FrameBuffer& buffer = presenter_.Buffer();
    const std::vector<Display> monitors = monitors_.Query(rootWidth_, rootHeight_);
    if (monitors == displays_ && buffer.DeviceWidth() > 0) return;
    displays_ = monitors;
    const Display scene = SceneDisplay(displays_);
    presenter_.SetPlace(scene.X, scene.Y);
    if (scene.Width != buffer.DeviceWidth() || scene.Height != buffer.DeviceHeight()) {
      presenter_.Resize(scene.Width, scene.Height, FrameBuffer::kBaseDpi);
    } else {
      buffer.MarkDirty(buffer.Whole());
    }
    // Black everywhere at once; the scene's part comes back at the next present.
    window_.ClearAll();
  }

  // Module mode: the buffer at the window's size, at a lower scale when the
  // window is smaller than the scene, so that the whole scene shows.
  void FitForeign(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    FrameBuffer& buffer = presenter_.Buffer();
    if (width == buffer.DeviceWidth() && height == buffer.DeviceHeight()) return;
    const double fit = std::min(static_cast<double>(width) / kSceneWidth, static_cast<double>(height) / kSceneHeight);
    const int dpi = std::clamp(static_cast<int>(FrameBuffer::kBaseDpi * fit), 1, FrameBuffer::kBaseDpi);
    presenter_.Resize(width, height, dpi);
    displays_ = {Display{0, 0, buffer.LogicalWidth(), buffer.LogicalHeight(), dpi, true}};
  }

  void Stop() {
    if (form_ != nullptr) form_->Form_KeyDown();
  }

  // --- EventSink ---
  // Every signal asked for stops the show, as a key would.
  void Signalled() override { Stop(); }

  bool Dispatch(EventSource source) override {
    bool any = false;
    bool relayout = false;
    DeviceRect exposed;
    const bool module = window_.Module();
    const xcb_window_t window = window_.Id();
    while (xcb_generic_event_t* raw =
               source == EventSource::Socket ? xcb_poll_for_event(c_) : xcb_poll_for_queued_event(c_)) {
      const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(raw, &std::free);
      any = true;
      // The top bit says the event was sent by a client; the type is the rest.
      const std::uint8_t type = event->response_type & 0x7f;
      switch (type) {
        case 0:  // an error: a request on a window that just went; nothing to do
          break;
        case XCB_KEY_PRESS:
          if (!module && form_ != nullptr) form_->Form_KeyDown();
          break;
        case XCB_BUTTON_PRESS:
          if (!module && form_ != nullptr) form_->Form_Click();
          break;
        case XCB_MOTION_NOTIFY:
          if (!module && form_ != nullptr) {
            const auto* motion = reinterpret_cast<const xcb_motion_notify_event_t*>(raw);
            form_->Form_MouseMove(static_cast<float>(motion->event_x), static_cast<float>(motion->event_y));
          }
          break;
        case XCB_EXPOSE: {
          const auto* expose = reinterpret_cast<const xcb_expose_event_t*>(raw);
          const int x = presenter_.PlaceX();
          const int y = presenter_.PlaceY();
          if (expose->window == window)
            exposed.Unite(DeviceRect{expose->x - x, expose->y - y, expose->x + expose->width - x,
                                     expose->y + expose->height - y});
          break;
        }
        case XCB_CONFIGURE_NOTIFY: {
          const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(raw);
          if (module && configure->window == window) {
            FitForeign(configure->width, configure->height);
          } else if (!module && configure->window == window_.Root()) {
            relayout = true;
          }
          break;
        }
        case XCB_DESTROY_NOTIFY:
          if (reinterpret_cast<const xcb_destroy_notify_event_t*>(raw)->window == window) {
            gone_ = true;
            Stop();
          }
          break;
        case XCB_CLIENT_MESSAGE:
          if (window_.IsCloseRequest(*reinterpret_cast<const xcb_client_message_event_t*>(raw))) Stop();
          break;
        default:
          if (monitors_.IsChange(type)) relayout = !module;
          break;
      }
    }
    if (const int error = xcb_connection_has_error(c_); error != 0) {
      std::fprintf(stderr, "queuesaver: lost the connection to the X display (error %d)\n", error);
      std::fflush(nullptr);
      std::_Exit(1);
    }
    if (relayout) Relayout();
    if (!exposed.Empty()) Present(exposed);
    return any;
  }

  xcb_connection_t* c_;
  Clock& clock_;
  EventWait& wait_;
  XWindow window_;
  Monitors monitors_;
  Presenter presenter_;
  Form1* form_ = nullptr;
  bool gone_ = false;  // the foreign window was destroyed: nothing more to put
  bool screenSaveActive_ = true;
  int rootWidth_ = 0;
  int rootHeight_ = 0;
  std::vector<Display> displays_;
};

}  // namespace

int RunX11Saver(const SaverTarget& target, const SaverOptions& options) {
  SteadyClock steady;
  Clock& clock = options.clock != nullptr ? *options.clock : steady;
  try {
    EventWait wait;
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') throw StartFailure("no X display: DISPLAY is not set");
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(name, &screenNumber);
    if (xcb_connection_has_error(c) != 0) throw StartFailure(std::string("cannot open the X display '") + name + "'");

    XcbSaver saver(c, screenNumber, clock, options.sharedMemory, wait);
    SingleInstance windowInstance;  // held until the show ends the process
    if (target.kind == SaverTarget::Kind::FullScreen) {
      saver.OpenFullScreen();
    } else {
      xcb_window_t window = target.id;
      if (target.kind == SaverTarget::Kind::Root) {
        const char* named = std::getenv("XSCREENSAVER_WINDOW");
        if (named != nullptr && *named != '\0') {
          const std::optional<std::uint32_t> id = ParseWindowId(named);
          if (!id) throw StartFailure(std::string("XSCREENSAVER_WINDOW is not a window id: '") + named + "'");
          window = *id;
        } else {
          window = saver.Root();
        }
      }
      // One module per window: a daemon runs one per monitor, each in its own.
      if (windowInstance.Acquire(InstanceName(::getuid(), ServerKey(name) + "-window-" + Hex(window))) ==
          SingleInstance::Claim::HeldElsewhere)
        return 0;
      saver.OpenForeign(window);
    }

    Surface surface(saver.Buffer(), *options.glyphs);
    EngineUniform uniform;
    Form1 form(saver, surface, uniform, clock);
    form.SetShowObserver(options.observer);
    saver.SetForm(&form);
    if (options.started) options.started(surface, form);
    form.Form_Load();  // ends the process from inside
    return 0;
  } catch (const StartFailure& failure) {
    std::fprintf(stderr, "queuesaver: %s\n", failure.what());
    return 1;
  }
}

}  // namespace qs
