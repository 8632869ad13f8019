// ssactive: a test helper that reads the system's screen-saving switch
// (SPI_GETSCREENSAVEACTIVE) and prints 1 or 0; given 0 or 1 it first sets the
// switch for the session, without writing the user profile, as the saver does.
//
//   ssactive [0|1]
//
// It opens a window first, as the saver does: under Wine a program that has the
// display driver loaded reaches the switch through it (it is then the X server's
// screen saver), and one that has not sees only Wine's own copy.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && std::strcmp(argv[1], "0") != 0 && std::strcmp(argv[1], "1") != 0)) {
    std::fputs("usage: ssactive [0|1]\n", stderr);
    return 2;
  }
  HWND window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  if (argc == 2) {
    char empty[] = "";
    SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, argv[1][0] == '1' ? TRUE : FALSE, empty, 0);
  }
  BOOL active = FALSE;
  if (!SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0)) return 1;
  std::printf("%d\n", active ? 1 : 0);
  if (window != nullptr) DestroyWindow(window);
  return 0;
}
