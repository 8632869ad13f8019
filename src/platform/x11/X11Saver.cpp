// The X saver: its window, monitors, presenter and event wait joined to the show.
#include "platform/x11/X11Saver.h"

#include <sys/socket.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "platform/posix/EndSignals.h"
#include "platform/posix/SingleInstance.h"
#include "platform/x11/DesktopScale.h"
#include "platform/x11/EventWait.h"
#include "platform/x11/Monitors.h"
#include "platform/x11/OwnWindow.h"
#include "platform/x11/Requests.h"
#include "platform/x11/Window.h"
#include "saver/Host.h"
#include "saver/Scene.h"

namespace qs {

namespace {

// The own window's first size in logical pixels: the scene with a margin.
constexpr int kOwnWindowWidth = 800;
constexpr int kOwnWindowHeight = 400;

using Kind = SaverTarget::Kind;

class XcbSaver final : public Host, private EventSink {
 public:
  XcbSaver(xcb_connection_t* c, const xcb_screen_t& screen, Clock& clock, SharedMemory policy, EventWait& wait)
      : c_(c),
        clock_(clock),
        wait_(wait),
        window_(c, screen),
        own_(c, screen),
        monitors_(c, screen.root),
        scale_(c, screen.root),
        presenter_(c, policy) {
    wait_.Watch(c);
  }

