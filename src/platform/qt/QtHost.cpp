#include "platform/qt/QtHost.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

#include "platform/qt/Form1Window.h"

namespace qs {

void EndProcessNow() {
  std::fflush(nullptr);
  std::_Exit(0);
}

QtHost::QtHost(Form1Window& window, std::function<void()> endProgram)
    : window_(window), endProgram_(std::move(endProgram)), trace_(std::getenv("QUEUESAVER_TRACE") != nullptr) {
  wake_.setSingleShot(true);
  wake_.setTimerType(Qt::PreciseTimer);
}

void QtHost::ShowCursor(bool visible) {
  if (visible) {
    window_.unsetCursor();
  } else {
    window_.setCursor(Qt::BlankCursor);
  }
}

ScreenSize QtHost::ScreenPixels() {
  const QSize size = QGuiApplication::primaryScreen()->geometry().size();
  return ScreenSize{size.width(), size.height()};
}

void QtHost::EndProgram() {
  if (endProgram_) endProgram_();
}

std::uint64_t QtHost::ClockSeed() {
  const auto wall = std::chrono::system_clock::now().time_since_epoch();
  const auto steady = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(wall).count()) ^
         (static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(steady).count()) << 17);
}

std::int64_t QtHost::NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void QtHost::DispatchEvents(std::int64_t deadlineNs) {
  // The show refreshes the window only once; whatever it drew since the last wait
  // goes to the screen here.
  window_.Surface().Flush();
  const std::int64_t remaining = deadlineNs - NowNs();
  if (remaining <= 0) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return;
  }
  // Qt's timers count whole milliseconds: round up, so the wake is never early;
  // the schedule is absolute, so the part of a millisecond overshot is not lost.
  constexpr std::int64_t kMs = 1'000'000;
  const std::int64_t ms = std::min<std::int64_t>((remaining + kMs - 1) / kMs, std::numeric_limits<int>::max());
  wake_.start(static_cast<int>(ms));
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  wake_.stop();
}

void QtHost::EpisodeTimed(std::int64_t scheduledNs, std::int64_t wallNs) {
  if (!trace_) return;
  std::fprintf(stderr, "episode scheduled_ns=%lld wall_ns=%lld\n", static_cast<long long>(scheduledNs),
               static_cast<long long>(wallNs));
}

}  // namespace qs
