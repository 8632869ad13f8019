// cover_watch: how soon a program covers every output, seen on the screen.
//
//   cover_watch [--outputs N] [--within MS] [--every MS] [--scene NAME|none]
//               [--check PROGRAM] [--keep] -- COMMAND [ARG...]
//
// Connects to the compositor in WAYLAND_DISPLAY, runs COMMAND (and prints
// "started" once it is on its way), and copies every
// output's frames (wlr-screencopy, one capture in flight per output, each the
// output's next frame) until, in the newest frame of each of N outputs (every
// output there is, by default; outputs made while it watches are watched too),
// the outputs other than the scene's are black all over and the scene's shows
// none of the compositor's background grey (#3F3F3F) and passes PROGRAM (run
// on the frame, written as a binary PPM; its exit status 0 passes). The scene's
// output is NAME, the first output the compositor announces by default; with
// "none" every output must be black. Prints "covered MS" (milliseconds from
// the exec to the frame that showed it) and then ends COMMAND with SIGTERM; with
// --keep it leaves COMMAND running, prints "pid PID", and prints "ended STATUS
// MS" (the wall clock's milliseconds since the epoch) when COMMAND ends. Within
// MS (5000 by default) of the exec, or if COMMAND ends first: prints what the
// outputs last showed and exits 1. 2 on bad arguments. With --every MS each
// output's next capture is asked for that long after the last one came: a
// compositor that scans a full-screen surface out while nobody copies it goes
// back to compositing for every copy, as it does for any screenshot.
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "wlr-screencopy-unstable-v1-client-protocol.h"

