// The saver's own ordinary window.
#include "platform/x11/PlainWindow.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/x11/WindowNames.h"
#include "platform/x11/Xcb.h"

namespace qs {

namespace {

// Creates a top-level window on one screen and tells which events on it should end the show. The
// constructor picks the screen; Create then makes the window, sets its properties and reads the
// keymap, and the event tests compare against the window, atoms and key set stored there, so
// Create comes before them. The key set is rebuilt when the keyboard mapping changes. This mask is
// shared by Create and WatchKeys, so both select the same events.
constexpr std::uint32_t kEventMask =
    XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;

// The keysyms that end the show: q, Q and Escape.
constexpr std::uint32_t kKeysymQ = 0x0071;
constexpr std::uint32_t kKeysymShiftQ = 0x0051;
constexpr std::uint32_t kKeysymEscape = 0xff1b;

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

PlainWindow::PlainWindow(xcb_connection_t* c, int screenNumber) : c_(c) {
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
  // Stops at the last screen, so a number that is too high leaves rem at 0 and is refused below.
  for (int i = 0; i < screenNumber && it.rem > 0; ++i) xcb_screen_next(&it);
  if (it.rem == 0) throw StartFailure("the display has no screen " + std::to_string(screenNumber));
  screen_ = it.data;
}

xcb_window_t PlainWindow::Create(int width, int height, const std::optional<WindowGeometry>& geometry) {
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

// Setting an event mask replaces this client's whole selection on the window, so the full mask is
// sent and not just the key bit.
void PlainWindow::WatchKeys() { xcb_change_window_attributes(c_, window_, XCB_CW_EVENT_MASK, &kEventMask); }

// The unmap on the way out goes only if the connection takes it at once: a
// stalled server delays no end.
void PlainWindow::Show(bool visible) {
  if (visible)
    xcb_map_window(c_, window_);
  else
    xcb_unmap_window(c_, window_);
  if (visible || HasRoom(c_)) xcb_flush(c_);
}

// A key code is 8 bits wide, so it can't fall outside the 256-bit set.
bool PlainWindow::IsEndKey(const xcb_key_press_event_t& press) const {
  return press.event == window_ && endKeys_.test(press.detail);
}

// The format is tested before data32 is read, since only format 32 carries 32-bit words.
bool PlainWindow::IsCloseRequest(const xcb_client_message_event_t& message) const {
  return message.window == window_ && message.type == atoms_.protocols && message.format == 32 &&
         message.data.data32[0] == atoms_.deleteWindow;
}

void PlainWindow::MappingChanged(const xcb_mapping_notify_event_t& notify) {
  if (notify.request == XCB_MAPPING_KEYBOARD) ReadKeymap();
}

void PlainWindow::ReadKeymap() {
  const xcb_setup_t* setup = xcb_get_setup(c_);
  const int first = setup->min_keycode;
  const int count = setup->max_keycode - setup->min_keycode + 1;
  const auto map = Ask(
      c_, [&] { return xcb_get_keyboard_mapping(c_, setup->min_keycode, static_cast<std::uint8_t>(count)); },
      xcb_get_keyboard_mapping_reply);
  if (!map) return;  // the keys stay as they were read last
  endKeys_.reset();
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
  const int per = map->keysyms_per_keycode;
  const int length = xcb_get_keyboard_mapping_keysyms_length(map.get());
  for (int k = 0; k < count; ++k) {
    // The first group's plain and shifted symbols.
    for (int j = 0; j < std::min(per, 2); ++j) {
      const int i = k * per + j;
      if (i >= length) break;
      if (syms[i] == kKeysymQ || syms[i] == kKeysymShiftQ || syms[i] == kKeysymEscape)
        endKeys_.set(static_cast<std::size_t>(first + k));
    }
  }
}

}  // namespace qs
