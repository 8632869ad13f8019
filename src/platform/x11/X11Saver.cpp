#include "platform/x11/X11Saver.h"

#include <poll.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xinerama.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "platform/posix/SingleInstance.h"
#include "queue/Uniform.h"
#include "saver/Host.h"
#include "surface/Surface.h"

namespace qs {

std::optional<std::uint32_t> ParseWindowId(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  std::uint32_t id = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id, base);
  if (ec != std::errc() || end != text.data() + text.size() || id == 0) return std::nullopt;
  return id;
}

bool ParseSaverTarget(const std::vector<std::string>& args, SaverTarget& target, std::string& error) {
  target = SaverTarget{};
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-root" || a == "--root") {
      target = SaverTarget{SaverTarget::Kind::Root, 0};
      continue;
    }
    std::string_view value;
    if (a == "-window-id" || a == "--window-id") {
      if (i + 1 == args.size()) {
        error = a + " needs a window id";
        return false;
      }
      value = args[++i];
    } else if (a.starts_with("--window-id=") || a.starts_with("-window-id=")) {
      value = std::string_view(a).substr(a.find('=') + 1);
    } else {
      continue;
    }
    const std::optional<std::uint32_t> id = ParseWindowId(value);
    if (!id) {
      error = "not a window id: '" + std::string(value) + "'";
      return false;
    }
    target = SaverTarget{SaverTarget::Kind::Window, *id};
  }
  return true;
}

namespace {

// A start that cannot go on; its text is the one line the program prints.
struct StartFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Presents of at least this many pixels (64 KiB) go through shared memory when it
// is there: the status line with the graph's step after an event, a whole-screen
// clear or expose, a new buffer; the buffer is the segment, so nothing is copied.
// Below it (an animation step's letter: about 1,700 pixels) a plain put, which
// needs no round trip to know the server is done reading, costs less.
constexpr long long kSharedMemoryPixels = 16 * 1024;

// The most pixels one plain put copies and sends.
constexpr std::size_t kBandPixels = 64 * 1024;

// The scene's size with its margin; a smaller window gets a lower scale.
constexpr int kSceneWidth = 730;
constexpr int kSceneHeight = 320;

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <typename T>
Reply<T> Take(T* reply) {
  return Reply<T>(reply, &std::free);
}

std::string Hex(std::uint32_t id) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", id);
  return text;
}

