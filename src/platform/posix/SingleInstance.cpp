#include "platform/posix/SingleInstance.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace qs {

std::string DisplayKey(std::string_view display) {
  // XCB's own reading of the name, the one xcb_connect acts on.
  const std::string name(display);
  char* host = nullptr;
  int number = 0;
  int screen = 0;
  if (xcb_parse_display(name.c_str(), &host, &number, &screen) == 0) return name;
  const std::unique_ptr<char, decltype(&std::free)> owned(host, &std::free);
  std::string key = host == nullptr || std::strcmp(host, "unix") == 0 ? "" : host;
  return key + ":" + std::to_string(number);
}

std::string WaylandSocketPath() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (name == nullptr || *name == '\0') return {};
  if (*name == '/') return name;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return {};
  return std::string(runtime) + "/" + name;
}

namespace {

// An X connection, closed with its owner.
class Connection {
 public:
  explicit Connection(const std::string& name) : c_(xcb_connect(name.c_str(), nullptr)) {}
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { xcb_disconnect(c_); }
  [[nodiscard]] bool Open() const { return xcb_connection_has_error(c_) == 0; }
  [[nodiscard]] xcb_connection_t* Get() const { return c_; }

 private:
  xcb_connection_t* c_;
};

// Sixteen bytes no other process picks, as hex.
std::string Nonce() {
  std::uint8_t bytes[16] = {};
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // No entropy to be had: this process's id and the time still tell it apart.
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t mixed[2] = {
        static_cast<std::uint64_t>(::getpid()),
        static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(now.tv_nsec)};
    std::memcpy(bytes, mixed, sizeof bytes);
  }
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (const std::uint8_t b : bytes) {
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return hex;
}

// True when two connections reach one server: a window made through the first,
// named with a nonce, is read back by that name through the second. The window
// is the first connection's own, so no other program can change or race it.
bool SameServer(xcb_connection_t* a, xcb_connection_t* b) {
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(a)).data;
  if (screen == nullptr) return false;
  const xcb_window_t window = xcb_generate_id(a);
  xcb_create_window(a, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  const std::string nonce = Nonce();
  xcb_change_property(a, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      static_cast<std::uint32_t>(nonce.size()), nonce.data());
  // A round trip: the server has made the window and its name before the other
  // connection asks.
  std::free(xcb_get_input_focus_reply(a, xcb_get_input_focus(a), nullptr));
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(b, xcb_get_property(b, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 16), nullptr);
  const bool same = reply != nullptr && reply->format == 8 &&
                    std::string_view(static_cast<const char*>(xcb_get_property_value(reply)),
                                     static_cast<std::size_t>(xcb_get_property_value_length(reply))) == nonce;
  std::free(reply);
  xcb_destroy_window(a, window);
  std::free(xcb_get_input_focus_reply(a, xcb_get_input_focus(a), nullptr));
  return same;
}

// "tcp:ADDRESS:PORT" of the server a connection reaches; empty when it is no
// TCP connection.
std::string PeerKey(xcb_connection_t* c) {
  sockaddr_storage peer{};
  socklen_t size = sizeof peer;
  if (::getpeername(xcb_get_file_descriptor(c), reinterpret_cast<sockaddr*>(&peer), &size) != 0) return {};
  char text[INET6_ADDRSTRLEN] = {};
  int port = 0;
  if (peer.ss_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&peer);
    if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) == nullptr) return {};
    port = ntohs(in->sin_port);
  } else if (peer.ss_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&peer);
    if (::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text) == nullptr) return {};
    port = ntohs(in6->sin6_port);
  } else {
    return {};
  }
  return std::string("tcp:") + text + ":" + std::to_string(port);
}

}  // namespace

std::string ServerKey(std::string_view display) {
  const std::string name(display);
  const std::string spelled = DisplayKey(display);
  char* host = nullptr;
  int number = 0;
  if (xcb_parse_display(name.c_str(), &host, &number, nullptr) == 0) return spelled;
  const std::unique_ptr<char, decltype(&std::free)> owned(host, &std::free);
  if (host == nullptr || *host == '\0' || std::strcmp(host, "unix") == 0) return spelled;

  const Connection remote(name);
  if (!remote.Open()) return spelled;
  const std::string local = ":" + std::to_string(number);
  if (const Connection here(local); here.Open() && SameServer(remote.Get(), here.Get())) return local;
  const std::string peer = PeerKey(remote.Get());
  return peer.empty() ? spelled : peer;
}

std::string InstanceName(unsigned uid, std::string_view display) {
  std::string name = "queuesaver-" + std::to_string(uid) + "-";
  name.append(display);
  return name;
}

