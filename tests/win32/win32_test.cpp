// Unit tests of the Windows backend, run under Wine: the command line's argument
// part and its way to the dispatch, the UTF-8 / UTF-16 conversions, and the GDI
// surface's mapping of logical to device pixels at a high DPI.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "GdiSurface.h"
#include "Text.h"
#include "resource.h"
#include "startup/Dispatch.h"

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

// A surface at 144 DPI: logical pixel x covers device pixels [floor(1.5 x), floor(1.5 (x + 1))).
class GdiSurfaceAt144 : public ::testing::Test {
 protected:
  GdiSurface surface{nullptr, 1920, 1200, 144};
  static constexpr Rgb kWarm = RGB(255, 210, 150);
};

TEST_F(GdiSurfaceAt144, HasTheLogicalSizeOfTheScreen) {
  EXPECT_EQ(surface.LogicalWidth(), 1280);
  EXPECT_EQ(surface.LogicalHeight(), 800);
  EXPECT_FLOAT_EQ(surface.ToLogical(3), 2.0f);
  EXPECT_FLOAT_EQ(surface.ToLogical(1919), 1279.3334f);
}

TEST_F(GdiSurfaceAt144, BoxesAndLinesCoverWholeDevicePixelsAndMarkThemDirty) {
  surface.FillBox(1, 1, 2, 2, kWarm);  // device 1..3 in x and y
  EXPECT_EQ(surface.DevicePixel(0, 0), kBlack);
  EXPECT_EQ(surface.DevicePixel(1, 1), kWarm);
  EXPECT_EQ(surface.DevicePixel(3, 3), kWarm);
  EXPECT_EQ(surface.DevicePixel(4, 3), kBlack);
  EXPECT_EQ(surface.DevicePixel(3, 4), kBlack);
  RECT dirty = surface.Dirty();
  EXPECT_EQ((std::vector<LONG>{dirty.left, dirty.top, dirty.right, dirty.bottom}), (std::vector<LONG>{1, 1, 4, 4}));

  // Logical row 10 is one device row (15), row 11 two (16, 17); both end points drawn.
  surface.DrawLine(30, 10, 700, 10, kCyan);
  surface.DrawLine(30, 11, 700, 11, kWarm);
  EXPECT_EQ(surface.DevicePixel(44, 15), kBlack);
  EXPECT_EQ(surface.DevicePixel(45, 15), kCyan);
  EXPECT_EQ(surface.DevicePixel(1050, 15), kCyan);  // logical 700 is device 1050 alone
  EXPECT_EQ(surface.DevicePixel(1051, 15), kBlack);
  EXPECT_EQ(surface.DevicePixel(45, 16), kWarm);
  EXPECT_EQ(surface.DevicePixel(45, 17), kWarm);
  EXPECT_EQ(surface.DevicePixel(45, 18), kBlack);
  dirty = surface.Dirty();
  EXPECT_EQ((std::vector<LONG>{dirty.left, dirty.top, dirty.right, dirty.bottom}), (std::vector<LONG>{1, 1, 1051, 18}));
}

TEST_F(GdiSurfaceAt144, DiagonalLinesStepThroughLogicalPixels) {
  surface.DrawLine(0, 0, 2, 2, kWarm);  // logical (0,0), (1,1), (2,2)
  EXPECT_EQ(surface.DevicePixel(0, 0), kWarm);
  EXPECT_EQ(surface.DevicePixel(2, 2), kWarm);
  EXPECT_EQ(surface.DevicePixel(3, 3), kWarm);
  EXPECT_EQ(surface.DevicePixel(2, 0), kBlack);
  EXPECT_EQ(surface.DevicePixel(0, 2), kBlack);
}

TEST_F(GdiSurfaceAt144, DrawingOffTheEdgesIsClipped) {
  surface.FillBox(-100, -100, 0, 0, kWarm);
  surface.FillBox(1279, 799, 5000, 5000, kWarm);
  surface.DrawLine(-50000, 5, 50000, 5, kCyan);
  EXPECT_EQ(surface.DevicePixel(0, 0), kWarm);
  EXPECT_EQ(surface.DevicePixel(1, 1), kBlack);
  EXPECT_EQ(surface.DevicePixel(1919, 1199), kWarm);
  EXPECT_EQ(surface.DevicePixel(1918, 1198), kWarm);  // logical 1279 starts at device 1918
  EXPECT_EQ(surface.DevicePixel(1917, 1198), kBlack);
  EXPECT_EQ(surface.DevicePixel(0, 7), kCyan);
  EXPECT_EQ(surface.DevicePixel(1919, 7), kCyan);
  const RECT dirty = surface.Dirty();
  EXPECT_EQ((std::vector<LONG>{dirty.left, dirty.top, dirty.right, dirty.bottom}),
            (std::vector<LONG>{0, 0, 1920, 1200}));
}

