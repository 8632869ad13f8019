// Module1's Main, as a pure function: the command line's head decides what runs.
#pragma once

#include <string>
#include <string_view>

namespace qs {

inline constexpr std::string_view kAppTitle = "Queue Saver";
inline constexpr std::string_view kPasswordMessage = "パスワードには対応していませんm(_ _)m";

enum class Action {
  PasswordMessage,  // "/A": the message that passwords are not supported
  SettingsDialog,   // "/C" or an empty command line: Form2
  EndAtOnce,        // "/P": no preview is drawn
  Saver,            // anything else: Form1
};

// The head: the first two characters of the command line (fewer if it is shorter),
// ASCII letters in upper case. Bytes beyond ASCII are kept as they are; they can
// never make a head that means anything but the saver.
std::string HeadOf(std::string_view commandLine);

// The action for a command line, tested in the order /A, /C, /P, empty, anything else.
Action Dispatch(std::string_view commandLine);

const char* NameOf(Action action);

}  // namespace qs
