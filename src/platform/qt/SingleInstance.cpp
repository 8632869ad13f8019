/*
 * Lets one process per user and display hold a claim by binding a Unix socket to a name built from
 * both. The socket is never listened on: the bound descriptor itself is the claim, and the kernel
 * frees the name when it is closed, even after a crash.
 */
#include "platform/qt/SingleInstance.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace qs {

namespace {

// "host:display.screen" names the same display whatever its screen number.
std::string WithoutScreen(std::string_view display) {
  const std::size_t colon = display.rfind(':');
  if (colon == std::string_view::npos) return std::string(display);
  // Searched from the last colon, so dots in the host name stay: "a.b:0.1" becomes "a.b:0", and
  // ":0" is kept whole.
  const std::size_t dot = display.find('.', colon);
  return std::string(display.substr(0, dot));
}

}  // namespace

std::string CurrentDisplayName() {
  if (const char* x = std::getenv("DISPLAY"); x != nullptr && *x != '\0') return WithoutScreen(x);
  if (const char* w = std::getenv("WAYLAND_DISPLAY"); w != nullptr && *w != '\0') return w;
  return {};
}

std::string InstanceName(unsigned uid, std::string_view display) {
  std::string name = "queuesaver-" + std::to_string(uid) + "-";
  name.append(display);
  return name;
}

SingleInstance::~SingleInstance() { Release(); }

SingleInstance::Claim SingleInstance::Acquire(std::string_view name) {
  // Drops an earlier claim first; otherwise acquiring the same name again would collide with
  // itself.
  Release();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Abstract namespace: the first byte of the path is NUL, the name follows and is
  // cut to what the address holds.
  const std::size_t length = std::min(name.size(), sizeof(address.sun_path) - 1);
  std::memcpy(address.sun_path + 1, name.data(), length);
  // The exact length matters, because trailing NUL bytes would count as part of an abstract name.
  const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);

  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Claim::Unavailable;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), size) != 0) {
    // Saved before close(), which may overwrite errno.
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

}  // namespace qs
