// show_probe: measures a running `queuesaver /s` from outside, on the display it
// runs on (DISPLAY), and prints its figures as name=value lines.
//
//   show_probe path/to/queuesaver seconds trace-file
//
// - first_frame_ms: from starting the process to the first non-black pixel on
//   the screen. The screen is polled in 1-pixel columns 600 pixels apart: the
//   scene's time axis is 671 pixels wide, so one of them always crosses it.
// - cpu_percent: CPU time (utime + stime from /proc) over wall time for `seconds`
//   of the running show, counted from the first frame; cpu_percent_total also
//   counts the start-up.
// - vmhwm_kb: peak resident memory (VmHWM) at the end of the run.
// - key_to_gone_ms: from starting `xdotool key x` to the process reaped (an upper
//   bound, xdotool's own start-up included); key_delivered_to_gone_ms: from
//   xdotool's exit (the key is at the server by then) to the process reaped,
//   negative when the saver was gone before xdotool had ended.
// - The saver runs with QUEUESAVER_TRACE=1, so its episode lines land in the
//   trace file for the caller to read.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

pid_t Spawn(const std::vector<std::string>& args, const char* stderrPath, bool trace) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  if (trace) env.emplace_back("QUEUESAVER_TRACE=1");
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

bool AnyLit(QScreen* screen) {
  const QSize size = screen->geometry().size();
  for (int x = 300; x < size.width(); x += 600) {
    const QImage column = screen->grabWindow(0, x, 0, 1, size.height()).toImage();
    for (int y = 0; y < column.height(); ++y)
      if ((column.pixel(0, y) & 0xffffff) != 0) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: show_probe path/to/queuesaver seconds trace-file\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  const double seconds = std::atof(argv[2]);

  const Clock::time_point start = Clock::now();
  const pid_t saver = Spawn({argv[1], "/s"}, argv[3], true);
  if (saver < 0) {
    std::fprintf(stderr, "show_probe: cannot start %s\n", argv[1]);
    return 1;
  }
  Clock::time_point first = start;
  while (!AnyLit(screen)) {
    if (MsSince(start, Clock::now()) > 10'000) {
      std::fprintf(stderr, "show_probe: nothing on the screen after 10 s\n");
      kill(saver, SIGKILL);
      return 1;
    }
  }
  first = Clock::now();
  std::printf("first_frame_ms=%.1f\n", MsSince(start, first));

  const double cpu0 = CpuSeconds(saver);
  const Clock::time_point t0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const double cpu1 = CpuSeconds(saver);
  const Clock::time_point t1 = Clock::now();
  std::printf("cpu_percent=%.3f\n", 100.0 * (cpu1 - cpu0) / (MsSince(t0, t1) / 1000.0));
  std::printf("cpu_percent_total=%.3f\n", 100.0 * cpu1 / (MsSince(start, t1) / 1000.0));
  std::printf("vmhwm_kb=%ld\n", VmHwmKb(saver));

  const Clock::time_point keyStart = Clock::now();
  const pid_t xdotool = Spawn({"xdotool", "key", "x"}, nullptr, false);
  Clock::time_point delivered{}, gone{};
  bool xdotoolDone = false, saverDone = false;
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
      saverStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (MsSince(keyStart, Clock::now()) > 5000) {
      std::fprintf(stderr, "show_probe: the saver did not end on a key\n");
      kill(saver, SIGKILL);
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  std::printf("key_to_gone_ms=%.1f\n", MsSince(keyStart, gone));
  std::printf("key_delivered_to_gone_ms=%.1f\n", MsSince(delivered, gone));  // negative: gone before xdotool was
  std::printf("exit_status=%d\n", saverStatus);
  return 0;
}
