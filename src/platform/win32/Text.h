// Text at the Windows boundary: the argument part of the command line, and the
// conversions between the core's UTF-8 and the system's UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace qs::win32 {

// What follows the program's path in a Windows command line: the path ends at
// its closing quote when it starts with one, else at the first blank or tab; the
// blanks and tabs before the path and after it are skipped.
std::wstring_view ArgumentsOf(std::wstring_view commandLine);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf8Of(std::wstring_view text);
// UTF-8 to UTF-16; an invalid byte sequence becomes U+FFFD.
std::wstring Utf16Of(std::string_view text);

}  // namespace qs::win32