class XcbSaver final : public Host {
 public:
  XcbSaver(xcb_connection_t* c, int screenNumber, Clock& clock, SharedMemory policy, int signals)
      : c_(c), clock_(clock), signals_(signals) {
    const xcb_setup_t* setup = xcb_get_setup(c_);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber && it.rem > 0; ++i) xcb_screen_next(&it);
    if (it.rem == 0) throw StartFailure("the display has no screen " + std::to_string(screenNumber));
    screen_ = it.data;
    wantShm_ = policy == SharedMemory::WhereCheaper;
  }

  ~XcbSaver() override { DropSegment(); }

  // Module mode: draws into a window another program made.
  void OpenForeign(xcb_window_t window) {
    module_ = true;
    window_ = window;
    const auto geometry = Take(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr));
    const auto attributes =
        Take(xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr));
    if (!geometry || !attributes) throw StartFailure("no such window: " + Hex(window));
    if (attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
      throw StartFailure("window " + Hex(window) + " cannot be drawn into (input only)");
    SetVisual(attributes->visual, geometry->depth);
    // Our own selection on the daemon's window: its exposes, size and end.
    const std::uint32_t mask = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    CheckRequest(xcb_change_window_attributes_checked(c_, window, XCB_CW_EVENT_MASK, &mask),
                 "cannot watch window " + Hex(window));
    MakeGc();
    // The window may have gone between the questions and the selection.
    if (!Take(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr)))
      throw StartFailure("no such window: " + Hex(window));
    FitForeign(geometry->width, geometry->height);
  }

  // Full screen: one black window over the whole screen, mapped by ShowWindow.
  void OpenFullScreen() {
    SetVisual(screen_->root_visual, screen_->root_depth);
    const auto atoms = InternAtoms();
    WatchRoot();
    rootWidth_ = screen_->width_in_pixels;
    rootHeight_ = screen_->height_in_pixels;

    window_ = xcb_generate_id(c_);
    const std::uint32_t values[] = {
        screen_->black_pixel,  // background: what the server paints wherever the scene is not
        screen_->black_pixel,  // border
        1,                     // override redirect: no window manager frames or moves it
        XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_POINTER_MOTION |
            XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY,
    };
    CheckRequest(xcb_create_window_checked(c_, XCB_COPY_FROM_PARENT, window_, screen_->root, 0, 0, rootWidth_,
                                           rootHeight_, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                                           XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT |
                                               XCB_CW_EVENT_MASK,
                                           values),
                 "cannot create the saver window");
    const std::string_view title = "Form1";
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(title.size()), title.data());
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, atoms.netWmName, atoms.utf8, 8,
                        static_cast<std::uint32_t>(title.size()), title.data());
    const char wmClass[] = "queuesaver\0Queuesaver";
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass,
                        wmClass);
    deleteWindow_ = atoms.deleteWindow;
    protocols_ = atoms.protocols;
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, protocols_, XCB_ATOM_ATOM, 32, 1, &deleteWindow_);
    MakeGc();
    MakeBlankCursor();
    Relayout();
  }

  FrameBuffer& Buffer() { return buffer_; }
  [[nodiscard]] xcb_window_t Root() const { return screen_->root; }
  void SetForm(Form1* form) { form_ = form; }

  // --- Host ---
  // On Linux the desktop owns idle and power management: the switch is state only.
  bool GetScreenSaveActive() override { return screenSaveActive_; }
  void SetScreenSaveActive(bool active) override { screenSaveActive_ = active; }

  void ShowCursor(bool visible) override {
    if (module_) return;
    const std::uint32_t cursor = visible ? std::uint32_t{XCB_CURSOR_NONE} : blankCursor_;
    xcb_change_window_attributes(c_, window_, XCB_CW_CURSOR, &cursor);
    xcb_flush(c_);
  }

  void ShowWindow(bool visible) override {
    if (module_) return;
    if (visible) {
      const std::uint32_t above = XCB_STACK_MODE_ABOVE;
      xcb_map_window(c_, window_);
      xcb_configure_window(c_, window_, XCB_CONFIG_WINDOW_STACK_MODE, &above);
      // An override-redirect window is viewable as soon as it is mapped, so the
      // focus can follow at once.
      xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
    } else {
      xcb_unmap_window(c_, window_);
    }
    xcb_flush(c_);
  }

  std::vector<Display> Displays() override { return displays_; }

  void Present(const DeviceRect& area) override {
    DeviceRect r = area;
    r.Left = std::max(r.Left, 0);
    r.Top = std::max(r.Top, 0);
    r.Right = std::min(r.Right, buffer_.DeviceWidth());
    r.Bottom = std::min(r.Bottom, buffer_.DeviceHeight());
    if (r.Empty() || gone_) return;
    if (segment_ != 0 && static_cast<long long>(r.Width()) * r.Height() >= kSharedMemoryPixels) {
      PutShared(r);
    } else {
      PutPlain(r);
    }
    xcb_flush(c_);
  }

  // One wake-up per wait in the common case: events that came in with a reply
  // are handled without touching the socket, and anything still in the socket
  // makes ppoll return at once.
  void WaitEvents(std::int64_t deadlineNs) override {
    xcb_flush(c_);
    if (Dispatch(Source::Queued)) return;
    for (;;) {
      const std::int64_t left = deadlineNs - clock_.NowNs();
      if (left <= 0) return;
      pollfd fds[2] = {{xcb_get_file_descriptor(c_), POLLIN, 0}, {signals_, POLLIN, 0}};
      const timespec timeout{static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
      const int ready = ::ppoll(fds, signals_ >= 0 ? 2 : 1, &timeout, nullptr);
      if (ready < 0 && errno != EINTR) throw std::runtime_error(std::string("ppoll: ") + std::strerror(errno));
      // ppoll's timeout runs on the steady clock and never ends early: the
      // deadline has come.
      if (ready == 0) return;
      bool any = false;
      if (ready > 0 && (fds[1].revents & POLLIN) != 0) any = TakeSignals();
      if (ready > 0 && fds[0].revents != 0) any = Dispatch(Source::Socket) || any;
      if (any) return;
    }
  }

  [[noreturn]] void EndProgram() override {
    xcb_flush(c_);
    std::fflush(nullptr);
    std::_Exit(0);
  }

 private:
  struct Atoms {
    xcb_atom_t protocols, deleteWindow, netWmName, utf8;
  };

  Atoms InternAtoms() {
    const char* names[] = {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_NAME", "UTF8_STRING"};
    xcb_intern_atom_cookie_t cookies[4];
    for (int i = 0; i < 4; ++i)
      cookies[i] = xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
    xcb_atom_t atoms[4] = {};
    for (int i = 0; i < 4; ++i) {
      const auto reply = Take(xcb_intern_atom_reply(c_, cookies[i], nullptr));
      if (!reply) throw StartFailure("the X server did not answer");
      atoms[i] = reply->atom;
    }
    return Atoms{atoms[0], atoms[1], atoms[2], atoms[3]};
  }

  void CheckRequest(xcb_void_cookie_t cookie, const std::string& what) {
    if (auto error = Take(xcb_request_check(c_, cookie))) throw StartFailure(what);
  }

  // The pixels go out as they lie in the buffer: 32 bits each, 0x00RRGGBB, in
  // the host's byte order. Any other visual cannot take them.
  void SetVisual(xcb_visualid_t visual, std::uint8_t depth) {
    const xcb_setup_t* setup = xcb_get_setup(c_);
    const xcb_visualtype_t* type = nullptr;
    for (auto d = xcb_screen_allowed_depths_iterator(screen_); d.rem > 0 && type == nullptr; xcb_depth_next(&d))
      for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v))
        if (v.data->visual_id == visual) type = v.data;
    int bitsPerPixel = 0;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem > 0; xcb_format_next(&f))
      if (f.data->depth == depth) bitsPerPixel = f.data->bits_per_pixel;
    const bool hostOrder = (setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) ==
                           (std::endian::native == std::endian::little);
    if (type == nullptr || (depth != 24 && depth != 32) || bitsPerPixel != 32 || !hostOrder ||
        (type->_class != XCB_VISUAL_CLASS_TRUE_COLOR && type->_class != XCB_VISUAL_CLASS_DIRECT_COLOR) ||
        type->red_mask != 0xff0000 || type->green_mask != 0x00ff00 || type->blue_mask != 0x0000ff)
      throw StartFailure("the window's visual (depth " + std::to_string(depth) +
                         ") is not 24-bit true colour with 32-bit pixels");
    depth_ = depth;
    // A 32-bit visual reads the top byte as alpha: make the scene opaque.
    alpha_ = depth == 32 ? 0xff000000u : 0;
    if (alpha_ != 0) wantShm_ = false;
  }

  void MakeGc() {
    gc_ = xcb_generate_id(c_);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(c_, gc_, window_, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
  }

  void MakeBlankCursor() {
    const xcb_pixmap_t empty = xcb_generate_id(c_);
    xcb_create_pixmap(c_, 1, empty, screen_->root, 1, 1);
    blankCursor_ = xcb_generate_id(c_);
    xcb_create_cursor(c_, blankCursor_, empty, empty, 0, 0, 0, 0, 0, 0, 0, 0);
    xcb_free_pixmap(c_, empty);
  }

  // The screen's size and its monitors, as they change.
  void WatchRoot() {
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, screen_->root, XCB_CW_EVENT_MASK, &mask);
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c_, &xcb_randr_id);
    if (randr != nullptr && randr->present) {
      const auto version =
          Take(xcb_randr_query_version_reply(c_, xcb_randr_query_version(c_, 1, 5), nullptr));
      randrEvent_ = randr->first_event;
      randrMonitors_ = version && (version->major_version > 1 || version->minor_version >= 5);
      xcb_randr_select_input(c_, screen_->root,
                             XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                 XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
    }
    const xcb_query_extension_reply_t* xinerama = xcb_get_extension_data(c_, &xcb_xinerama_id);
    xinerama_ = xinerama != nullptr && xinerama->present;
  }

  // The monitors in the window's coordinates (the window sits at the root's origin).
  std::vector<Display> QueryMonitors() {
    std::vector<Display> monitors;
    if (randrMonitors_) {
      if (const auto reply = Take(
              xcb_randr_get_monitors_reply(c_, xcb_randr_get_monitors(c_, screen_->root, 1), nullptr))) {
        for (auto m = xcb_randr_get_monitors_monitors_iterator(reply.get()); m.rem > 0;
             xcb_randr_monitor_info_next(&m))
          if (m.data->width > 0 && m.data->height > 0)
            monitors.push_back(
                Display{m.data->x, m.data->y, m.data->width, m.data->height, FrameBuffer::kBaseDpi, m.data->primary != 0});
      }
    }
    if (monitors.size() < 2 && xinerama_) {
      const auto active = Take(xcb_xinerama_is_active_reply(c_, xcb_xinerama_is_active(c_), nullptr));
      if (active && active->state != 0) {
        if (const auto reply =
                Take(xcb_xinerama_query_screens_reply(c_, xcb_xinerama_query_screens(c_), nullptr))) {
          std::vector<Display> heads;
          for (auto s = xcb_xinerama_query_screens_screen_info_iterator(reply.get()); s.rem > 0;
               xcb_xinerama_screen_info_next(&s))
            if (s.data->width > 0 && s.data->height > 0)
              heads.push_back(Display{s.data->x_org, s.data->y_org, s.data->width, s.data->height,
                                      FrameBuffer::kBaseDpi, heads.empty()});
          if (heads.size() > monitors.size()) monitors = heads;
        }
      }
    }
    // A monitor reported beyond the screen (while it is being resized) is cut to it.
    std::vector<Display> kept;
    for (Display d : monitors) {
      const int right = std::min(d.X + d.Width, static_cast<int>(rootWidth_));
      const int bottom = std::min(d.Y + d.Height, static_cast<int>(rootHeight_));
      d.X = std::max(d.X, 0);
      d.Y = std::max(d.Y, 0);
      d.Width = right - d.X;
      d.Height = bottom - d.Y;
      if (d.Width > 0 && d.Height > 0) kept.push_back(d);
    }
    if (kept.empty()) kept.push_back(Display{0, 0, rootWidth_, rootHeight_, FrameBuffer::kBaseDpi, true});
    if (std::none_of(kept.begin(), kept.end(), [](const Display& d) { return d.Primary; })) kept.front().Primary = true;
    return kept;
  }

  // Full screen: the window over the whole screen, the buffer over the primary.
  void Relayout() {
    if (const auto root = Take(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, screen_->root), nullptr))) {
      rootWidth_ = root->width;
      rootHeight_ = root->height;
    }
    const std::uint32_t geometry[] = {0, 0, rootWidth_, rootHeight_};
    xcb_configure_window(c_, window_,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         geometry);
    const std::vector<Display> monitors = QueryMonitors();
    if (monitors == displays_ && buffer_.DeviceWidth() > 0) return;
    displays_ = monitors;
    const Display scene = SceneDisplay(displays_);
    offsetX_ = scene.X;
    offsetY_ = scene.Y;
    if (scene.Width != buffer_.DeviceWidth() || scene.Height != buffer_.DeviceHeight()) {
      AttachBuffer(scene.Width, scene.Height, FrameBuffer::kBaseDpi);
    } else {
      buffer_.MarkDirty(buffer_.Whole());
    }
    // Black everywhere at once; the scene's part comes back at the next present.
    xcb_clear_area(c_, 0, window_, 0, 0, 0, 0);
  }

  // Module mode: the buffer at the window's size, at a lower scale when the
  // window is smaller than the scene, so that the whole scene shows.
  void FitForeign(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width == buffer_.DeviceWidth() && height == buffer_.DeviceHeight()) return;
    const double fit = std::min(static_cast<double>(width) / kSceneWidth, static_cast<double>(height) / kSceneHeight);
    const int dpi = std::clamp(static_cast<int>(FrameBuffer::kBaseDpi * fit), 1, FrameBuffer::kBaseDpi);
    AttachBuffer(width, height, dpi);
    displays_ = {Display{0, 0, buffer_.LogicalWidth(), buffer_.LogicalHeight(), dpi, true}};
  }

  void AttachBuffer(int width, int height, int dpi) {
    DropSegment();
    std::uint32_t* memory = wantShm_ ? MakeSegment(width, height) : nullptr;
    buffer_.Attach(width, height, dpi, memory, memory != nullptr ? width : 0);
  }


  // A shared segment for the buffer's pixels (fresh pages: black), or null when
  // the server cannot share memory with this process.
  std::uint32_t* MakeSegment(int width, int height) {
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c_, &xcb_shm_id);
    if (shm == nullptr || !shm->present) return nullptr;
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    const int id = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) return nullptr;
    void* memory = ::shmat(id, nullptr, 0);
    if (memory == reinterpret_cast<void*>(-1)) {
      ::shmctl(id, IPC_RMID, nullptr);
      return nullptr;
    }
    const xcb_shm_seg_t segment = xcb_generate_id(c_);
    const auto error = Take(xcb_request_check(c_, xcb_shm_attach_checked(c_, segment, static_cast<std::uint32_t>(id), 1)));
    // Marked for removal now: the kernel frees it when both sides have let go,
    // however this process ends.
    ::shmctl(id, IPC_RMID, nullptr);
    if (error) {
      ::shmdt(memory);
      return nullptr;
    }
    segment_ = segment;
    segmentMemory_ = memory;
    return static_cast<std::uint32_t*>(memory);
  }

  void DropSegment() {
    if (segment_ == 0) return;
    xcb_shm_detach(c_, segment_);
    // The server may still be reading a put: let it finish before the pages go.
    free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    ::shmdt(segmentMemory_);
    segment_ = 0;
    segmentMemory_ = nullptr;
  }

  void PutShared(const DeviceRect& r) {
    xcb_shm_put_image(c_, window_, gc_, static_cast<std::uint16_t>(buffer_.Stride()),
                      static_cast<std::uint16_t>(buffer_.DeviceHeight()), static_cast<std::uint16_t>(r.Left),
                      static_cast<std::uint16_t>(r.Top), static_cast<std::uint16_t>(r.Width()),
                      static_cast<std::uint16_t>(r.Height()), static_cast<std::int16_t>(offsetX_ + r.Left),
                      static_cast<std::int16_t>(offsetY_ + r.Top), depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment_, 0);
    // The show draws again right after: wait until the server has read the pixels.
    free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  }

  // The rectangle's rows, packed, in puts that fit the server's request size.
  void PutPlain(const DeviceRect& r) {
    const auto width = static_cast<std::size_t>(r.Width());
    const std::size_t maxWords = xcb_get_maximum_request_length(c_);
    // Bands of at most 256 KiB, so the copy stays small and in the cache.
    const std::size_t rowsPerPut = std::max<std::size_t>(1, std::min((maxWords - 8) / width, kBandPixels / width));
    for (int top = r.Top; top < r.Bottom;) {
      const int rows = static_cast<int>(std::min<std::size_t>(rowsPerPut, static_cast<std::size_t>(r.Bottom - top)));
      const std::size_t pixels = width * static_cast<std::size_t>(rows);
      if (pixels > scratchSize_) {
        scratch_ = std::make_unique_for_overwrite<std::uint32_t[]>(pixels);  // written before it is read
        scratchSize_ = pixels;
      }
      for (int y = 0; y < rows; ++y) {
        const std::uint32_t* from = buffer_.Row(top + y) + r.Left;
        std::uint32_t* to = scratch_.get() + static_cast<std::size_t>(y) * width;
        if (alpha_ == 0) {
          std::memcpy(to, from, width * 4);
        } else {
          for (std::size_t x = 0; x < width; ++x) to[x] = from[x] | alpha_;
        }
      }
      xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, static_cast<std::uint16_t>(width),
                    static_cast<std::uint16_t>(rows), static_cast<std::int16_t>(offsetX_ + r.Left),
                    static_cast<std::int16_t>(offsetY_ + top), 0, depth_,
                    static_cast<std::uint32_t>(pixels * 4), reinterpret_cast<const std::uint8_t*>(scratch_.get()));
      top += rows;
    }
  }

  // Every signal asked for stops the show, as a key would.
  bool TakeSignals() {
    signalfd_siginfo info{};
    bool any = false;
    while (::read(signals_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) any = true;
    if (any) Stop();
    return any;
  }

  void Stop() {
    if (form_ != nullptr) form_->Form_KeyDown();
  }

  // Where Dispatch looks for events: only those XCB has already read, or the
  // socket as well.
  enum class Source { Queued, Socket };

  // Runs the handlers of every pending event; true when there was any.
  bool Dispatch(Source source) {
    bool any = false;
    bool relayout = false;
    DeviceRect exposed;
    while (xcb_generic_event_t* raw =
               source == Source::Socket ? xcb_poll_for_event(c_) : xcb_poll_for_queued_event(c_)) {
      const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(raw, &std::free);
      any = true;
      const std::uint8_t type = event->response_type & 0x7f;
      switch (type) {
        case 0:  // an error: a request on a window that just went; nothing to do
          break;
        case XCB_KEY_PRESS:
          if (!module_ && form_ != nullptr) form_->Form_KeyDown();
          break;
        case XCB_BUTTON_PRESS:
          if (!module_ && form_ != nullptr) form_->Form_Click();
          break;
        case XCB_MOTION_NOTIFY:
          if (!module_ && form_ != nullptr) {
            const auto* motion = reinterpret_cast<const xcb_motion_notify_event_t*>(raw);
            form_->Form_MouseMove(static_cast<float>(motion->event_x), static_cast<float>(motion->event_y));
          }
          break;
        case XCB_EXPOSE: {
          const auto* expose = reinterpret_cast<const xcb_expose_event_t*>(raw);
          if (expose->window == window_)
            exposed.Unite(DeviceRect{expose->x - offsetX_, expose->y - offsetY_, expose->x + expose->width - offsetX_,
                                     expose->y + expose->height - offsetY_});
          break;
        }
        case XCB_CONFIGURE_NOTIFY: {
          const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(raw);
          if (module_ && configure->window == window_) {
            FitForeign(configure->width, configure->height);
          } else if (!module_ && configure->window == screen_->root) {
            relayout = true;
          }
          break;
        }
        case XCB_DESTROY_NOTIFY:
          if (reinterpret_cast<const xcb_destroy_notify_event_t*>(raw)->window == window_) {
            gone_ = true;
            Stop();
          }
          break;
        case XCB_CLIENT_MESSAGE: {
          const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(raw);
          if (!module_ && message->window == window_ && message->type == protocols_ &&
              message->data.data32[0] == deleteWindow_)
            Stop();
          break;
        }
        default:
          if (randrEvent_ != 0 && (type == randrEvent_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
                                   type == randrEvent_ + XCB_RANDR_NOTIFY))
            relayout = !module_;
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
  int signals_;
  xcb_screen_t* screen_ = nullptr;
  Form1* form_ = nullptr;
  bool module_ = false;
  bool gone_ = false;
  bool wantShm_ = true;
  bool screenSaveActive_ = true;
  xcb_window_t window_ = 0;
  xcb_gcontext_t gc_ = 0;
  xcb_cursor_t blankCursor_ = XCB_CURSOR_NONE;
  xcb_atom_t protocols_ = 0;
  xcb_atom_t deleteWindow_ = 0;
  std::uint8_t depth_ = 24;
  std::uint32_t alpha_ = 0;
  std::uint8_t randrEvent_ = 0;
  bool randrMonitors_ = false;
  bool xinerama_ = false;
  std::uint16_t rootWidth_ = 0;
  std::uint16_t rootHeight_ = 0;
  std::vector<Display> displays_;
  int offsetX_ = 0;  // where the buffer's origin lies in the window
  int offsetY_ = 0;
  FrameBuffer buffer_;
  xcb_shm_seg_t segment_ = 0;
  void* segmentMemory_ = nullptr;
  std::unique_ptr<std::uint32_t[]> scratch_;
  std::size_t scratchSize_ = 0;
};

// SIGTERM, SIGINT and SIGHUP, held from now on and read from a descriptor in the
// event wait, so a signal stops the show at its next wait and no work runs in a
// handler.
int TakeOverSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  if (::sigprocmask(SIG_BLOCK, &set, nullptr) != 0) throw StartFailure("cannot hold the end signals");
  const int fd = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd < 0) throw StartFailure(std::string("signalfd: ") + std::strerror(errno));
  // A write to a connection the server has closed must not kill the process
  // before it can say so.
  ::signal(SIGPIPE, SIG_IGN);
  return fd;
}

}  // namespace

int RunX11Saver(const SaverTarget& target, const SaverOptions& options) {
  SteadyClock steady;
  Clock& clock = options.clock != nullptr ? *options.clock : steady;
  try {
    const int signals = TakeOverSignals();
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') throw StartFailure("no X display: DISPLAY is not set");
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(name, &screenNumber);
    if (xcb_connection_has_error(c) != 0) throw StartFailure(std::string("cannot open the X display '") + name + "'");

    XcbSaver saver(c, screenNumber, clock, options.sharedMemory, signals);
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
      if (windowInstance.Acquire(InstanceName(::getuid(), DisplayKey(name) + "-window-" + Hex(window))) ==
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
