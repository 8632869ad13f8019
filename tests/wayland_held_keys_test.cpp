// Which keys down at a keyboard's enter end the Wayland saver: a key already
// down when the saver started (the Return that started it from a terminal) does
// not, at its first enter nor at a later one, until it has come up; on a
// keyboard that came while the saver ran (a virtual keyboard that comes with its
// key, a keyboard plugged in) every key down at its enter went down while the
// saver ran, and does; so does, at a later enter, a key that went down while the
// focus was elsewhere. The codes are evdev's (KEY_A 30, KEY_ENTER 28).
#include <gtest/gtest.h>

#include <vector>

#include "platform/wayland/Seat.h"

namespace qs {
namespace {

constexpr std::uint32_t kA = 30;
constexpr std::uint32_t kReturn = 28;

bool Enter(HeldKeys& held, std::vector<std::uint32_t> keys) { return held.Enter(keys.data(), keys.size()); }

TEST(HeldKeys, OnlyKeysThatWentDownWhileTheSaverRanCount) {
  HeldKeys atStart;
  atStart.Bound(false);
  EXPECT_FALSE(Enter(atStart, {kReturn}));  // still down from the terminal
  EXPECT_FALSE(Enter(atStart, {kReturn}));  // the focus moves between the saver's surfaces
  EXPECT_TRUE(Enter(atStart, {kReturn, kA}));
  atStart.Up(kReturn);
  EXPECT_TRUE(Enter(atStart, {kReturn}));  // down again while the focus was elsewhere
  EXPECT_FALSE(Enter(atStart, {}));

  HeldKeys came;
  came.Bound(true);
  EXPECT_TRUE(Enter(came, {kA}));
  HeldKeys cameEmpty;
  cameEmpty.Bound(true);
  EXPECT_FALSE(Enter(cameEmpty, {}));

  // A keyboard bound again starts afresh.
  atStart.Bound(false);
  EXPECT_FALSE(Enter(atStart, {kA}));
}

}  // namespace
}  // namespace qs
