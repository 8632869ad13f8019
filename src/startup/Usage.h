// What the Linux program answers to --help and --version, and to a command line
// it does not take: their texts. They are printed before anything else happens,
// so they need no display and map nothing. (The Windows program reads its
// switches by Dispatch alone and knows none of them.)
#pragma once

#include <string>
#include <string_view>

namespace qs {

// The program's version, "major.minor.patch", set by the build from the project's.
std::string_view ProgramVersion();

enum class InfoRequest {
  None,     // run as the switches say
  Help,     // --help or -h: print UsageText()
  Version,  // --version: print VersionText()
};

// The usage's first lines: every form of the command line.
std::string UsageSynopsis();

// The short usage: the switches, the module options and where to read more.
std::string UsageText();

// "queuesaver " and the version, one line.
std::string VersionText();

}  // namespace qs
