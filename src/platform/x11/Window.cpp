// The saver's window: full screen or foreign.
#include "platform/x11/Window.h"

#include <bit>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/x11/Xcb.h"

namespace qs {

XWindow::XWindow(xcb_connection_t* c, int screenNumber) : c_(c) {
  const xcb_setup_t* setup = xcb_get_setup(c_);
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
  for (int i = 0; i < screenNumber && it.rem > 0; ++i) xcb_screen_next(&it);
  if (it.rem == 0) throw StartFailure("the display has no screen " + std::to_string(screenNumber));
  screen_ = it.data;
}

XWindow::Size XWindow::OpenForeign(xcb_window_t window) {
  module_ = true;
  window_ = window;
  const auto geometry = Take(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr));
  const auto attributes = Take(xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr));
  if (!geometry || !attributes) throw StartFailure("no such window: " + Hex(window));
  if (attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
    throw StartFailure("window " + Hex(window) + " cannot be drawn into (input only)");
  SetVisual(attributes->visual, geometry->depth);
  // Our own selection on the daemon's window: its exposes, size and end.
  const std::uint32_t mask = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  CheckRequest(c_, xcb_change_window_attributes_checked(c_, window, XCB_CW_EVENT_MASK, &mask),
               "cannot watch window " + Hex(window));
  MakeGc();
  // The window may have gone between the questions and the selection.
  if (!Take(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr)))
    throw StartFailure("no such window: " + Hex(window));
  return Size{geometry->width, geometry->height};
}

void XWindow::OpenFullScreen() {
  SetVisual(screen_->root_visual, screen_->root_depth);
  const char* names[] = {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_NAME", "UTF8_STRING"};
  constexpr int kAtoms = 4;
  xcb_intern_atom_cookie_t cookies[kAtoms];
  for (int i = 0; i < kAtoms; ++i)
    cookies[i] = xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
  xcb_atom_t atoms[kAtoms] = {};
  for (int i = 0; i < kAtoms; ++i) {
    const auto reply = Take(xcb_intern_atom_reply(c_, cookies[i], nullptr));
    if (!reply) throw StartFailure("the X server did not answer");
    atoms[i] = reply->atom;
  }
  protocols_ = atoms[0];
  deleteWindow_ = atoms[1];
  const xcb_atom_t netWmName = atoms[2];
  const xcb_atom_t utf8 = atoms[3];

  window_ = xcb_generate_id(c_);
  const std::uint32_t values[] = {
      screen_->black_pixel,  // background: what the server paints wherever the scene is not
      screen_->black_pixel,  // border
      1,                     // override redirect: no window manager frames or moves it
      XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_EXPOSURE |
          XCB_EVENT_MASK_STRUCTURE_NOTIFY,
  };
  CheckRequest(c_,
               xcb_create_window_checked(
                   c_, XCB_COPY_FROM_PARENT, window_, screen_->root, 0, 0, screen_->width_in_pixels,
                   screen_->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                   XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values),
               "cannot create the saver window");
  const std::string_view title = "Form1";
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      static_cast<std::uint32_t>(title.size()), title.data());
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, netWmName, utf8, 8, static_cast<std::uint32_t>(title.size()),
                      title.data());
  const char wmClass[] = "queuesaver\0Queuesaver";
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass,
                      wmClass);
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, protocols_, XCB_ATOM_ATOM, 32, 1, &deleteWindow_);
  MakeGc();
  MakeBlankCursor();
}

void XWindow::Cover(int width, int height) {
  const std::uint32_t geometry[] = {0, 0, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
  xcb_configure_window(c_, window_,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                       geometry);
}

void XWindow::ClearAll() { xcb_clear_area(c_, 0, window_, 0, 0, 0, 0); }

void XWindow::Show(bool visible) {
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

void XWindow::ShowCursor(bool visible) {
  if (module_) return;
  const std::uint32_t cursor = visible ? std::uint32_t{XCB_CURSOR_NONE} : blankCursor_;
  xcb_change_window_attributes(c_, window_, XCB_CW_CURSOR, &cursor);
  xcb_flush(c_);
}

bool XWindow::IsCloseRequest(const xcb_client_message_event_t& message) const {
  return !module_ && message.window == window_ && message.type == protocols_ && message.data.data32[0] == deleteWindow_;
}

// The pixels go out as they lie in the buffer: 32 bits each, 0x00RRGGBB, in
// the host's byte order. Any other visual cannot take them.
void XWindow::SetVisual(xcb_visualid_t visual, std::uint8_t depth) {
  const xcb_setup_t* setup = xcb_get_setup(c_);
  const xcb_visualtype_t* type = nullptr;
  for (auto d = xcb_screen_allowed_depths_iterator(screen_); d.rem > 0 && type == nullptr; xcb_depth_next(&d))
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v))
      if (v.data->visual_id == visual) type = v.data;
  int bitsPerPixel = 0;
  for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem > 0; xcb_format_next(&f))
    if (f.data->depth == depth) bitsPerPixel = f.data->bits_per_pixel;
  const bool hostOrder =
      (setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) == (std::endian::native == std::endian::little);
  if (type == nullptr || (depth != 24 && depth != 32) || bitsPerPixel != 32 || !hostOrder ||
      (type->_class != XCB_VISUAL_CLASS_TRUE_COLOR && type->_class != XCB_VISUAL_CLASS_DIRECT_COLOR) ||
      type->red_mask != 0xff0000 || type->green_mask != 0x00ff00 || type->blue_mask != 0x0000ff)
    throw StartFailure("the window's visual (depth " + std::to_string(depth) +
                       ") is not 24-bit true colour with 32-bit pixels");
  depth_ = depth;
}

void XWindow::MakeGc() {
  gc_ = xcb_generate_id(c_);
  const std::uint32_t noExposures = 0;
  xcb_create_gc(c_, gc_, window_, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
}

void XWindow::MakeBlankCursor() {
  const xcb_pixmap_t empty = xcb_generate_id(c_);
  xcb_create_pixmap(c_, 1, empty, screen_->root, 1, 1);
  blankCursor_ = xcb_generate_id(c_);
  xcb_create_cursor(c_, blankCursor_, empty, empty, 0, 0, 0, 0, 0, 0, 0, 0);
  xcb_free_pixmap(c_, empty);
}

}  // namespace qs
