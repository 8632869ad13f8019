// What the Linux program answers to --help and --version: which of the two a command
// line asks for, and their texts. Both are printed before anything else happens, so
// they need no display and map nothing. (The Windows program reads its switches by
// Dispatch alone and knows neither.)
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qs {

// The program's version, "major.minor.patch", set by the build from the project's.
std::string_view ProgramVersion();

enum class InfoRequest {
  None,     // run as the switches say
  Help,     // --help or -h: print UsageText()
  Version,  // --version: print VersionText()
};

// The first of --help, -h and --version among the arguments decides, wherever it
// stands; any other argument is left to the dispatch.
InfoRequest InfoRequestOf(const std::vector<std::string>& args);

// The short usage: the switches, the module options and where to read more.
std::string UsageText();

// "queuesaver " and the version, one line.
std::string VersionText();

}  // namespace qs
