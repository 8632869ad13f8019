// hold_name: holds a name in Linux's abstract socket namespace, as any local
// user's program can, for the tests of the single-instance claim.
//
//   hold_name NAME [silent]   binds a stream socket to "\0NAME" and listens on it
//                             (with silent it only binds, so no one can connect
//                             to ask who holds it), prints "held", and keeps the
//                             name until killed. Exit status 1 when the name
//                             cannot be bound, 2 on bad arguments.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  const bool silent = argc == 3 && std::strcmp(argv[2], "silent") == 0;
  if ((argc != 2 && !silent) || std::strlen(argv[1]) + 1 >= sizeof(sockaddr_un::sun_path)) {
    std::fputs("usage: hold_name NAME [silent]\n", stderr);
    return 2;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::size_t length = std::strlen(argv[1]);
  std::memcpy(address.sun_path + 1, argv[1], length);
  const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), size) != 0 ||
      (!silent && ::listen(fd, 8) != 0)) {
    std::perror("hold_name");
    return 1;
  }
  std::puts("held");
  std::fflush(stdout);
  for (;;) ::pause();
}
