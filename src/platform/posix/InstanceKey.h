// The one key of the single-instance claim (SingleInstance.h) for a display
// server, the same for the saver, for queuesaver's dialog branch and for
// queuesaver-settings, so that none of them runs beside another on the same
// desktop.
#pragma once

#include <string>

namespace qs {

enum class DisplayServer { None, X, Wayland };

// The server this session's full-screen saver and its dialogs run on: the
// Wayland compositor that WAYLAND_DISPLAY names when it takes connections on
// its socket, else the X server of DISPLAY when DISPLAY is set, else none.
DisplayServer SessionServer();

// The key for a server: X by the server's identity (ServerKey of DISPLAY, so
// every spelling of one server gives one key), Wayland by its compositor's
// socket ("wayland:" and the socket's path, so that two compositors with one
// socket name in different runtime folders are told apart; a path too long
// for the claim's name is named by its hash). Empty when that server is not
// named in the environment, and for None.
std::string InstanceKey(DisplayServer server);

}  // namespace qs