TEST_F(GdiSurfaceAt144, TextIsDrawnAtTheDevicePositionAtItsSizeInTheForeColour) {
  surface.SetForeColour(kWarm);
  surface.SetFontSize(25);
  surface.DrawLine(100, 100, 100, 100);  // places the text; draws nothing
  EXPECT_EQ(surface.Dirty().right, 0);
  surface.PrintItems({std::string_view("W")});
  const RECT dirty = surface.Dirty();
  EXPECT_LE(dirty.top, 150);
  EXPECT_GE(dirty.bottom - dirty.top, 50);  // 25 points at 144 DPI
  int lit = 0, warm = 0;
  RECT ink{1920, 1200, -1, -1};
  for (int y = 0; y < 1200; ++y) {
    for (int x = 0; x < 1920; ++x) {
      const Rgb p = surface.DevicePixel(x, y);
      if (p == kBlack) continue;
      ++lit;
      if (p == kWarm) ++warm;
      EXPECT_LE(p.g, kWarm.g);
      EXPECT_TRUE(x >= dirty.left && x < dirty.right && y >= dirty.top && y < dirty.bottom) << x << "," << y;
      ink = RECT{std::min<LONG>(ink.left, x), std::min<LONG>(ink.top, y), std::max<LONG>(ink.right, x),
                 std::max<LONG>(ink.bottom, y)};
    }
  }
  // A capital W hanging from device (150, 150): its ink begins at that corner (the
  // antialiased edge may reach a pixel above) and is about a cap height (two thirds
  // of 50 device pixels) tall.
  EXPECT_GE(ink.left, 149);
  EXPECT_LT(ink.left, 160);
  EXPECT_GE(ink.top, 149);
  EXPECT_LE(ink.top, 154);
  EXPECT_GE(ink.bottom - ink.top, 28);
  EXPECT_LT(ink.bottom - ink.top, 50);
  EXPECT_GT(lit, 100);
  EXPECT_GT(warm, 20);  // the strokes' insides, the edges being antialiased
}

// The logical rows, first and last, that a run of capitals inks when printed at
// (10, 30) at 25 points.
std::pair<int, int> InkedRows(UINT dpi) {
  const int scale = static_cast<int>(dpi);
  GdiSurface surface{nullptr, 400 * scale / 96, 200 * scale / 96, dpi};
  surface.SetFontSize(25);
  surface.DrawLine(10, 30, 10, 30);
  surface.PrintItems({std::string_view("AHMXZ")});
  int highest = -1, lowest = -1;
  for (int y = 0; y < 200 * scale / 96; ++y) {
    for (int x = 0; x < 400 * scale / 96; ++x) {
      if (surface.DevicePixel(x, y) == kBlack) continue;
      if (highest < 0) highest = y;
      lowest = y;
    }
  }
  // The logical row r whose device rows [floor(r s), floor((r + 1) s)) hold a device row.
  const auto logical = [scale](int device) { return ((device + 1) * 96 + scale - 1) / scale - 1; };
  return {logical(highest), logical(lowest)};
}

TEST(GdiSurfaceText, CapitalsStayInsideTheirRowsEraseBoxAtEveryDpi) {
  // A walking letter hangs from the queue row's top (y 30) and is erased with the
  // box (x, 30)-(x + 30, 60): at no DPI may its capitals reach outside those rows,
  // and they fill most of them.
  for (UINT dpi = 96; dpi <= 288; dpi += 4) {
    SCOPED_TRACE(dpi);
    const auto [first, last] = InkedRows(dpi);
    EXPECT_GE(first, 30);
    EXPECT_LE(first, 33);
    EXPECT_LE(last, 60);
    EXPECT_GE(last, 50);
  }
}

TEST_F(GdiSurfaceAt144, ClearingBlackensEverythingAndMarksAllDirty) {
  surface.FillBox(10, 10, 20, 20, kWarm);
  surface.ClearSurface();
  EXPECT_EQ(surface.DevicePixel(20, 20), kBlack);
  const RECT dirty = surface.Dirty();
  EXPECT_EQ((std::vector<LONG>{dirty.left, dirty.top, dirty.right, dirty.bottom}),
            (std::vector<LONG>{0, 0, 1920, 1200}));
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
