// SingleInstance: one queuesaver per user and display.
//
// The claim is a Unix socket bound to a name in Linux's abstract namespace,
// "\0queuesaver-<uid>-<display>". Binding is atomic, so of two instances started
// together exactly one wins; the name lives only as long as the socket, so the
// kernel frees it when the holder ends in any way (a crash included), and no file
// is written. The user id and the display in the name keep other users and other
// displays apart.
#pragma once

#include <string>
#include <string_view>

namespace qs {

// The display the program runs on: $DISPLAY without its screen number, else
// $WAYLAND_DISPLAY, else empty.
std::string CurrentDisplayName();

// The socket name (without its leading NUL) for a user and a display.
std::string InstanceName(unsigned uid, std::string_view display);

class SingleInstance {
 public:
  enum class Claim { Held, HeldElsewhere, Unavailable };

  SingleInstance() = default;
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;
  ~SingleInstance();

  // Claims the name. HeldElsewhere: another live process holds it. Unavailable:
  // the socket could not be made for another reason (the program then runs
  // unguarded rather than not at all).
  Claim Acquire(std::string_view name);
  // Gives the name up; a later Acquire may claim it again.
  void Release();

 private:
  int fd_ = -1;
};

}  // namespace qs