  // Full screen: one black window over the whole screen, mapped by ShowWindow.
  void OpenFullScreen() {
    kind_ = Kind::FullScreen;
    window_.OpenFullScreen();
    monitors_.Watch();
    scale_.Watch(XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    presenter_.UseWindow(window_.Id(), window_.Gc(), window_.Format());
    rootWidth_ = window_.ScreenWidth();
    rootHeight_ = window_.ScreenHeight();
    Relayout();
  }

  // The daemon's window: drawn into, nothing more.
  void OpenDaemonWindow(xcb_window_t window) {
    kind_ = Kind::DaemonWindow;
    const XWindow::Size size = window_.Adopt(window);
    presenter_.UseWindow(window_.Id(), window_.Gc(), window_.Format());
    // The desktop's scale, from the root window: together with our selection on
    // the window itself when the daemon's window is the root.
    scale_.Watch(window == window_.Root() ? XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY : 0);
    FitWindow(size.width, size.height);
  }

  // The saver's own window (-window): made here, at the geometry's size and
  // place if one is given, then drawn into as a daemon's window is; only q,
  // Escape and its close button end the show.
  void OpenOwnWindow(const std::optional<WindowGeometry>& geometry) {
    kind_ = Kind::OwnWindow;
    scale_.Watch(0);
    const int dpi = scale_.Dpi();
    const xcb_window_t id = own_.Create(kOwnWindowWidth * dpi / FrameBuffer::kBaseDpi,
                                        kOwnWindowHeight * dpi / FrameBuffer::kBaseDpi, geometry);
    const XWindow::Size size = window_.Adopt(id);
    own_.WatchKeys();
    presenter_.UseWindow(window_.Id(), window_.Gc(), window_.Format());
    FitWindow(size.width, size.height);
  }

  FrameBuffer& Buffer() { return presenter_.Buffer(); }
  [[nodiscard]] xcb_window_t Root() const { return window_.Root(); }
  void SetForm(Form1* form) { form_ = form; }

  // --- Host ---
  // On Linux the desktop owns idle and power management: the switch is state only.
  bool GetScreenSaveActive() override { return screenSaveActive_; }
  void SetScreenSaveActive(bool active) override { screenSaveActive_ = active; }
  // Only the full-screen window's cursor is the saver's; elsewhere it stays.
  void ShowCursor(bool visible) override {
    if (kind_ == Kind::FullScreen) window_.ShowCursor(visible);
  }
  // The daemon maps and unmaps its own window.
  void ShowWindow(bool visible) override {
    if (kind_ == Kind::FullScreen) window_.Show(visible);
    if (kind_ == Kind::OwnWindow) own_.Show(visible);
  }
  std::vector<Display> Displays() override { return displays_; }
  void SizeBuffer(int deviceWidth, int deviceHeight, int dpi) override {
    presenter_.Resize(deviceWidth, deviceHeight, dpi);
  }

  void Present(const DeviceRect& area) override {
    if (!gone_) presenter_.Put(area);
  }

  void WaitEvents(std::int64_t deadlineNs) override { wait_.Until(deadlineNs, clock_, *this); }

  // The end sends what is queued (the unmap) only if the connection takes it at
  // once, and waits for no answer: a stalled server delays nothing, and the
  // server takes the window away with the connection anyway. An end signal that
  // stopped the show ends the process by that signal.
  [[noreturn]] void EndProgram() override {
    if (HasRoom(c_)) xcb_flush(c_);
    EndProcess(0);
  }

 private:
  // Full screen: the window over the whole screen; the scene on the primary
  // monitor at the desktop's scale. A change of either is the show's to repaint;
  // true when there was one. The screen's size is asked (waiting as Ask does):
  // the root's ConfigureNotify tells one screen's size even where Xinerama
  // joins several.
  bool Relayout() {
    if (const auto root = Ask(
            c_, [this] { return xcb_get_geometry(c_, window_.Root()); }, xcb_get_geometry_reply)) {
      rootWidth_ = root->width;
      rootHeight_ = root->height;
    }
    window_.Cover(rootWidth_, rootHeight_);
    std::vector<Display> monitors = monitors_.Query(rootWidth_, rootHeight_);
    for (Display& d : monitors) d.Dpi = scale_.Dpi();
    if (monitors == displays_) {
      if (HasRoom(c_)) xcb_flush(c_);
      return false;
    }
    displays_ = monitors;
    const Display& scene = displays_[static_cast<std::size_t>(scene::PrimaryIndex(displays_))];
    presenter_.SetDisplayPlace(scene.X, scene.Y);
    // Black everywhere at once; the scene comes back whole right after.
    window_.ClearAll();
    if (HasRoom(c_)) xcb_flush(c_);
    if (form_ != nullptr) form_->DisplaysChanged();
    return true;
  }

  // A daemon's window or our own: the window is the scene's one display; true
  // when it changed.
  bool FitWindow(int width, int height) {
    const std::vector<Display> displays = {
        Display{0, 0, std::max(width, 1), std::max(height, 1), scale_.Dpi(), true, true}};
    if (displays == displays_) return false;
    displays_ = displays;
    presenter_.FillBlack(0, 0, displays_[0].Width, displays_[0].Height);
    if (form_ != nullptr) form_->DisplaysChanged();
    return true;
  }

  // An expose: the scene from the buffer, and black around it in a window made
  // elsewhere (the full-screen window has a black background the server paints).
  void Repaint(const DeviceRect& exposed) {
    if (gone_ || exposed.Empty()) return;
    if (kind_ != Kind::FullScreen) presenter_.FillBlack(exposed.Left, exposed.Top, exposed.Width(), exposed.Height());
    // Only the part of the buffer on the scene's display.
    const Display& scene = displays_[static_cast<std::size_t>(scene::PrimaryIndex(displays_))];
    const DeviceRect r = exposed.Within(DeviceRect{scene.X, scene.Y, scene.X + scene.Width, scene.Y + scene.Height});
    const int x = presenter_.PlaceX(), y = presenter_.PlaceY();
    presenter_.Put(DeviceRect{r.Left - x, r.Top - y, r.Right - x, r.Bottom - y});
  }

  // Asks the show to stop; true (the show has that to act on).
  bool Stop() {
    if (form_ != nullptr) form_->RequestStop();
    return true;
  }

  // --- EventSink ---
  // Every signal asked for stops the show, as a key would.
  void Signalled() override { Stop(); }
  bool Backlog() override { return presenter_.Backlog(); }
  void Writable() override { presenter_.Drain(); }

  // What a batch of events leaves to do once it is read.
  struct Batch {
    bool act = false;       // the show has something to act on
    bool relayout = false;  // full screen: the screen or its monitors may have changed
    bool rescale = false;   // the desktop's scale may have changed
    int width = 0;          // a window made elsewhere: its size after the last event
    int height = 0;
    DeviceRect exposed;
  };

  // Handles every pending event; true when the show has something to act on:
  // input, a stop, or a change of the displays. Anything else (an expose, which
  // is repainted from the buffer here, a shared put's completion, a property
  // that is not the scale, an error) lets the wait sleep on to its deadline.
  bool Dispatch(EventSource source) override {
    Batch batch;
    if (kind_ != Kind::FullScreen) {
      // The window's size as the last fit took it, until an event says otherwise.
      batch.width = displays_[0].Width;
      batch.height = displays_[0].Height;
    }
    while (xcb_generic_event_t* raw =
               source == EventSource::Socket ? xcb_poll_for_event(c_) : xcb_poll_for_queued_event(c_)) {
      const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(raw, &std::free);
      // The top bit says the event was sent by a client; the type is the rest.
      const std::uint8_t type = event->response_type & 0x7f;
      if (SharedEvent(type, *event, batch)) continue;
      switch (kind_) {
        case Kind::FullScreen:
          FullScreenEvent(type, *event, batch);
          break;
        case Kind::DaemonWindow:
          break;  // the daemon reads the input
        case Kind::OwnWindow:
          OwnWindowEvent(type, *event, batch);
          break;
      }
    }
    if (const int error = xcb_connection_has_error(c_); error != 0) {
      std::fprintf(stderr, "queuesaver: lost the connection to the X display (error %d)\n", error);
      std::fflush(nullptr);
      std::_Exit(1);
    }
    const bool newScale = batch.rescale && scale_.Reread();
    if (kind_ == Kind::FullScreen) {
      // A new scale is a new layout of the monitors.
      if ((batch.relayout || newScale) && Relayout()) batch.act = true;
    } else if (!gone_ && FitWindow(batch.width, batch.height)) {
      // A new size, or the same one at a new scale: the display differs either way.
      batch.act = true;
    }
    Repaint(batch.exposed);
    return batch.act;
  }

  // What every mode does alike: the window's exposes, size and end, errors, a
  // shared put's completion and the desktop's scale. False for an event whose
  // handling is the mode's.
  bool SharedEvent(std::uint8_t type, const xcb_generic_event_t& event, Batch& batch) {
    switch (type) {
      case 0:  // an error: a request on a window that just went; nothing to do
        return true;
      case XCB_EXPOSE: {
        const auto& expose = reinterpret_cast<const xcb_expose_event_t&>(event);
        if (expose.window == window_.Id())
          batch.exposed.Unite(DeviceRect{expose.x, expose.y, expose.x + expose.width, expose.y + expose.height});
        return true;
      }
      case XCB_CONFIGURE_NOTIFY: {
        const auto& configure = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
        if (kind_ == Kind::FullScreen) {
          if (configure.window == window_.Root()) batch.relayout = true;
        } else if (configure.window == window_.Id()) {
          // Only the last size of a batch counts.
          batch.width = configure.width;
          batch.height = configure.height;
        }
        return true;
      }
      case XCB_DESTROY_NOTIFY:
        if (reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window == window_.Id()) {
          gone_ = true;
          batch.act = Stop();
        }
        return true;
      default:
        if (presenter_.Completed(event)) return true;
        if (scale_.IsChange(event)) {
          batch.rescale = true;
          return true;
        }
        return false;
    }
  }

  // Full screen: input goes to the show's handlers, a close request stops it,
  // and RandR tells of new monitors.
  void FullScreenEvent(std::uint8_t type, const xcb_generic_event_t& event, Batch& batch) {
    const bool input = type == XCB_KEY_PRESS || type == XCB_BUTTON_PRESS || type == XCB_MOTION_NOTIFY;
    if (input && form_ == nullptr) return;  // no show yet to hand it to
    switch (type) {
      case XCB_KEY_PRESS:
        form_->Form_KeyDown();
        batch.act = true;
        break;
      case XCB_BUTTON_PRESS:
        form_->Form_Click();
        batch.act = true;
        break;
      case XCB_MOTION_NOTIFY: {
        const auto& motion = reinterpret_cast<const xcb_motion_notify_event_t&>(event);
        form_->Form_MouseMove(static_cast<float>(motion.event_x), static_cast<float>(motion.event_y));
        batch.act = true;
        break;
      }
      case XCB_CLIENT_MESSAGE:
        if (window_.IsCloseRequest(reinterpret_cast<const xcb_client_message_event_t&>(event))) batch.act = Stop();
        break;
      default:
        if (monitors_.IsChange(type)) batch.relayout = true;
        break;
    }
  }

  // The own window: only q, Escape and the close button end the show.
  void OwnWindowEvent(std::uint8_t type, const xcb_generic_event_t& event, Batch& batch) {
    switch (type) {
      case XCB_KEY_PRESS:
        if (own_.IsEndKey(reinterpret_cast<const xcb_key_press_event_t&>(event))) batch.act = Stop();
        break;
      case XCB_CLIENT_MESSAGE:
        if (own_.IsCloseRequest(reinterpret_cast<const xcb_client_message_event_t&>(event))) batch.act = Stop();
        break;
      case XCB_MAPPING_NOTIFY:
        own_.MappingChanged(reinterpret_cast<const xcb_mapping_notify_event_t&>(event));
        break;
      default:
        break;
    }
  }

  xcb_connection_t* c_;
  Kind kind_ = Kind::FullScreen;  // how the saver runs, as the window was opened
  Clock& clock_;
  EventWait& wait_;
  XWindow window_;
  OwnWindow own_;
  Monitors monitors_;
  DesktopScale scale_;
  Presenter presenter_;
  Form1* form_ = nullptr;
  bool gone_ = false;  // the window was destroyed: nothing more to put
  bool screenSaveActive_ = true;
  int rootWidth_ = 0;
  int rootHeight_ = 0;
  std::vector<Display> displays_;
};

// Why a connection could not be made, in a user's words. The descriptor limit
// is asked again by trying for one, since XCB keeps only that it failed.
std::string ConnectFailure(const char* name, int error, int errorNumber) {
  const std::string what = std::string("cannot open the X display '") + name + "'";
  switch (error) {
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT:
      return what + ": out of memory";
    case XCB_CONN_CLOSED_PARSE_ERR:
      return what + ": not a display name";
    case XCB_CONN_CLOSED_INVALID_SCREEN:
      return what + ": the display has no such screen";
    default:
      break;
  }
  const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int probeError = errno;
  if (probe >= 0) ::close(probe);
  if (errorNumber == EMFILE || errorNumber == ENFILE || (probe < 0 && (probeError == EMFILE || probeError == ENFILE)))
    return what + ": too many open files";
  return what;
}

// The window -root draws into: the one the daemon names in XSCREENSAVER_WINDOW
// (XScreenSaver's own, over the root), else the root window itself.
xcb_window_t RootModeWindow(xcb_window_t root) {
  const char* named = std::getenv("XSCREENSAVER_WINDOW");
  if (named == nullptr || *named == '\0') return root;
  const std::optional<std::uint32_t> id = ParseWindowId(named);
  if (!id) throw StartFailure(std::string("XSCREENSAVER_WINDOW is not a window id: '") + named + "'");
  return *id;
}

}  // namespace

int RunX11Saver(const SaverTarget& target, const SaverOptions& options) {
  SteadyClock steady;
  Clock& clock = options.clock != nullptr ? *options.clock : steady;
  try {
    EventWait wait;
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') throw StartFailure("no X display: DISPLAY is not set");
    int screenNumber = 0;
    errno = 0;
    xcb_connection_t* c = xcb_connect(name, &screenNumber);
    const int errorNumber = errno;
    // Closed when the start fails after this (a refused window, a claim held
    // elsewhere), after the saver that uses it; the show ends the process with it open.
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(c, &xcb_disconnect);
    if (const int error = xcb_connection_has_error(c); error != 0)
      throw StartFailure(ConnectFailure(name, error, errorNumber));

    XcbSaver saver(c, ScreenNumbered(c, screenNumber), clock, options.sharedMemory, wait);
    SingleInstance windowInstance;  // held until the show ends the process
    switch (target.kind) {
      case Kind::FullScreen:
        saver.OpenFullScreen();
        break;
      case Kind::OwnWindow:
        saver.OpenOwnWindow(target.geometry);
        break;
      case Kind::DaemonWindow: {
        const xcb_window_t window = target.window ? *target.window : RootModeWindow(saver.Root());
        // One module per window: a daemon runs one per monitor, each in its own.
        if (windowInstance.Acquire(InstanceName(::getuid(), ServerKey(name) + "-window-" + Hex(window))) ==
            SingleInstance::Claim::HeldElsewhere)
          return 0;
        saver.OpenDaemonWindow(window);
        break;
      }
    }

    RunShow(saver, clock, options);  // ends the process from inside
    return 0;
  } catch (const StartFailure& failure) {
    std::fprintf(stderr, "queuesaver: %s\n", failure.what());
    return 1;
  } catch (const std::bad_alloc&) {
    // Whatever is mapped goes with the process and its connection.
    std::fprintf(stderr, "queuesaver: out of memory\n");
    return 1;
  }
}

}  // namespace qs
