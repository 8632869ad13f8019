#include "startup/Dispatch.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "startup/Form2Table.h"

namespace qs {
namespace {

struct DispatchCase {
  std::string line;
  Action action;
};

// Empty on purpose: it only ties the parameter type to the test.
class DispatchTest : public ::testing::TestWithParam<DispatchCase> {};

// A case's name in the test list: the command line in quotes, its bytes beyond
// printable ASCII as \xHH.
void PrintTo(const DispatchCase& c, std::ostream* os) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  *os << '"';
  for (const char ch : c.line) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
      *os << ch;
    } else {
      *os << "\\x" << kHex[byte >> 4] << kHex[byte & 0xF];
    }
  }
  *os << '"';
}

TEST_P(DispatchTest, HeadOfTheCommandLineChoosesTheAction) {
  // Comparing names instead of enum values makes a failure print readable actions, and the message
  // adds the line that caused it.
  EXPECT_EQ(NameOf(Dispatch(GetParam().line)), std::string(NameOf(GetParam().action))) << "line: " << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DispatchTest,
    ::testing::Values(DispatchCase{"/a", Action::PasswordMessage}, DispatchCase{"/A", Action::PasswordMessage},
                      DispatchCase{"/A:1", Action::PasswordMessage}, DispatchCase{"/a 4711", Action::PasswordMessage},
                      DispatchCase{"/c", Action::SettingsDialog}, DispatchCase{"/C", Action::SettingsDialog},
                      DispatchCase{"/c:123", Action::SettingsDialog}, DispatchCase{"/c 4711", Action::SettingsDialog},
                      DispatchCase{"", Action::SettingsDialog}, DispatchCase{"/p", Action::EndAtOnce},
                      DispatchCase{"/P", Action::EndAtOnce}, DispatchCase{"/p 4711", Action::EndAtOnce},
                      DispatchCase{"/s", Action::Saver}, DispatchCase{"/S", Action::Saver},
                      DispatchCase{"/s anything behind", Action::Saver}, DispatchCase{"/", Action::Saver},
                      DispatchCase{"/X", Action::Saver}, DispatchCase{"/x", Action::Saver},
                      DispatchCase{"/x:1", Action::Saver}, DispatchCase{" /c", Action::Saver},
                      DispatchCase{"c", Action::Saver}, DispatchCase{"//c", Action::Saver},
                      // Only the first two characters count.
                      DispatchCase{"/cat", Action::SettingsDialog}, DispatchCase{"/ppp", Action::EndAtOnce},
                      // Bytes beyond ASCII, valid or not, never mean anything but the saver.
                      DispatchCase{"\xE3\x83\x91\xE3\x82\xB9", Action::Saver},
                      DispatchCase{"\xFF\xFE/a", Action::Saver}, DispatchCase{"/\xC3", Action::Saver},
                      DispatchCase{std::string(1, '\0') + "/a", Action::Saver},
                      DispatchCase{"/a" + std::string(100000, 'x'), Action::PasswordMessage},
                      DispatchCase{std::string(100000, '\xC3'), Action::Saver}));

TEST(DispatchHead, IsTheFirstTwoCharactersInUpperCase) {
  EXPECT_EQ(HeadOf("/c:123"), "/C");
  EXPECT_EQ(HeadOf("/"), "/");
  EXPECT_EQ(HeadOf(""), "");
  // These two bytes are one accented letter in UTF-8; they must come back unchanged, as
  // upper-casing applies to ASCII here.
  EXPECT_EQ(HeadOf("\xC3\xA9"), "\xC3\xA9");
}

TEST(Form2Table, EveryControlLiesInsideTheClientArea) {
  const Form2Spec& form = Form2Table();
  // ASSERT stops the test on a wrong count, while the EXPECTs below go on and name each control
  // that sticks out.
  ASSERT_EQ(form.Controls.size(), 5u);
  for (const ControlSpec& c : form.Controls) {
    EXPECT_GE(c.Left, 0) << c.Name;
    EXPECT_GE(c.Top, 0) << c.Name;
    // Equality is allowed: a control may end exactly at the client area's edge.
    EXPECT_LE(c.Left + c.Width, form.ClientWidth) << c.Name;
    EXPECT_LE(c.Top + c.Height, form.ClientHeight) << c.Name;
  }
}

}  // namespace
}  // namespace qs
