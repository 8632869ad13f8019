// Unit tests of the Windows backend, run under Wine: the command line's argument
// part and its way to the dispatch, the UTF-8 / UTF-16 conversions, GDI's glyphs
// on the core's frame buffer at several scales, and the scene's scale on a small
// monitor and in a small window.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "GdiGlyphs.h"
#include "SaverWindow.h"
#include "Text.h"
#include "resource.h"
#include "startup/Dispatch.h"
#include "surface/FrameBuffer.h"
#include "surface/Surface.h"

namespace qs::win32 {
namespace {

struct CommandLineCase {
  std::wstring line;
  std::wstring arguments;
  Action action;
};

TEST(CommandLine, ArgumentsFollowTheProgramPathAndReachTheDispatch) {
  const std::vector<CommandLineCase> cases = {
      {LR"("C:\Windows\System32\QueueSaver.scr" /s)", L"/s", Action::Saver},
      {LR"("C:\Program Files\Queue Saver\QueueSaver.scr" /c:4711)", L"/c:4711", Action::SettingsDialog},
      {LR"(C:\Windows\QueueSaver.scr /p 4711)", L"/p 4711", Action::EndAtOnce},
      {LR"(C:\Windows\QueueSaver.scr /c 4711)", L"/c 4711", Action::SettingsDialog},
      {LR"(QueueSaver.scr /a 4711)", L"/a 4711", Action::PasswordMessage},
      {L"QueueSaver.scr\t/S", L"/S", Action::Saver},
      {LR"(  "a b.scr"   /P 1)", L"/P 1", Action::EndAtOnce},
      {LR"("QueueSaver.scr"/s)", L"/s", Action::Saver},
      {LR"(QueueSaver.scr)", L"", Action::SettingsDialog},
      {LR"("C:\Windows\QueueSaver.scr"   )", L"", Action::SettingsDialog},
      {LR"("unterminated /c)", L"", Action::SettingsDialog},
      {L"", L"", Action::SettingsDialog},
      {LR"(QueueSaver.scr /c:1  trailing  )", L"/c:1  trailing  ", Action::SettingsDialog},
      {LR"(QueueSaver.scr "/a")", LR"("/a")", Action::Saver},
      {L"QueueSaver.scr \u30D1/a", L"\u30D1/a", Action::Saver},
  };
  for (const CommandLineCase& c : cases) {
    SCOPED_TRACE(Utf8Of(c.line));
    EXPECT_EQ(ArgumentsOf(c.line), c.arguments);
    EXPECT_EQ(Dispatch(Utf8Of(ArgumentsOf(c.line))), c.action);
  }
}

TEST(Text, ConvertsBetweenUtf8AndUtf16) {
  const std::wstring message = Utf16Of(kPasswordMessage);
  EXPECT_EQ(message,
            L"\u30D1\u30B9\u30EF\u30FC\u30C9\u306B\u306F\u5BFE\u5FDC\u3057\u3066\u3044\u307E\u305B\u3093m(_ _)m");
  EXPECT_EQ(Utf8Of(message), kPasswordMessage);
  EXPECT_EQ(Utf8Of(L"\U0001F600"), "\xF0\x9F\x98\x80");  // a surrogate pair
  EXPECT_EQ(Utf8Of(std::wstring(1, wchar_t(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(Utf16Of("\xFF"
                    "a"),
            L"\uFFFD"
            L"a");
  EXPECT_EQ(Utf16Of(""), L"");
}

// The backend's glyphs on the core's frame buffer at a scale, as the saver draws.
struct Canvas {
  Canvas(int logicalWidth, int logicalHeight, int dpi)
      : buffer(logicalWidth * dpi / 96, logicalHeight * dpi / 96, dpi), surface(buffer, glyphs) {}
  // Prints a run at a logical position, in a size.
  void Print(int x, int y, int points, std::string_view text) {
    surface.SetFontSize(points);
    surface.DrawLine(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x), static_cast<float>(y));
    surface.PrintItems({text});
  }
  // The logical pixels that hold ink, as a box of inclusive edges; right < left when none.
  struct Box {
    int left, top, right, bottom;
  };
  [[nodiscard]] Box Ink() const {
    Box box{1 << 20, 1 << 20, -1, -1};
    for (int y = 0; y < buffer.DeviceHeight(); ++y) {
      for (int x = 0; x < buffer.DeviceWidth(); ++x) {
        if (buffer.DeviceAt(x, y) == kBlack) continue;
        box = Box{std::min(box.left, buffer.LogicalOf(x)), std::min(box.top, buffer.LogicalOf(y)),
                  std::max(box.right, buffer.LogicalOf(x)), std::max(box.bottom, buffer.LogicalOf(y))};
      }
    }
    return box;
  }
  FrameBuffer buffer;
  GdiGlyphs glyphs;
  Surface surface;
};

TEST(GdiGlyphs, TextHangsFromItsPositionInTheForeColourAndMarksItsInkDirty) {
  constexpr Rgb kWarm = RGB(255, 210, 150);
  Canvas canvas(1280, 800, 144);
  canvas.buffer.TakeDirty();
  canvas.surface.SetForeColour(kWarm);
  canvas.Print(100, 100, 25, "W");
  const DeviceRect dirty = canvas.buffer.TakeDirty();
  int lit = 0, warm = 0;
  for (int y = 0; y < canvas.buffer.DeviceHeight(); ++y) {
    for (int x = 0; x < canvas.buffer.DeviceWidth(); ++x) {
      const Rgb p = canvas.buffer.DeviceAt(x, y);
      if (p == kBlack) continue;
      ++lit;
      if (p == kWarm) ++warm;
      EXPECT_LE(p.g, kWarm.g);
      EXPECT_TRUE(x >= dirty.Left && x < dirty.Right && y >= dirty.Top && y < dirty.Bottom) << x << "," << y;
    }
  }
  // A capital W hanging from logical (100, 100): its ink starts in the column
  // after the position, on the position's row (the round capitals' overshoot may
  // put it a device pixel higher than W's), and is about a cap height tall.
  const Canvas::Box ink = canvas.Ink();
  EXPECT_EQ(ink.left, 101);
  EXPECT_GE(ink.top, 100);
  EXPECT_LE(ink.top, 101);
  EXPECT_GE(ink.bottom - ink.top, 18);
  EXPECT_LE(ink.bottom - ink.top, 30);
  EXPECT_GT(lit, 100);
  EXPECT_GT(warm, 20);  // the strokes' insides, the edges being antialiased
}

TEST(GdiGlyphs, EveryCapitalKeepsItsInkInsideItsEraseBoxAtEveryScale) {
  // A letter at (x, y) is erased by the box (x, y)-(x + 30, y + 30); while it
  // walks, the box of the step before takes column x away, and beside a server's
  // cell a walk-off's first box takes column x + 30. So every capital's ink lies
  // in columns x + 1 .. x + 29 and rows y .. y + 30, and fills most of them.
  for (int dpi : {96, 120, 144, 168, 192, 240, 288}) {
    for (int x : {40, 41}) {  // even and odd positions round differently at a fractional scale
      for (char letter = 'A'; letter <= 'Z'; ++letter) {
        SCOPED_TRACE(::testing::Message() << "dpi " << dpi << ", x " << x << ", " << letter);
        Canvas canvas(120, 100, dpi);
        canvas.Print(x, 30, 25, std::string_view(&letter, 1));
        const Canvas::Box ink = canvas.Ink();
        EXPECT_GE(ink.left, x + 1);
        EXPECT_LE(ink.right, x + 29);
        EXPECT_GE(ink.top, 30);
        EXPECT_LE(ink.bottom, 60);
        EXPECT_GE(ink.bottom - ink.top, 17);  // still a capital of the cell's size
      }
    }
  }
}

TEST(GdiGlyphs, SmallTextStaysInsideTheBandsThatEraseIt) {
  // The status line is erased by rows 100..117 from x 0, each counter by its
  // 15 rows from x 590: digits, signs and brackets keep to them.
  struct Band {
    int x, y, top, bottom, left;
    std::string_view text;
  };
  const std::vector<Band> bands = {
      {1, 102, 100, 117, 0, "time=0123456789.-+e"},          {161, 102, 100, 117, 160, "E[L]=()[]{}|/,;_"},
      {321, 102, 100, 117, 320, "W=0.000123457 E[W]=1e+06"}, {591, 31, 31, 45, 590, "Count1=0123456789"},
      {591, 46, 46, 60, 590, "Count2=9876543210"},
  };
  for (int dpi : {96, 144, 288}) {
    for (const Band& band : bands) {
      SCOPED_TRACE(::testing::Message() << "dpi " << dpi << ", " << band.text);
      Canvas canvas(800, 200, dpi);
      canvas.Print(band.x, band.y, 10, band.text);
      const Canvas::Box ink = canvas.Ink();
      EXPECT_GE(ink.left, band.left);
      EXPECT_GE(ink.top, band.top);
      EXPECT_LE(ink.bottom, band.bottom);
      EXPECT_GE(ink.bottom - ink.top, 6);
    }
  }
}

// A monitor is drawn at its own DPI whatever its size (one under 700 x 320
// logical pixels cuts the scene off); a window has the scene fit whole, at the
// largest whole DPI at which 731 x 320 logical pixels fit it.
TEST(SceneDpi, IsTheMonitorsOwnAndFitsTheSceneOnlyInAWindow) {
  struct Case {
    int width, height, dpi, monitor, window;
  };
  const std::vector<Case> cases = {
      {1920, 1080, 96, 96, 96},   {1920, 1080, 144, 144, 144}, {3840, 2160, 288, 288, 288},  {731, 320, 96, 96, 96},
      {730, 320, 96, 96, 95},     {640, 480, 96, 96, 84},      {800, 600, 144, 144, 105},    {1280, 200, 96, 96, 60},
      {1280, 600, 192, 192, 168}, {1, 1, 96, 96, 1},           {1920, 1080, 5000, 768, 252},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " at " << c.dpi);
    EXPECT_EQ(scene::AreaDpi(Display{0, 0, c.width, c.height, c.dpi, true, false}), c.monitor);
    EXPECT_EQ(scene::AreaDpi(Display{0, 0, c.width, c.height, c.dpi, true, true}), c.window);
    EXPECT_EQ(scene::SceneDpi(c.width, c.height, c.dpi), c.window);
  }
}

// The built QueueSaver.scr's resources, read as the screen saver settings and the
// loader read them.
class Resources : public ::testing::Test {
 protected:
  void SetUp() override {
    scr = LoadLibraryExW(Utf16Of(QS_SCR_FILE).c_str(), nullptr,
                         LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(scr, nullptr) << QS_SCR_FILE;
  }
  void TearDown() override {
    if (scr != nullptr) FreeLibrary(scr);
  }
  [[nodiscard]] std::string_view Data(const wchar_t* type, const wchar_t* name) const {
    HRSRC found = FindResourceW(scr, name, type);
    if (found == nullptr) return {};
    return {static_cast<const char*>(LockResource(LoadResource(scr, found))), SizeofResource(scr, found)};
  }
  HMODULE scr = nullptr;
};

TEST_F(Resources, NameTheSaverForTheSettingsList) {
  wchar_t name[64] = {};
  ASSERT_GT(LoadStringW(scr, IDS_DESCRIPTION, name, 64), 0);
  EXPECT_STREQ(name, L"Queue Saver");
}

TEST_F(Resources, CarryAnIconAndVersionInformation) {
  EXPECT_FALSE(Data(RT_GROUP_ICON, MAKEINTRESOURCEW(IDI_APP)).empty());
  const std::string_view version = Data(RT_VERSION, MAKEINTRESOURCEW(VS_VERSION_INFO));
  ASSERT_FALSE(version.empty());
  const std::wstring_view text(reinterpret_cast<const wchar_t*>(version.data()), version.size() / sizeof(wchar_t));
  EXPECT_NE(text.find(L"QueueSaver.scr"), std::wstring_view::npos);
  EXPECT_NE(text.find(L"Queue Saver"), std::wstring_view::npos);
}

TEST_F(Resources, EmbedAManifestForPerMonitorDpiAndCommonControls6) {
  const std::string_view manifest = Data(RT_MANIFEST, MAKEINTRESOURCEW(1));
  for (const char* part :
       {"<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2, "
        "PerMonitor</dpiAwareness>",
        ">true/pm</dpiAware>", "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""}) {
    EXPECT_NE(manifest.find(part), std::string_view::npos) << part;
  }
}

}  // namespace
}  // namespace qs::win32