namespace {

std::int64_t NowNs(clockid_t clock = CLOCK_MONOTONIC) {
  timespec t{};
  ::clock_gettime(clock, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

struct Watch;

// One output and its capture in flight.
struct Watched {
  Watch* watch = nullptr;
  std::uint32_t global = 0;
  wl_output* output = nullptr;
  std::string name;
  int order = 0;  // in the order announced
  zwlr_screencopy_frame_v1* frame = nullptr;
  std::int64_t requestedNs = 0;  // when the capture in flight was asked for
  wl_buffer* buffer = nullptr;
  void* memory = nullptr;
  std::size_t bytes = 0;
  std::uint32_t width = 0, height = 0, stride = 0, format = 0;
  bool inverted = false;
  bool covered = false;     // as its newest frame taken after the exec shows it
  std::int64_t nextNs = 0;  // when to ask for the next capture
  std::string last = "no frame yet";
};

struct Watch {
  wl_shm* shm = nullptr;
  zwlr_screencopy_manager_v1* copier = nullptr;
  std::vector<std::unique_ptr<Watched>> outputs;
  std::string scene;  // its name; empty: the first announced; "none": no scene
  std::string check;
  std::int64_t startNs = 0;
  std::int64_t everyNs = 0;
  int announced = 0;
};

bool IsScene(const Watch& w, const Watched& o) {
  if (w.scene == "none") return false;
  if (!w.scene.empty()) return o.name == w.scene;
  for (const auto& other : w.outputs)
    if (other->order < o.order) return false;
  return true;
}

// Runs the check on the frame, written as a PPM.
bool Passes(const Watch& w, const Watched& o, const std::uint32_t* pixels) {
  if (w.check.empty()) return true;
  char path[] = "/tmp/cover_watch-XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd < 0) return false;
  FILE* file = ::fdopen(fd, "wb");
  std::fprintf(file, "P6\n%u %u\n255\n", o.width, o.height);
  std::vector<unsigned char> row(o.width * 3);
  for (std::uint32_t y = 0; y < o.height; ++y) {
    const std::uint32_t* source = pixels + static_cast<std::size_t>(o.inverted ? o.height - 1 - y : y) * o.stride / 4;
    for (std::uint32_t x = 0; x < o.width; ++x) {
      row[x * 3] = static_cast<unsigned char>(source[x] >> 16);
      row[x * 3 + 1] = static_cast<unsigned char>(source[x] >> 8);
      row[x * 3 + 2] = static_cast<unsigned char>(source[x]);
    }
    std::fwrite(row.data(), 1, row.size(), file);
  }
  std::fclose(file);
  const std::string command = w.check + " " + path + " >/dev/null 2>&1";
  const bool passes = std::system(command.c_str()) == 0;
  ::unlink(path);
  return passes;
}

void Judge(Watched& o) {
  const Watch& w = *o.watch;
  const auto* pixels = static_cast<const std::uint32_t*>(o.memory);
  std::size_t lit = 0, grey = 0;
  for (std::uint32_t y = 0; y < o.height; ++y) {
    const std::uint32_t* row = pixels + static_cast<std::size_t>(y) * o.stride / 4;
    for (std::uint32_t x = 0; x < o.width; ++x) {
      const std::uint32_t p = row[x] & 0xffffff;
      lit += p != 0 ? 1 : 0;
      grey += p == 0x3f3f3f ? 1 : 0;
    }
  }
  if (!IsScene(w, o)) {
    o.covered = lit == 0;
    o.last = o.name + ": " + std::to_string(lit) + " pixels not black";
    return;
  }
  o.covered = grey == 0 && lit > 0 && Passes(w, o, pixels);
  o.last = o.name + " (the scene's): " + std::to_string(grey) + " pixels of the background grey, " +
           std::to_string(lit) + " not black" +
           (grey == 0 && lit > 0 ? (o.covered ? ", check passed" : ", check failed") : "");
}

void FrameBuffer(void* data, zwlr_screencopy_frame_v1* frame, std::uint32_t format, std::uint32_t width,
                 std::uint32_t height, std::uint32_t stride) {
  auto& o = *static_cast<Watched*>(data);
  if (o.buffer == nullptr || width != o.width || height != o.height || stride != o.stride || format != o.format) {
    if (o.buffer != nullptr) {
      wl_buffer_destroy(o.buffer);
      ::munmap(o.memory, o.bytes);
    }
    o.width = width;
    o.height = height;
    o.stride = stride;
    o.format = format;
    o.bytes = static_cast<std::size_t>(stride) * height;
    const int fd = ::memfd_create("cover_watch", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(o.bytes)) != 0) std::exit(1);
    o.memory = ::mmap(nullptr, o.bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    wl_shm_pool* pool = wl_shm_create_pool(o.watch->shm, fd, static_cast<std::int32_t>(o.bytes));
    o.buffer = wl_shm_pool_create_buffer(pool, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height),
                                         static_cast<std::int32_t>(stride), format);
    wl_shm_pool_destroy(pool);
    ::close(fd);
  }
  zwlr_screencopy_frame_v1_copy(frame, o.buffer);
}

void FrameFlags(void* data, zwlr_screencopy_frame_v1*, std::uint32_t flags) {
  static_cast<Watched*>(data)->inverted = (flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
}

void FrameReady(void* data, zwlr_screencopy_frame_v1* frame, std::uint32_t, std::uint32_t, std::uint32_t) {
  auto& o = *static_cast<Watched*>(data);
  zwlr_screencopy_frame_v1_destroy(frame);
  o.frame = nullptr;
  // A frame asked for before the exec tells nothing of the program.
  if (o.requestedNs >= o.watch->startNs && o.watch->startNs != 0) Judge(o);
  o.nextNs = NowNs() + o.watch->everyNs;
}

void FrameFailed(void* data, zwlr_screencopy_frame_v1* frame) {
  auto& o = *static_cast<Watched*>(data);
  zwlr_screencopy_frame_v1_destroy(frame);
  o.frame = nullptr;
  o.nextNs = NowNs() + o.watch->everyNs;
}

const zwlr_screencopy_frame_v1_listener kFrameListener = {
    .buffer = &FrameBuffer, .flags = &FrameFlags, .ready = &FrameReady, .failed = &FrameFailed};

void Capture(Watched& o) {
  if (o.frame != nullptr || o.watch->copier == nullptr) return;
  o.requestedNs = NowNs();
  o.frame = zwlr_screencopy_manager_v1_capture_output(o.watch->copier, 0, o.output);
  zwlr_screencopy_frame_v1_add_listener(o.frame, &kFrameListener, &o);
}

void OutputGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                    const char*, const char*, std::int32_t) {}
void OutputMode(void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {}
void OutputDone(void*, wl_output*) {}
void OutputScale(void*, wl_output*, std::int32_t) {}
void OutputName(void* data, wl_output*, const char* name) { static_cast<Watched*>(data)->name = name; }
void OutputDescription(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener = {.geometry = &OutputGeometry,
                                            .mode = &OutputMode,
                                            .done = &OutputDone,
                                            .scale = &OutputScale,
                                            .name = &OutputName,
                                            .description = &OutputDescription};

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
  auto& w = *static_cast<Watch*>(data);
  if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    w.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0) {
    w.copier = static_cast<zwlr_screencopy_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_screencopy_manager_v1_interface, 1));
  } else if (std::strcmp(interface, wl_output_interface.name) == 0 && version >= 4) {
    auto o = std::make_unique<Watched>();
    o->watch = &w;
    o->global = name;
    o->order = w.announced++;
    o->output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 4));
    wl_output_add_listener(o->output, &kOutputListener, o.get());
    Capture(*o);
    w.outputs.push_back(std::move(o));
  }
}

