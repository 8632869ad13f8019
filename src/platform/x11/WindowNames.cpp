// The saver windows' names and the close protocol.
#include "platform/x11/WindowNames.h"

#include <limits.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "platform/x11/Requests.h"

namespace qs {

namespace {

// The length is in bytes and leaves out any terminator, since X text properties carry their own
// size.
void SetText(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type, std::string_view text) {
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, type, 8, static_cast<std::uint32_t>(text.size()),
                      text.data());
}

}  // namespace

WindowAtoms InternWindowAtoms(xcb_connection_t* c) {
  // The order here must match the fields of WindowAtoms, which the return statement fills by
  // position.
  const char* names[] = {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_NAME", "UTF8_STRING", "_NET_WM_PID"};
  constexpr int kAtoms = 5;
  xcb_intern_atom_cookie_t cookies[kAtoms];
  // All requests go out before the first reply is read; asking and waiting name by name would cost
  // five round trips.
  for (int i = 0; i < kAtoms; ++i)
    cookies[i] = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
  xcb_atom_t atoms[kAtoms] = {};
  for (int i = 0; i < kAtoms; ++i) {
    const auto reply = Take(xcb_intern_atom_reply(c, cookies[i], nullptr));
    if (!reply) throw StartFailure("the X server did not answer");
    atoms[i] = reply->atom;
  }
  return WindowAtoms{atoms[0], atoms[1], atoms[2], atoms[3], atoms[4]};
}

bool NameWindow(xcb_connection_t* c, xcb_window_t window, const WindowAtoms& atoms, std::string_view title) {
  // The same bytes are sent as Latin-1 here and as UTF-8 below, which agree only for ASCII titles.
  SetText(c, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, title);
  SetText(c, window, atoms.netWmName, atoms.utf8, title);
  // WM_CLASS holds two NUL-terminated strings, instance then class. sizeof counts both
  // terminators, giving 22 bytes, where strlen would stop at 10.
  const char wmClass[] = "queuesaver\0Queuesaver";
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass, wmClass);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atoms.protocols, XCB_ATOM_ATOM, 32, 1, &atoms.deleteWindow);
  char host[HOST_NAME_MAX + 1] = {};
  // The last byte is kept back so a cut name still ends in NUL. On false, the properties above
  // have already been queued.
  if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return false;
  SetText(c, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, host);
  return true;
}

// A process id means something only on its own machine, so it belongs with the WM_CLIENT_MACHINE
// that NameWindow sets.
void SetProcessId(xcb_connection_t* c, xcb_window_t window, const WindowAtoms& atoms) {
  const auto pid = static_cast<std::uint32_t>(::getpid());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atoms.netWmPid, XCB_ATOM_CARDINAL, 32, 1, &pid);
}

}  // namespace qs
