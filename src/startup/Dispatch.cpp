/*
 * Turns a command line into one action by upper-casing its first two characters and comparing them
 * with fixed strings; nothing after them is looked at.
 */
#include "startup/Dispatch.h"

namespace qs {

std::string HeadOf(std::string_view commandLine) {
  std::string head(commandLine.substr(0, 2));
  for (char& c : head)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return head;
}

Action Dispatch(std::string_view commandLine) {
  const std::string head = HeadOf(commandLine);
  if (head == "/A") return Action::PasswordMessage;
  if (head == "/C") return Action::SettingsDialog;
  if (head == "/P") return Action::EndAtOnce;
  // True only for a zero-length line: a lone "/" or a leading space gives a non-empty head, which
  // falls to the saver.
  if (head.empty()) return Action::SettingsDialog;
  return Action::Saver;
}

const char* NameOf(Action action) {
  switch (action) {
    case Action::PasswordMessage:
      return "PasswordMessage";
    case Action::SettingsDialog:
      return "SettingsDialog";
    case Action::EndAtOnce:
      return "EndAtOnce";
    case Action::Saver:
      return "Saver";
  }
  return "?";
}

}  // namespace qs
