/*
 * Cuts the program's path off a command line and converts text between UTF-16 and UTF-8, asking
 * the system for the length first and then filling a string of that size.
 */
#include "Text.h"

#include "Win.h"

namespace qs::win32 {

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

std::wstring_view SkipBlanks(std::wstring_view s) {
  std::size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  return s.substr(i);
}

}  // namespace

std::wstring_view ArgumentsOf(std::wstring_view commandLine) {
  std::wstring_view rest = SkipBlanks(commandLine);
  std::size_t end = 0;
  if (!rest.empty() && rest[0] == L'"') {
    const std::size_t close = rest.find(L'"', 1);
    // For "C:\a b.scr" /s the closing quote is at 11, so end is 12 and /s is left. An unclosed
    // quote takes everything.
    end = close == std::wstring_view::npos ? rest.size() : close + 1;
  } else {
    while (end < rest.size() && !IsBlank(rest[end])) ++end;
  }
  return SkipBlanks(rest.substr(end));
}

std::string Utf8Of(std::wstring_view text) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  // The explicit length leaves out a terminator; a length of 0 is an error to the system, hence
  // the early return.
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), bytes, nullptr, nullptr);
  return out;
}

std::wstring Utf16Of(std::string_view text) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), length, out.data(), units);
  return out;
}

}  // namespace qs::win32
