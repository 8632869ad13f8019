// The keys that end the show in the saver's own window (-window): q and Escape
// wherever the keyboard's mapping puts them in its first group, plain or
// shifted, and nowhere else; and a new mapping followed once the server says
// so. On an Xvfb of the test's own, whose keyboard the test lays out itself.
#include <X11/keysym.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/x11/OwnWindow.h"
#include "platform/x11/Window.h"

namespace qs {
namespace {

// An Xvfb on a display number it picks itself (-displayfd), ended with the test.
class Xvfb {
 public:
  Xvfb() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
      const std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "320x240x24",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    // The server writes its number and then a newline once it takes
    // connections; it dies if the pipe is gone before the newline.
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (pid_ > 0 && text.find('\n') == std::string::npos) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{fds[0], POLLIN, 0};
      char part[16];
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) != 1) break;
      const ssize_t n = ::read(fds[0], part, sizeof part);
      if (n <= 0) break;
      text.append(part, static_cast<std::size_t>(n));
    }
    if (text.find('\n') != std::string::npos && text[0] >= '0' && text[0] <= '9')
      display_ = ":" + std::to_string(std::strtoul(text.c_str(), nullptr, 10));
    ::close(fds[0]);
  }
  ~Xvfb() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  // The display's name, empty when the server did not start.
  [[nodiscard]] const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

using Connection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;

// The first keycode the test lays out; Xvfb's keycodes run from 8 to 255.
constexpr xcb_keycode_t kFirst = 20;
constexpr std::uint8_t kColumns = 4;  // group 1 plain and shifted, group 2 plain and shifted

class OwnWindowKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(server_.Display().empty()) << "Xvfb did not start";
    int screen = 0;
    c_.reset(xcb_connect(server_.Display().c_str(), &screen));
    ASSERT_EQ(xcb_connection_has_error(c_.get()), 0) << "cannot connect to " << server_.Display();
    window_ = std::make_unique<OwnWindow>(c_.get(), ScreenNumbered(c_.get(), screen));
  }

  // Lays out keycodes from kFirst on, one row of kColumns keysyms each (unset
  // columns NoSymbol), and waits until the server has done it.
  void LayOut(const std::vector<std::vector<xcb_keysym_t>>& rows) {
    std::vector<xcb_keysym_t> keysyms;
    for (const auto& row : rows) {
      for (std::uint8_t i = 0; i < kColumns; ++i) keysyms.push_back(i < row.size() ? row[i] : XCB_NO_SYMBOL);
    }
    xcb_change_keyboard_mapping(c_.get(), static_cast<std::uint8_t>(rows.size()), kFirst, kColumns, keysyms.data());
    std::free(xcb_get_input_focus_reply(c_.get(), xcb_get_input_focus(c_.get()), nullptr));
  }

  // A key press of that keycode on the window (or on another).
  [[nodiscard]] bool Ends(xcb_keycode_t key, bool onTheWindow = true) const {
    xcb_key_press_event_t press{};
    press.response_type = XCB_KEY_PRESS;
    press.detail = key;
    press.event = onTheWindow ? window_->Id() : window_->Id() + 1;
    return window_->IsEndKey(press);
  }

  // Hands every mapping notification that comes within 5 s to the window; true
  // when there was one.
  bool FollowMappingNotify() {
    bool any = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!any && std::chrono::steady_clock::now() < deadline) {
      pollfd p{xcb_get_file_descriptor(c_.get()), POLLIN, 0};
      ::poll(&p, 1, 100);
      while (xcb_generic_event_t* event = xcb_poll_for_event(c_.get())) {
        if ((event->response_type & 0x7f) == XCB_MAPPING_NOTIFY) {
          window_->MappingChanged(*reinterpret_cast<const xcb_mapping_notify_event_t*>(event));
          any = true;
        }
        std::free(event);
      }
    }
    return any;
  }

  Xvfb server_;
  Connection c_{nullptr, &xcb_disconnect};
  std::unique_ptr<OwnWindow> window_;
};

TEST_F(OwnWindowKeys, QAndEscapeInTheFirstGroupEndTheShow) {
  struct Case {
    std::vector<xcb_keysym_t> row;
    bool ends;
  };
  const std::vector<Case> cases = {
      {{XK_q, XK_Q}, true},
      {{XK_Escape}, true},
      {{XK_Q}, true},                     // one symbol: its lower case unshifted
      {{XK_a, XK_Q}, true},               // shifted
      {{XK_x, XK_X}, false},              // any other key
      {{XK_x, XK_X, XK_q, XK_Q}, false},  // q in the second group only
      {{XK_KP_Enter, XK_Return}, false},
  };
  std::vector<std::vector<xcb_keysym_t>> rows;
  for (const Case& c : cases) rows.push_back(c.row);
  LayOut(rows);
  window_->Create(200, 100, std::nullopt);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    EXPECT_EQ(Ends(static_cast<xcb_keycode_t>(kFirst + i)), cases[i].ends);
  }
  EXPECT_FALSE(Ends(kFirst, false)) << "a press on another window";
}

TEST_F(OwnWindowKeys, FollowTheKeyboardsNewMapping) {
  LayOut({{XK_q, XK_Q}, {XK_x, XK_X}});
  window_->Create(200, 100, std::nullopt);
  ASSERT_TRUE(Ends(kFirst));
  ASSERT_FALSE(Ends(kFirst + 1));
  // Everything the layout and the window's making brought is read first.
  while (xcb_generic_event_t* event = xcb_poll_for_event(c_.get())) std::free(event);

  LayOut({{XK_w, XK_W}, {XK_Escape}});
  ASSERT_TRUE(FollowMappingNotify()) << "no mapping notification within 5 s";
  EXPECT_FALSE(Ends(kFirst)) << "q's old key";
  EXPECT_TRUE(Ends(kFirst + 1)) << "Escape's new key";
}

}  // namespace
}  // namespace qs
