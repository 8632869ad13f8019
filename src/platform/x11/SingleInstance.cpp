/*
 * Claims a name by binding a Unix stream socket to an abstract address, which the kernel refuses
 * to a second socket while the first stays open. The name joins the user id to display text, so
 * claims are separate per user and display. Acquire makes the claim, HandOver moves it to a
 * descriptor that survives exec, and Adopt takes such a descriptor up after checking its address.
 * Between calls fd_ holds the claim, or -1 for none.
 */
#include "platform/x11/SingleInstance.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <xcb/xcb.h>

namespace qs {

std::string DisplayKey(std::string_view display) {
  // XCB's own reading of the name, the one xcb_connect acts on.
  const std::string name(display);
  char* host = nullptr;
  int number = 0;
  int screen = 0;
  if (xcb_parse_display(name.c_str(), &host, &number, &screen) == 0) return name;
  const std::unique_ptr<char, decltype(&std::free)> owned(host, &std::free);
  // A missing host and "unix" both mean this machine, and the screen number is dropped: ":0.1" and
  // "unix:0" both give ":0".
  std::string key = host == nullptr || std::strcmp(host, "unix") == 0 ? "" : host;
  return key + ":" + std::to_string(number);
}

std::string CurrentDisplayName() {
  if (const char* x = std::getenv("DISPLAY"); x != nullptr && *x != '\0') return DisplayKey(x);
  if (const char* w = std::getenv("WAYLAND_DISPLAY"); w != nullptr && *w != '\0') return w;
  return {};
}

std::string InstanceName(unsigned uid, std::string_view display) {
  std::string name = "queuesaver-" + std::to_string(uid) + "-";
  name.append(display);
  return name;
}

namespace {

// The socket address of a name. Abstract namespace: the first byte of the path
// is NUL, the name follows and is cut to what the address holds.
socklen_t AddressOf(std::string_view name, sockaddr_un& address) {
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  // One byte goes to the leading NUL, so names that differ only past the cut share one address.
  const std::size_t length = std::min(name.size(), sizeof(address.sun_path) - 1);
  std::memcpy(address.sun_path + 1, name.data(), length);
  // The length ends with the name, because in an abstract address trailing zero bytes would count
  // as part of it.
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

}  // namespace

SingleInstance::~SingleInstance() { Release(); }

SingleInstance::Claim SingleInstance::Acquire(std::string_view name) {
  // Dropping the old claim first keeps a repeated Acquire of one name from colliding with its own
  // socket.
  Release();
  sockaddr_un address{};
  const socklen_t size = AddressOf(name, address);

  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Claim::Unavailable;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), size) != 0) {
    // Saved now because close may overwrite errno.
    const int error = errno;
    ::close(fd);
    return error == EADDRINUSE ? Claim::HeldElsewhere : Claim::Unavailable;
  }
  fd_ = fd;
  return Claim::Held;
}

void SingleInstance::Release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// On success the caller's descriptor carries the claim and this object forgets it, so its
// destructor cannot end it; on failure fd_ still holds it.
bool SingleInstance::HandOver(int fd) {
  if (fd_ < 0 || fd < 0) return false;
  if (fd_ != fd) {
    // dup2 gives the new descriptor no close-on-exec flag.
    if (::dup2(fd_, fd) < 0) return false;
    ::close(fd_);
  } else if (::fcntl(fd, F_SETFD, 0) != 0) {
    return false;
  }
  fd_ = -1;
  return true;
}

bool SingleInstance::Adopt(int fd, std::string_view name) {
  if (fd < 0) return false;
  sockaddr_un expected{};
  const socklen_t expectedSize = AddressOf(name, expected);
  sockaddr_un bound{};
  socklen_t boundSize = sizeof bound;
  int type = 0;
  socklen_t typeSize = sizeof type;
  // The sizes are compared before the bytes, so a longer name with the same beginning does not
  // pass.
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundSize) != 0 || boundSize != expectedSize ||
      std::memcmp(&bound, &expected, expectedSize) != 0 ||
      ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeSize) != 0 || type != SOCK_STREAM)
    return false;
  if (::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) return false;
  Release();
  fd_ = fd;
  return true;
}

}  // namespace qs