void GlobalRemove(void* data, wl_registry*, std::uint32_t name) {
  auto& w = *static_cast<Watch*>(data);
  // Its frame in flight fails, and the capture is not asked for again.
  w.outputs.erase(std::remove_if(w.outputs.begin(), w.outputs.end(),
                                 [name](const auto& o) {
                                   if (o->global != name) return false;
                                   if (o->frame != nullptr) zwlr_screencopy_frame_v1_destroy(o->frame);
                                   wl_output_release(o->output);
                                   return true;
                                 }),
                  w.outputs.end());
}

const wl_registry_listener kRegistryListener = {.global = &Global, .global_remove = &GlobalRemove};

int Usage() {
  std::fprintf(stderr,
               "usage: cover_watch [--outputs N] [--within MS] [--every MS] [--scene NAME|none] [--check PROGRAM] "
               "[--keep] -- "
               "COMMAND [ARG...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Watch w;
  std::size_t want = 0;
  long within = 5000;
  bool keep = false;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (a == "--keep") {
      keep = true;
      continue;
    }
    if (i + 1 >= argc) return Usage();
    if (a == "--outputs") {
      want = std::strtoul(argv[++i], nullptr, 10);
    } else if (a == "--within") {
      within = std::strtol(argv[++i], nullptr, 10);
    } else if (a == "--every") {
      w.everyNs = std::strtol(argv[++i], nullptr, 10) * 1'000'000LL;
    } else if (a == "--scene") {
      w.scene = argv[++i];
    } else if (a == "--check") {
      w.check = argv[++i];
    } else {
      return Usage();
    }
  }
  if (i >= argc) return Usage();

  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "cover_watch: no compositor at WAYLAND_DISPLAY\n");
    return 1;
  }
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &w);
  wl_display_roundtrip(display);
  wl_display_roundtrip(display);
  if (w.copier == nullptr || w.shm == nullptr) {
    std::fprintf(stderr, "cover_watch: the compositor offers no screen copy\n");
    return 1;
  }

  std::fflush(nullptr);
  w.startNs = NowNs();
  const pid_t child = ::fork();
  if (child == 0) {
    ::execvp(argv[i], argv + i);
    std::fprintf(stderr, "cover_watch: cannot run %s: %s\n", argv[i], std::strerror(errno));
    std::_Exit(127);
  }
  std::printf("started\n");
  std::fflush(stdout);
  const std::int64_t deadline = w.startNs + within * 1'000'000LL;
  int status = 0;
  bool ended = false;
  for (;;) {
    const bool all = !w.outputs.empty() && w.outputs.size() >= want &&
                     std::all_of(w.outputs.begin(), w.outputs.end(), [](const auto& o) { return o->covered; });
    if (all) break;
    for (const auto& o : w.outputs)
      if (o->frame == nullptr && NowNs() >= o->nextNs) Capture(*o);
    if (!ended && ::waitpid(child, &status, WNOHANG) == child) ended = true;
    const std::int64_t now = NowNs();
    if (ended || now >= deadline) {
      std::printf("not covered %s %ld ms:", ended ? "before the program ended, within" : "within", within);
      for (const auto& o : w.outputs) std::printf(" [%s]", o->last.c_str());
      std::printf("\n");
      if (!ended) ::kill(child, SIGTERM);
      return 1;
    }
    wl_display_flush(display);
    pollfd p{wl_display_get_fd(display), POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(std::min<std::int64_t>((deadline - now) / 1'000'000 + 1, 20))) > 0 &&
        wl_display_dispatch(display) < 0) {
      std::fprintf(stderr, "cover_watch: lost the compositor\n");
      return 1;
    }
    wl_display_dispatch_pending(display);
  }
  std::printf("covered %lld\n", static_cast<long long>((NowNs() - w.startNs) / 1'000'000));
  std::fflush(stdout);
  if (!keep) {
    ::kill(child, SIGTERM);
    ::waitpid(child, &status, 0);
    return 0;
  }
  std::printf("pid %d\n", static_cast<int>(child));
  std::fflush(stdout);
  wl_display_disconnect(display);
  ::waitpid(child, &status, 0);
  std::printf("ended %d %lld\n", WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
              static_cast<long long>(NowNs(CLOCK_REALTIME) / 1'000'000));
  return 0;
}
