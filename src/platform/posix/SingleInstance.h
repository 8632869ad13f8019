// SingleInstance: one queuesaver per user and display server.
//
// The claim is a name, "queuesaver-<uid>-<server>": the user id and the server
// in it keep other users and other display servers apart. It is held in one of
// two places, both freed by the kernel when the holder ends in any way (a crash
// included), and both taken atomically, so of two instances started together
// exactly one wins:
// - Where XDG_RUNTIME_DIR names the user's own private directory (the user's,
//   writable by no one else, as the session makes it), a lock (flock) on an
//   empty file of that name there, made once and left for the next start. No
//   other user can open it.
// - Elsewhere, a listening Unix socket bound to the name in Linux's abstract
//   namespace ("\0queuesaver-..."), which writes no file. Any local user may
//   bind any such name, so a name found taken counts as an instance of ours only
//   when a connection to it shows (SO_PEERCRED) that its holder is this user;
//   one held by anyone else leaves the program unguarded, never kept from
//   running.
#pragma once

#include <string>
#include <string_view>

namespace qs {

// The X display a name reaches, spelt one way: an empty host and "unix" both
// mean the local socket, and the screen number names no other display, so ":13",
// ":13.0", "unix:13" and "unix:13.0" all give ":13"; another host keeps its name
// ("localhost:10" is a TCP display, often a forwarded one, not ":10"). A name
// that is no display name is kept as it is.
std::string DisplayKey(std::string_view display);

// The Wayland compositor's socket as libwayland finds it: $WAYLAND_DISPLAY when
// it is a path, else that name in $XDG_RUNTIME_DIR. Empty when WAYLAND_DISPLAY is
// unset or empty, or is a name and XDG_RUNTIME_DIR is unset or empty.
std::string WaylandSocketPath();

// The X server a display name reaches, one key for it however it is reached.
// Local names give DisplayKey's ":N" without any connection. A TCP name
// ("localhost:N", "127.0.0.1:N", the host's own name) is connected: when the
// server there is the one on the local socket of the same number (a window made
// through one connection is read back through the other) the key is that ":N";
// otherwise it is the server's address, "tcp:ADDRESS:PORT", so a remote server
// is one server by name or by number. A name that reaches no server keeps
// DisplayKey's spelling.
std::string ServerKey(std::string_view display);

// The socket name (without its leading NUL) for a user and a display.
std::string InstanceName(unsigned uid, std::string_view display);

class SingleInstance {
 public:
  enum class Claim { Held, HeldElsewhere, Unavailable };

  SingleInstance() = default;
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;
  ~SingleInstance();

  // Claims the name. HeldElsewhere: another live process of this user holds it.
  // Unavailable: the claim could not be made for another reason, another user
  // holding the name among them (the program then runs unguarded rather than
  // not at all).
  Claim Acquire(std::string_view name);
  // Gives the name up; a later Acquire may claim it again.
  void Release();
  [[nodiscard]] bool Held() const { return fd_ >= 0; }

  // Moves the claim to descriptor `fd`, open across exec, so that the program
  // this process execs next goes on holding it; this object then holds nothing.
  // False when nothing is held or the descriptor cannot be made.
  bool HandOver(int fd);
  // Takes over a claim handed over to descriptor `fd`: true when it is a claim
  // of exactly this name (a socket bound to it, or the locked file of it in the
  // private directory; it is then closed on a further exec), false when it is
  // anything else, which is then left alone.
  bool Adopt(int fd, std::string_view name);

 private:
  int fd_ = -1;
};

}  // namespace qs
