// The saver's window: full screen, or made elsewhere; the display's screens.
#include "platform/x11/Window.h"

#include <string>
#include <vector>

#include "platform/x11/Requests.h"

namespace qs {

namespace {

// The display's screens, in the order of the connection's setup.
std::vector<const xcb_screen_t*> Screens(xcb_connection_t* c) {
  std::vector<const xcb_screen_t*> screens;
  for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem > 0; xcb_screen_next(&it))
    screens.push_back(it.data);
  return screens;
}

}  // namespace

const xcb_screen_t& ScreenNumbered(xcb_connection_t* c, int number) {
  const std::vector<const xcb_screen_t*> screens = Screens(c);
  if (number < 0 || static_cast<std::size_t>(number) >= screens.size())
    throw StartFailure("the display has no screen " + std::to_string(number));
  return *screens[static_cast<std::size_t>(number)];
}

const xcb_screen_t* ScreenOfRoot(xcb_connection_t* c, xcb_window_t root) {
  for (const xcb_screen_t* screen : Screens(c))
    if (screen->root == root) return screen;
  return nullptr;
}

XWindow::Size XWindow::Adopt(xcb_window_t window) {
  window_ = window;
  const auto geometry = Take(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr));
  const auto attributes = Take(xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr));
  if (!geometry || !attributes) throw StartFailure("no such window: " + Hex(window));
  if (attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
    throw StartFailure("window " + Hex(window) + " cannot be drawn into (input only)");
  // The window may be on another screen than the display's default: its visual
  // is one of that screen's.
  const xcb_screen_t* screen = ScreenOfRoot(c_, geometry->root);
  if (screen == nullptr) throw StartFailure("window " + Hex(window) + " is on no screen of the display");
  format_ = FormatForVisual(c_, *screen, attributes->visual, geometry->depth, attributes->colormap);
  // Our own selection on the window: its exposes, size and end.
  const std::uint32_t mask = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  CheckRequest(c_, xcb_change_window_attributes_checked(c_, window, XCB_CW_EVENT_MASK, &mask),
               "cannot watch window " + Hex(window));
  MakeGc();
  // The window may have gone, or changed its size, between the questions and the
  // selection: its size is the one it has now that every later change is told.
  const auto now = Take(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr));
  if (!now) throw StartFailure("no such window: " + Hex(window));
  return Size{now->width, now->height};
}

void XWindow::OpenFullScreen() {
  // The screen's default visual and colormap, unless it has a better visual for
  // the scene: then that, with a colormap of its own.
  const WindowVisual visual = ChooseWindowVisual(*xcb_get_setup(c_), *screen_);
  xcb_colormap_t colormap = screen_->default_colormap;
  if (!visual.Default(*screen_)) {
    colormap = xcb_generate_id(c_);
    xcb_create_colormap(c_, XCB_COLORMAP_ALLOC_NONE, colormap, screen_->root, visual.visual);
    ownColormap_ = colormap;
  }
  format_ = FormatForVisual(c_, *screen_, visual.visual, visual.depth, colormap);
  atoms_ = InternWindowAtoms(c_);

  window_ = xcb_generate_id(c_);
  const std::uint32_t black = visual.Default(*screen_) ? screen_->black_pixel : format_.Value(0);
  const std::uint32_t values[] = {
      black,  // background: what the server paints wherever the scene is not
      black,  // border
      1,      // override redirect: no window manager frames or moves it
      XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_EXPOSURE |
          XCB_EVENT_MASK_STRUCTURE_NOTIFY,
      colormap,
  };
  CheckRequest(c_,
               xcb_create_window_checked(c_, visual.depth, window_, screen_->root, 0, 0, screen_->width_in_pixels,
                                         screen_->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visual.visual,
                                         XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT |
                                             XCB_CW_EVENT_MASK | XCB_CW_COLORMAP,
                                         values),
               "cannot create the saver window");
  SetProperties();
  MakeGc();
  MakeBlankCursor();
}

// The title, the class, the close protocol, and what ties the window to this
// process on this machine.
void XWindow::SetProperties() {
  NameWindow(c_, window_, atoms_, "Form1");
  SetProcessId(c_, window_, atoms_);
}

void XWindow::Cover(int width, int height) {
  const std::uint32_t geometry[] = {0, 0, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
  xcb_configure_window(c_, window_,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                       geometry);
}

void XWindow::ClearAll() { xcb_clear_area(c_, 0, window_, 0, 0, 0, 0); }

void XWindow::Show(bool visible) {
  if (visible) {
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_map_window(c_, window_);
    xcb_configure_window(c_, window_, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    // No window manager tends an override-redirect window: on a display whose
    // colours go through one hardware colormap, its own is put in for as long
    // as it is shown (the server puts the default back when the saver ends).
    if (ownColormap_ != 0) xcb_install_colormap(c_, ownColormap_);
    // An override-redirect window is viewable as soon as it is mapped, so the
    // focus can follow at once.
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
    xcb_flush(c_);
  } else {
    xcb_unmap_window(c_, window_);
  }
}

void XWindow::ShowCursor(bool visible) {
  const std::uint32_t cursor = visible ? std::uint32_t{XCB_CURSOR_NONE} : blankCursor_;
  xcb_change_window_attributes(c_, window_, XCB_CW_CURSOR, &cursor);
}

bool XWindow::IsCloseRequest(const xcb_client_message_event_t& message) const {
  return message.window == window_ && message.type == atoms_.protocols && message.data.data32[0] == atoms_.deleteWindow;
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
