// show_probe: measures a running saver (or any program) from outside, on the
// display it runs on (DISPLAY), and prints its figures as name=value lines.
//
//   show_probe [--no-frame] [--end key|event|term] SERVER_PID SECONDS TRACE -- PROGRAM ARGS...
//
// - first_frame_ms: from starting the process to the first non-black pixel on
//   the screen. The screen is polled in 1-pixel columns 600 pixels apart: the
//   scene's time axis is 671 pixels wide, so one of them always crosses it.
//   --no-frame skips it (a program that draws nothing).
// - cpu_percent: the process's CPU time (utime + stime from /proc) over wall time
//   for SECONDS from the first frame; cpu_percent_total also counts the start-up;
//   server_cpu_percent: the X server's (SERVER_PID) over the same SECONDS.
// - vmhwm_kb: peak resident memory (VmHWM) at the end of the run.
// - end_to_gone_ms: from asking the process to end (--end key: starting `xdotool
//   key x`, the default; --end event: this probe, connected all along, sends a
//   key press to the window under the pointer, the saver's, and flushes it;
//   --end term: SIGTERM) to the process reaped; with xdotool's key also
//   key_delivered_to_gone_ms, from xdotool's exit (the key is at the server by
//   then), negative when the saver was gone before xdotool had ended.
// - The program's stderr goes to TRACE (a bench build prints its episodes there).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0, Clock::time_point t1) {
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

pid_t Spawn(const std::vector<std::string>& args, const char* stderrPath) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stderrPath != nullptr)
    posix_spawn_file_actions_addopen(&actions, 2, stderrPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// utime + stime of a process, in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::vector<std::string> fields;
  std::size_t at = close + 2;
  while (at < stat.size()) {
    const std::size_t next = stat.find(' ', at);
    fields.push_back(stat.substr(at, next - at));
    if (next == std::string::npos) break;
    at = next + 1;
  }
  // Fields after the name start at "state" (field 3); utime is field 14, stime 15.
  if (fields.size() < 13) return -1;
  const double ticks = std::stod(fields[11]) + std::stod(fields[12]);
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long VmHwmKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

// Whether any pixel of a few screen columns is lit.
bool AnyLit(xcb_connection_t* c, const xcb_screen_t* screen) {
  for (int x = 300; x < screen->width_in_pixels; x += 600) {
    xcb_get_image_reply_t* image =
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, static_cast<std::int16_t>(x), 0,
                                          1, screen->height_in_pixels, 0xffffffff),
                            nullptr);
    if (image == nullptr) continue;
    const std::uint8_t* data = xcb_get_image_data(image);
    const int length = xcb_get_image_data_length(image);
    bool lit = false;
    for (int i = 0; i + 3 < length && !lit; i += 4) lit = (data[i] | data[i + 1] | data[i + 2]) != 0;
    std::free(image);
    if (lit) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  bool frame = true;
  enum class End { Key, Event, Term } end = End::Key;
  int a = 1;
  for (; a < argc && argv[a][0] == '-' && std::strcmp(argv[a], "--") != 0; ++a) {
    if (std::strcmp(argv[a], "--no-frame") == 0) {
      frame = false;
    } else if (std::strcmp(argv[a], "--end") == 0 && a + 1 < argc) {
      ++a;
      end = std::strcmp(argv[a], "key") == 0 ? End::Key : std::strcmp(argv[a], "event") == 0 ? End::Event : End::Term;
    } else {
      break;
    }
  }
  if (argc - a < 5 || std::strcmp(argv[a + 3], "--") != 0) {
    std::fprintf(stderr,
                 "usage: show_probe [--no-frame] [--end key|event|term] SERVER_PID SECONDS TRACE -- PROGRAM ARGS...\n");
    return 2;
  }
  const auto server = static_cast<pid_t>(std::atol(argv[a]));
  const double seconds = std::atof(argv[a + 1]);
  const char* trace = argv[a + 2];
  const std::vector<std::string> program(argv + a + 4, argv + argc);
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c) != 0) {
    std::fprintf(stderr, "show_probe: cannot open the display\n");
    return 1;
  }
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;

  const Clock::time_point start = Clock::now();
  const pid_t saver = Spawn(program, trace);
  if (saver < 0) {
    std::fprintf(stderr, "show_probe: cannot start %s\n", program[0].c_str());
    return 1;
  }
  Clock::time_point first = start;
  while (frame && !AnyLit(c, screen)) {
    if (MsSince(start, Clock::now()) > 10'000) {
      std::fprintf(stderr, "show_probe: nothing on the screen after 10 s\n");
      kill(saver, SIGKILL);
      return 1;
    }
  }
  first = Clock::now();
  if (frame) std::printf("first_frame_ms=%.1f\n", MsSince(start, first));

  const double cpu0 = CpuSeconds(saver);
  const double server0 = CpuSeconds(server);
  const Clock::time_point t0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const double cpu1 = CpuSeconds(saver);
  const double server1 = CpuSeconds(server);
  const Clock::time_point t1 = Clock::now();
  const double wall = MsSince(t0, t1) / 1000.0;
  std::printf("cpu_percent=%.3f\n", 100.0 * (cpu1 - cpu0) / wall);
  std::printf("cpu_percent_total=%.3f\n", 100.0 * cpu1 / (MsSince(start, t1) / 1000.0));
  std::printf("server_cpu_percent=%.3f\n", 100.0 * (server1 - server0) / wall);
  std::printf("vmhwm_kb=%ld\n", VmHwmKb(saver));

  const Clock::time_point endStart = Clock::now();
  const bool byKey = end == End::Key;
  pid_t xdotool = -1;
  if (byKey) {
    xdotool = Spawn({"xdotool", "key", "x"}, nullptr);
  } else if (end == End::Event) {
    xcb_key_press_event_t press{};
    press.response_type = XCB_KEY_PRESS;
    press.detail = 53;  // x on the usual keymaps; the saver ends on any key
    press.root = screen->root;
    press.same_screen = 1;
    xcb_send_event(c, 1, XCB_SEND_EVENT_DEST_POINTER_WINDOW, XCB_EVENT_MASK_KEY_PRESS,
                   reinterpret_cast<const char*>(&press));
    xcb_flush(c);
  } else {
    kill(saver, SIGTERM);
  }
  Clock::time_point delivered{}, gone{};
  bool xdotoolDone = !byKey, saverDone = false;
  int saverStatus = -1;
  while (!saverDone || !xdotoolDone) {
    int status = 0;
    if (!xdotoolDone && waitpid(xdotool, &status, WNOHANG) == xdotool) {
      xdotoolDone = true;
      delivered = Clock::now();
    }
    if (!saverDone && waitpid(saver, &status, WNOHANG) == saver) {
      saverDone = true;
      gone = Clock::now();
      // As a shell tells it: 128 and the signal for one that ended by a signal.
      saverStatus = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    }
    if (MsSince(endStart, Clock::now()) > 5000) {
      std::fprintf(stderr, "show_probe: the program did not end when asked\n");
      kill(saver, SIGKILL);
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  std::printf("end_to_gone_ms=%.1f\n", MsSince(endStart, gone));
  if (byKey) std::printf("key_delivered_to_gone_ms=%.1f\n", MsSince(delivered, gone));
  std::printf("exit_status=%d\n", saverStatus);
  return 0;
}