namespace {

// How many times, 1 ms apart, a name found bound but not yet listening is asked
// again: its holder binds and then listens, two calls apart.
constexpr int kRefusedTries = 20;

// The socket address of a name. Abstract namespace: the first byte of the path
// is NUL, the name follows and is cut to what the address holds.
socklen_t AddressOf(std::string_view name, sockaddr_un& address) {
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  const std::size_t length = std::min(name.size(), sizeof(address.sun_path) - 1);
  std::memcpy(address.sun_path + 1, name.data(), length);
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

// XDG_RUNTIME_DIR when it is a directory of this user's that no one else can
// write to (so no one else can have made or replaced a file there); else empty.
std::string PrivateRuntimeDir() {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  if (dir == nullptr || *dir != '/') return {};
  struct stat status {};
  if (::lstat(dir, &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() ||
      (status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return {};
  return dir;
}

// The claim file's path in the private directory: the name with '/' and '%'
// (and anything else a file name cannot hold) written as %XX.
std::string ClaimPath(const std::string& dir, std::string_view name) {
  static const char digits[] = "0123456789ABCDEF";
  std::string file;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '%' || byte == 0) {
      file += '%';
      file += digits[byte >> 4];
      file += digits[byte & 15];
    } else {
      file += c;
    }
  }
  file.resize(std::min<std::size_t>(file.size(), NAME_MAX));
  return dir + "/" + file;
}

// Whether the descriptor is the claim file of this path: a regular file of this
// user's, the very file the path names.
bool IsClaimFile(int fd, const std::string& path) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
         ::lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

SingleInstance::Claim LockFile(const std::string& path, int& held) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return SingleInstance::Claim::Unavailable;
  if (!IsClaimFile(fd, path)) {
    ::close(fd);
    return SingleInstance::Claim::Unavailable;
  }
  // The lock belongs to the open file, so it goes with the descriptor through
  // dup2 and exec, and is let go when the last descriptor of it closes.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? SingleInstance::Claim::HeldElsewhere : SingleInstance::Claim::Unavailable;
  }
  held = fd;
  return SingleInstance::Claim::Held;
}

// What the name's holder is, asked through a connection to it.
enum class Holder { ThisUser, Other, NotListening };

Holder HolderOf(const sockaddr_un& address, socklen_t size) {
  const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (probe < 0) return Holder::Other;
  Holder holder = Holder::Other;
  if (::connect(probe, reinterpret_cast<const sockaddr*>(&address), size) == 0) {
    // The credentials the holder listened with.
    ucred peer{};
    socklen_t peerSize = sizeof peer;
    if (::getsockopt(probe, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) == 0 && peerSize == sizeof peer &&
        peer.uid == ::geteuid())
      holder = Holder::ThisUser;
  } else if (errno == ECONNREFUSED) {
    holder = Holder::NotListening;
  }
  ::close(probe);
  return holder;
}

SingleInstance::Claim BindName(std::string_view name, int& held) {
  sockaddr_un address{};
  const socklen_t size = AddressOf(name, address);
  for (int attempt = 1;; ++attempt) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return SingleInstance::Claim::Unavailable;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0) {
      // Listening, so that another start can ask who holds the name. The
      // connections it makes are never accepted; they wait in the queue.
      ::listen(fd, SOMAXCONN);
      held = fd;
      return SingleInstance::Claim::Held;
    }
    const int error = errno;
    ::close(fd);
    if (error != EADDRINUSE) return SingleInstance::Claim::Unavailable;
    switch (HolderOf(address, size)) {
      case Holder::ThisUser:
        return SingleInstance::Claim::HeldElsewhere;
      case Holder::Other:
        return SingleInstance::Claim::Unavailable;
      case Holder::NotListening:
        // Just bound and about to listen, or never to: asked again for a while.
        if (attempt >= kRefusedTries) return SingleInstance::Claim::Unavailable;
        ::usleep(1000);
        break;
    }
  }
}

}  // namespace

SingleInstance::~SingleInstance() { Release(); }

SingleInstance::Claim SingleInstance::Acquire(std::string_view name) {
  Release();
  if (const std::string dir = PrivateRuntimeDir(); !dir.empty()) return LockFile(ClaimPath(dir, name), fd_);
  return BindName(name, fd_);
}

void SingleInstance::Release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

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
  struct stat status {};
  if (::fstat(fd, &status) != 0) return false;
  if (S_ISREG(status.st_mode)) {
    // The locked file: the one of this name in the private directory, its lock
    // held by this open file (taking it again then changes nothing).
    const std::string dir = PrivateRuntimeDir();
    if (dir.empty() || !IsClaimFile(fd, ClaimPath(dir, name)) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
  } else {
    sockaddr_un expected{};
    const socklen_t expectedSize = AddressOf(name, expected);
    sockaddr_un bound{};
    socklen_t boundSize = sizeof bound;
    int type = 0;
    socklen_t typeSize = sizeof type;
    if (!S_ISSOCK(status.st_mode) || ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundSize) != 0 ||
        boundSize != expectedSize || std::memcmp(&bound, &expected, expectedSize) != 0 ||
        ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeSize) != 0 || type != SOCK_STREAM)
      return false;
  }
  if (::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) return false;
  Release();
  fd_ = fd;
  return true;
}

}  // namespace qs
