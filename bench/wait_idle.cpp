// wait_idle: what waiting costs. Shows the saver window and waits in rounds of
// WaitUnits(1000) (one animation step, 12.5 ms) on the real event queue, with
// nothing drawn, for the given seconds; prints the CPU time over wall time and the
// CPU cost of one wait unit, as name=value lines.
//
//   wait_idle seconds
#include <sys/resource.h>

#include <QApplication>
#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/qt/Form1Window.h"
#include "platform/qt/QtHost.h"
#include "queue/Uniform.h"
#include "saver/Form1.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: wait_idle seconds\n");
    return 2;
  }
  const double seconds = std::atof(argv[1]);
  QApplication app(argc, argv);
  qs::Form1Window window(QGuiApplication::primaryScreen());
  qs::QtHost host(window, [] {});
  qs::EngineUniform uniform;
  qs::Form1 form(host, window.Surface(), uniform);
  // Input is not forwarded: nothing may end the measurement early.
  window.Surface().Show();
  window.Surface().Refresh();
  for (int i = 0; i < 20; ++i) (void)form.WaitUnits(1000);  // let the window settle

  const auto t0 = std::chrono::steady_clock::now();
  const double cpu0 = CpuSeconds();
  long long units = 0;
  while (std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() < seconds) {
    (void)form.WaitUnits(1000);
    units += 1000;
  }
  const double cpu = CpuSeconds() - cpu0;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("idle_cpu_percent=%.3f\n", 100.0 * cpu / wall);
  std::printf("idle_wall_per_unit_us=%.3f\n", wall * 1e6 / static_cast<double>(units));
  std::printf("idle_cpu_per_unit_ns=%.3f\n", cpu * 1e9 / static_cast<double>(units));
  return 0;
}
