// x_window: a plain X window for the end-to-end tests, and the close request a
// window manager would send.
//
//   x_window map WIDTHxHEIGHT   maps a plain window at (0, 0), prints its id as
//                               0x-hex, and keeps it until killed
//   x_window close ID           sends ID a WM_DELETE_WINDOW close request
//   x_window focus -            prints the window with the keyboard focus (0x-hex)
#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply != nullptr ? reply->atom : 0;
  std::free(reply);
  return atom;
}

}  // namespace

int main(int argc, char** argv) {
  int width = 0, height = 0;
  if (argc != 3 || (std::strcmp(argv[1], "map") == 0 && std::sscanf(argv[2], "%dx%d", &width, &height) != 2)) {
    std::fprintf(stderr, "usage: x_window map WIDTHxHEIGHT | x_window close ID | x_window focus -\n");
    return 2;
  }
  // An Xvfb whose last client has just gone resets, and refuses connections for
  // that moment: try again for up to two seconds before giving up.
  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
  for (int attempt = 0; xcb_connection_has_error(c) != 0 && attempt < 40; ++attempt) {
    xcb_disconnect(c);
    usleep(50'000);
    c = xcb_connect(nullptr, &screenNumber);
  }
  if (xcb_connection_has_error(c) != 0) {
    std::fprintf(stderr, "x_window: cannot open the display\n");
    return 1;
  }
  // The screen DISPLAY names (:N.1 is the second).
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screenNumber && screens.rem > 1; ++i) xcb_screen_next(&screens);
  xcb_screen_t* screen = screens.data;

  if (std::strcmp(argv[1], "focus") == 0) {
    xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    std::printf("0x%x\n", focus != nullptr ? focus->focus : 0);
    std::free(focus);
    xcb_disconnect(c);
    return 0;
  }
  if (std::strcmp(argv[1], "close") == 0) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(std::strtoul(argv[2], nullptr, 0));
    message.type = Atom(c, "WM_PROTOCOLS");
    message.data.data32[0] = Atom(c, "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, message.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    // A round trip before the disconnect: the server has taken the request and
    // sent the event on. A request still in the socket when the connection
    // closes may be dropped with it.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
    return 0;
  }

  const xcb_window_t window = xcb_generate_id(c);
  const std::uint32_t values[] = {0x303030, 1};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, static_cast<std::uint16_t>(width),
                    static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 5, "plain");
  xcb_map_window(c, window);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // mapped by now
  std::printf("0x%x\n", window);
  std::fflush(stdout);
  // The window lives as long as this connection: until the process is killed.
  while (xcb_generic_event_t* event = xcb_wait_for_event(c)) std::free(event);
  return 0;
}
