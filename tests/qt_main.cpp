// The Qt suites run inside one QApplication on the offscreen platform, so they
// need no display. A test that has not returned after kTestSeconds (a dialog
// whose loop never ends, say) fails the run at once with its name, rather than
// leaving the whole suite to the test command's timeout.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr unsigned kTestSeconds = 10;

// What the alarm's handler writes: it may only call async-signal-safe functions.
char g_hungLine[512];
std::size_t g_hungLength = 0;

void OnHung(int) {
  (void)!::write(STDERR_FILENO, g_hungLine, g_hungLength);
  ::_exit(1);
}

class Watchdog final : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo& test) override {
    const int length = std::snprintf(g_hungLine, sizeof g_hungLine, "FAIL: %s.%s has not returned after %u s\n",
                                     test.test_suite_name(), test.name(), kTestSeconds);
    g_hungLength = length > 0 ? std::min(static_cast<std::size_t>(length), sizeof g_hungLine - 1) : 0;
    ::alarm(kTestSeconds);
  }
  void OnTestEnd(const ::testing::TestInfo&) override { ::alarm(0); }
};

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  struct sigaction action {};
  action.sa_handler = OnHung;
  ::sigaction(SIGALRM, &action, nullptr);
  ::testing::UnitTest::GetInstance()->listeners().Append(new Watchdog);
  return RUN_ALL_TESTS();
}
