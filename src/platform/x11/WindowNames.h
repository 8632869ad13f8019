// What tells a window manager whose window it is: its title, its class, the
// close protocol, and the machine and process it belongs to. The saver's own
// windows, full screen and the own window, name themselves the same way.
#pragma once

#include <xcb/xcb.h>

#include <string_view>

namespace qs {

// The atoms the naming and the close protocol use.
struct WindowAtoms {
  xcb_atom_t protocols = 0;     // WM_PROTOCOLS
  xcb_atom_t deleteWindow = 0;  // WM_DELETE_WINDOW
  xcb_atom_t netWmName = 0;     // _NET_WM_NAME
  xcb_atom_t utf8 = 0;          // UTF8_STRING
  xcb_atom_t netWmPid = 0;      // _NET_WM_PID
};

// Interns them in one round trip; throws StartFailure when the server does not
// answer.
WindowAtoms InternWindowAtoms(xcb_connection_t* c);

// Sets WM_NAME and _NET_WM_NAME to the title, WM_CLASS, WM_PROTOCOLS with
// WM_DELETE_WINDOW, and WM_CLIENT_MACHINE when this machine has a name. Returns
// whether it has.
bool NameWindow(xcb_connection_t* c, xcb_window_t window, const WindowAtoms& atoms, std::string_view title);

// Sets _NET_WM_PID to this process.
void SetProcessId(xcb_connection_t* c, xcb_window_t window, const WindowAtoms& atoms);

}  // namespace qs
