// The saver's own ordinary window.
#include "platform/x11/OwnWindow.h"

#include <X11/keysym.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "platform/posix/EndSignals.h"
#include "platform/x11/Requests.h"
#include "platform/x11/WindowNames.h"

namespace qs {

namespace {

constexpr std::uint32_t kEventMask =
    XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;

}  // namespace

WindowPlace PlaceWindow(const std::optional<WindowGeometry>& geometry, int width, int height, int screenWidth,
                        int screenHeight) {
  WindowPlace place;
  const WindowGeometry g = geometry.value_or(WindowGeometry{});
  place.userSize = g.width || g.height;
  place.width = std::clamp(g.width.value_or(width), 1, std::max(screenWidth, 1));
  place.height = std::clamp(g.height.value_or(height), 1, std::max(screenHeight, 1));
  place.userPosition = g.x.has_value();
  if (g.x) place.x = g.xFromRight ? screenWidth + *g.x - place.width : *g.x;
  if (g.y) place.y = g.yFromBottom ? screenHeight + *g.y - place.height : *g.y;
  if (g.xFromRight && g.yFromBottom) {
    place.gravity = XCB_GRAVITY_SOUTH_EAST;
  } else if (g.xFromRight) {
    place.gravity = XCB_GRAVITY_NORTH_EAST;
  } else if (g.yFromBottom) {
    place.gravity = XCB_GRAVITY_SOUTH_WEST;
  }
  return place;
}

xcb_window_t OwnWindow::Create(int width, int height, const std::optional<WindowGeometry>& geometry) {
  atoms_ = InternWindowAtoms(c_);

  const WindowPlace place = PlaceWindow(geometry, width, height, screen_->width_in_pixels, screen_->height_in_pixels);
  window_ = xcb_generate_id(c_);
  const std::uint32_t values[] = {screen_->black_pixel, screen_->black_pixel, kEventMask};
  CheckRequest(c_,
               xcb_create_window_checked(
                   c_, XCB_COPY_FROM_PARENT, window_, screen_->root, static_cast<std::int16_t>(place.x),
                   static_cast<std::int16_t>(place.y), static_cast<std::uint16_t>(place.width),
                   static_cast<std::uint16_t>(place.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                   XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK, values),
               "cannot create the window");

  const std::string_view title = "Queue Saver";
  // The process id means something only with the machine it runs on.
  if (NameWindow(c_, window_, atoms_, title)) SetProcessId(c_, window_, atoms_);
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_ICON_NAME, XCB_ATOM_STRING, 8,
                      static_cast<std::uint32_t>(title.size()), title.data());
  // WM_HINTS: takes the keyboard focus (input), and opens in the normal state.
  const std::uint32_t hints[9] = {1 | 2, 1, 1, 0, 0, 0, 0, 0, 0};
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
  // WM_NORMAL_HINTS: the program's own size (PSize) and the window manager's
  // place, or the user's size (USSize) and place (USPosition) with the gravity
  // of the corner they are measured from (PWinGravity).
  constexpr std::uint32_t kUserPosition = 1, kUserSize = 2, kProgramSize = 8, kWinGravity = 512;
  std::uint32_t sizeHints[18] = {};
  sizeHints[0] = (place.userSize ? kUserSize : kProgramSize) | (place.userPosition ? kUserPosition | kWinGravity : 0);
  sizeHints[1] = static_cast<std::uint32_t>(place.x);
  sizeHints[2] = static_cast<std::uint32_t>(place.y);
  sizeHints[3] = static_cast<std::uint32_t>(place.width);
  sizeHints[4] = static_cast<std::uint32_t>(place.height);
  sizeHints[17] = place.gravity;
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                      sizeHints);
  ReadKeymap();
  return window_;
}

void OwnWindow::WatchKeys() { xcb_change_window_attributes(c_, window_, XCB_CW_EVENT_MASK, &kEventMask); }

// The unmap on the way out goes only if the connection takes it at once: a
// stalled server delays no end.
void OwnWindow::Show(bool visible) {
  if (visible)
    xcb_map_window(c_, window_);
  else
    xcb_unmap_window(c_, window_);
  if (visible || HasRoom(c_)) xcb_flush(c_);
}

bool OwnWindow::IsEndKey(const xcb_key_press_event_t& press) const {
  if (press.event != window_ || !keys_) return false;
  // The first group's plain and shifted symbols.
  for (const int column : {0, 1}) {
    const xcb_keysym_t key = xcb_key_symbols_get_keysym(keys_.get(), press.detail, column);
    if (key == XK_q || key == XK_Q || key == XK_Escape) return true;
  }
  return false;
}

bool OwnWindow::IsCloseRequest(const xcb_client_message_event_t& message) const {
  return message.window == window_ && message.type == atoms_.protocols && message.format == 32 &&
         message.data.data32[0] == atoms_.deleteWindow;
}

void OwnWindow::MappingChanged(const xcb_mapping_notify_event_t& notify) {
  if (notify.request == XCB_MAPPING_KEYBOARD) ReadKeymap();
}

void OwnWindow::ReadKeymap() {
  // The table asks for the mapping when it is made and waits for the answer at
  // its first lookup: that wait is here, as Ask waits, so no key press waits on
  // the server.
  KeySymbols keys(xcb_key_symbols_alloc(c_), &xcb_key_symbols_free);
  if (!keys) return;
  {
    const EndSignalsEndAtOnce signalsEnd;
    xcb_key_symbols_get_keysym(keys.get(), xcb_get_setup(c_)->min_keycode, 0);
  }
  if (xcb_connection_has_error(c_) != 0) return;  // no answer
  keys_ = std::move(keys);
}

}  // namespace qs
