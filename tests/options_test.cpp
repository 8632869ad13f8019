// The Linux program's command line: which lines are Windows switches and which
// its own options, what the options name, what is refused, and -geometry's
// syntax and the place it gives a window.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/x11/OwnWindow.h"
#include "platform/x11/Target.h"

namespace qs {
namespace {

using Kind = SaverTarget::Kind;

std::string Joined(const std::vector<std::string>& args) {
  std::string joined;
  for (const std::string& a : args) joined += "[" + a + "]";
  return joined;
}

TEST(ProgramOptions, NameTheTargetOrTheText) {
  struct Case {
    std::vector<std::string> args;
    bool own;
    Kind kind;
    std::optional<std::uint32_t> window;  // the daemon's window; none for -root's
    InfoRequest info;
  };
  const std::optional<std::uint32_t> none;
  const std::vector<Case> cases = {
      // Windows switches: Dispatch reads them, and a saver they start is full screen.
      {{}, false, Kind::FullScreen, none, InfoRequest::None},
      {{"/s"}, false, Kind::FullScreen, none, InfoRequest::None},
      {{"/x"}, false, Kind::FullScreen, none, InfoRequest::None},
      {{"/"}, false, Kind::FullScreen, none, InfoRequest::None},
      {{"/c:123"}, false, Kind::FullScreen, none, InfoRequest::None},
      {{"/p", "4711"}, false, Kind::FullScreen, none, InfoRequest::None},
      // What follows a Windows switch is not read, options included.
      {{"/s", "-window-id", "0xffffffff"}, false, Kind::FullScreen, none, InfoRequest::None},
      {{"/s", "--help"}, false, Kind::FullScreen, none, InfoRequest::None},
      {{"/c", "-bogus"}, false, Kind::FullScreen, none, InfoRequest::None},
      // The program's own options.
      {{"-root"}, true, Kind::DaemonWindow, none, InfoRequest::None},
      {{"--root"}, true, Kind::DaemonWindow, none, InfoRequest::None},  // as XScreenSaver passes it on
      {{"-window-id", "4194311"}, true, Kind::DaemonWindow, 4194311, InfoRequest::None},
      {{"--window-id", "0x400007"}, true, Kind::DaemonWindow, 0x400007, InfoRequest::None},
      {{"--window-id=0X400007"}, true, Kind::DaemonWindow, 0x400007, InfoRequest::None},
      {{"-window-id=0xffffffff"}, true, Kind::DaemonWindow, 0xffffffffu, InfoRequest::None},
      {{"-window"}, true, Kind::OwnWindow, none, InfoRequest::None},
      {{"--window"}, true, Kind::OwnWindow, none, InfoRequest::None},
      // The last target counts.
      {{"-root", "-window"}, true, Kind::OwnWindow, none, InfoRequest::None},
      {{"-window", "-window-id", "7"}, true, Kind::DaemonWindow, 7, InfoRequest::None},
      {{"-window-id", "7", "-root"}, true, Kind::DaemonWindow, none, InfoRequest::None},
      // Accepted and ignored, one dash or two, as XScreenSaver may pass them.
      {{"-root", "-fps"}, true, Kind::DaemonWindow, none, InfoRequest::None},
      {{"--root", "--fps", "--install", "--visual", "TrueColor", "--delay", "20000"},
       true,
       Kind::DaemonWindow,
       none,
       InfoRequest::None},
      {{"-visual=default", "-delay=0", "-window-id", "9"}, true, Kind::DaemonWindow, 9, InfoRequest::None},
      {{"-fps"}, true, Kind::FullScreen, none, InfoRequest::None},
      // --help and --version: the first decides, and what follows is not read.
      {{"--help"}, true, Kind::FullScreen, none, InfoRequest::Help},
      {{"-h"}, true, Kind::FullScreen, none, InfoRequest::Help},
      {{"-help"}, true, Kind::FullScreen, none, InfoRequest::Help},
      {{"--version"}, true, Kind::FullScreen, none, InfoRequest::Version},
      {{"-root", "-h"}, true, Kind::DaemonWindow, none, InfoRequest::Help},
      {{"-window-id", "0x1", "--help"}, true, Kind::DaemonWindow, 1, InfoRequest::Help},
      {{"--help", "--version"}, true, Kind::FullScreen, none, InfoRequest::Help},
      {{"--version", "--help"}, true, Kind::FullScreen, none, InfoRequest::Version},
      {{"--version", "-bogus", "extra"}, true, Kind::FullScreen, none, InfoRequest::Version},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    ProgramOptions options;
    std::string error;
    ASSERT_TRUE(ParseProgramOptions(c.args, options, error)) << error;
    EXPECT_EQ(options.own, c.own);
    EXPECT_EQ(options.target.kind, c.kind);
    EXPECT_EQ(options.target.window, c.window);
    EXPECT_EQ(options.info, c.info);
    EXPECT_FALSE(options.target.geometry);
  }
}

TEST(ProgramOptions, RefusesWhatTheyDoNotTake) {
  struct Case {
    std::vector<std::string> args;
    std::string says;  // a part of the one-line error
    bool misuse;       // the form is wrong, not only a value
  };
  const std::vector<Case> cases = {
      {{"-bogus"}, "unknown option '-bogus'", true},
      {{"--bogus"}, "unknown option '--bogus'", true},
      {{"--bogus=1"}, "unknown option '--bogus'", true},
      {{"-"}, "unknown option '-'", true},
      {{"--"}, "unknown option '--'", true},
      {{"-windows"}, "unknown option", true},
      {{"-r"}, "unknown option", true},  // no abbreviations
      {{"-root", "-bogus", "--help"}, "unknown option '-bogus'", true},
      {{"-window="}, "-window takes no value", true},
      {{"-root=1"}, "-root takes no value", true},
      {{"--fps=1"}, "-fps takes no value", true},
      {{"-root", "extra"}, "unexpected argument 'extra'", true},
      {{"-window", "/s"}, "unexpected argument '/s'", true},
      {{"-window-id"}, "-window-id needs a value", true},
      {{"-window-id="}, "not a window id: ''", false},
      {{"-window-id", "abc"}, "not a window id: 'abc'", false},
      {{"-window-id", "0x"}, "not a window id", false},
      {{"-window-id", "0"}, "not a window id", false},
      {{"-window-id", "-5"}, "not a window id", false},
      {{"-window-id", "12x"}, "not a window id", false},
      {{"-window-id", "0x100000000"}, "not a window id", false},  // beyond 32 bits
      {{"-window-id", " 12"}, "not a window id", false},
      {{"-delay"}, "-delay needs a value", true},
      {{"-delay", "fast"}, "not a delay in microseconds: 'fast'", false},
      {{"-delay", "-1"}, "not a delay", false},
      {{"-visual"}, "-visual needs a value", true},
      {{"-visual="}, "-visual needs a value", true},
      {{"-window", "-geometry"}, "-geometry needs a value", true},
      {{"-window", "-geometry", "big"}, "not a geometry (WxH+X+Y): 'big'", false},
      {{"-geometry", "400x300"}, "-geometry is for -window only", true},
      {{"-root", "-geometry", "400x300"}, "-geometry is for -window only", true},
      {{"-window", "-geometry", "400x300", "-window-id", "5"}, "-geometry is for -window only", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    ProgramOptions options;
    std::string error;
    EXPECT_FALSE(ParseProgramOptions(c.args, options, error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(options.misuse, c.misuse) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

TEST(ProgramOptions, GeometryGoesWithTheWindow) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"-window", "-geometry", "400x300+10+20"},
           {"-geometry", "400x300+10+20", "--window"},
           {"--window", "--geometry=400x300+10+20"},
       }) {
    SCOPED_TRACE(Joined(args));
    ProgramOptions options;
    std::string error;
    ASSERT_TRUE(ParseProgramOptions(args, options, error)) << error;
    EXPECT_EQ(options.target.kind, Kind::OwnWindow);
    ASSERT_TRUE(options.target.geometry);
    EXPECT_EQ(options.target.geometry->width, 400);
    EXPECT_EQ(options.target.geometry->height, 300);
    EXPECT_EQ(options.target.geometry->x, 10);
    EXPECT_EQ(options.target.geometry->y, 20);
  }
}

TEST(Geometry, ReadsXsSyntax) {
  struct Case {
    std::string text;
    std::optional<int> width, height, x, y;
    bool fromRight, fromBottom;
  };
  const std::optional<int> none;
  const std::vector<Case> cases = {
      {"400x300", 400, 300, none, none, false, false},
      {"400X300", 400, 300, none, none, false, false},
      {"=400x300", 400, 300, none, none, false, false},
      {"400x300+10+20", 400, 300, 10, 20, false, false},
      {"400x300-10+20", 400, 300, -10, 20, true, false},
      {"400x300+10-20", 400, 300, 10, -20, false, true},
      {"400x300-0-0", 400, 300, 0, 0, true, true},
      {"400x300+-10+20", 400, 300, -10, 20, false, false},  // left of the screen's edge
      {"+10+20", none, none, 10, 20, false, false},
      {"-10-20", none, none, -10, -20, true, true},
      {"400", 400, none, none, none, false, false},
      {"x300", none, 300, none, none, false, false},
      {"400x300+10", 400, 300, 10, none, false, false},
      {"32767x32767+32767-32767", 32767, 32767, 32767, -32767, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<WindowGeometry> g = ParseGeometry(c.text);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->width, c.width);
    EXPECT_EQ(g->height, c.height);
    EXPECT_EQ(g->x, c.x);
    EXPECT_EQ(g->y, c.y);
    EXPECT_EQ(g->xFromRight, c.fromRight);
    EXPECT_EQ(g->yFromBottom, c.fromBottom);
  }
  for (const std::string bad : {"", "=", "x", "400x", "400x300+", "400x300+10+", "400x300+x+20", "0x300", "400x0",
                                "400x300+10+20+30", "400x300 ", " 400x300", "-400x300", "400y300", "32768x300",
                                "400x300+32768+0", "99999999999999999999x1", "400x300+-+10+20"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseGeometry(bad));
  }
}

TEST(Geometry, PlacesTheWindowAsXDoes) {
  struct Case {
    std::optional<std::string> geometry;  // none: the program's size, the window manager's place
    int x, y, width, height;
    bool userPosition, userSize;
    std::uint32_t gravity;
  };
  // The program's own size 800 x 400 on a 1280 x 720 screen.
  const std::vector<Case> cases = {
      {std::nullopt, 0, 0, 800, 400, false, false, XCB_GRAVITY_NORTH_WEST},
      {"400x300", 0, 0, 400, 300, false, true, XCB_GRAVITY_NORTH_WEST},
      {"400x300+10+20", 10, 20, 400, 300, true, true, XCB_GRAVITY_NORTH_WEST},
      {"400x300-10+20", 1280 - 10 - 400, 20, 400, 300, true, true, XCB_GRAVITY_NORTH_EAST},
      {"400x300+10-20", 10, 720 - 20 - 300, 400, 300, true, true, XCB_GRAVITY_SOUTH_WEST},
      {"400x300-0-0", 880, 420, 400, 300, true, true, XCB_GRAVITY_SOUTH_EAST},
      {"+30+40", 30, 40, 800, 400, true, false, XCB_GRAVITY_NORTH_WEST},
      {"x100", 0, 0, 800, 100, false, true, XCB_GRAVITY_NORTH_WEST},
      // A size beyond the screen is cut to it; a place off the screen is kept.
      {"5000x5000+0+0", 0, 0, 1280, 720, true, true, XCB_GRAVITY_NORTH_WEST},
      {"400x300+-50+2000", -50, 2000, 400, 300, true, true, XCB_GRAVITY_NORTH_WEST},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.geometry.value_or("(none)"));
    std::optional<WindowGeometry> g;
    if (c.geometry) {
      g = ParseGeometry(*c.geometry);
      ASSERT_TRUE(g);
    }
    const WindowPlace place = PlaceWindow(g, 800, 400, 1280, 720);
    EXPECT_EQ(place.x, c.x);
    EXPECT_EQ(place.y, c.y);
    EXPECT_EQ(place.width, c.width);
    EXPECT_EQ(place.height, c.height);
    EXPECT_EQ(place.userPosition, c.userPosition);
    EXPECT_EQ(place.userSize, c.userSize);
    EXPECT_EQ(place.gravity, c.gravity);
  }
}

}  // namespace
}  // namespace qs
