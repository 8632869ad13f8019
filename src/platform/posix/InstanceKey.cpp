#include "platform/posix/InstanceKey.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/posix/SingleInstance.h"

namespace qs {

namespace {

// A compositor takes connections on its socket (a stopped one too: the kernel
// queues the connection, and the saver's own start gives up on its silence).
bool CompositorListens(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool listens = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return listens;
}

}  // namespace

DisplayServer SessionServer() {
  if (CompositorListens(WaylandSocketPath())) return DisplayServer::Wayland;
  if (const char* x = std::getenv("DISPLAY"); x != nullptr && *x != '\0') return DisplayServer::X;
  return DisplayServer::None;
}

std::string InstanceKey(DisplayServer server) {
  if (server == DisplayServer::X) {
    const char* x = std::getenv("DISPLAY");
    return x != nullptr && *x != '\0' ? ServerKey(x) : std::string();
  }
  if (server != DisplayServer::Wayland) return {};
  const std::string path = WaylandSocketPath();
  if (path.empty()) return {};
  // The claim's name has room for about a hundred bytes: a longer path is
  // named by its hash (FNV-1a, the same in every build).
  if (path.size() <= 80) return "wayland:" + path;
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : path) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  char text[32];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return std::string("wayland:#") + text;
}

}  // namespace qs
