// The hand-over from queuesaver to its settings program, and what the two
// share for it: the command line as the dispatch reads it, where the settings
// program lies, and the descriptor that carries the single-instance claim from
// one to the other.
//
// queuesaver itself links no Qt, so a saver start maps none of it: for the
// settings dialog and the password message it execs queuesaver-settings in the
// same process, with the same arguments and with the claim open on
// kHandedClaimFd, so the claim is held without a gap until the dialog ends.
#pragma once

#include <string>
#include <vector>

namespace qs {

// The descriptor the claim is handed over on.
inline constexpr int kHandedClaimFd = 3;

// The arguments joined by single blanks, so the switches read as the Windows
// screen-saver host passes them (/s, /c:123, /p 4711, /a).
std::string CommandLineOf(const std::vector<std::string>& args);

// The settings program of this installation: queuesaver-settings beside the
// running program (the build tree), else at `fromBin`, a path relative to the
// running program's folder (the installed layout). Links are resolved first, so
// a module link elsewhere leads to the same place. Empty when neither is there.
std::string SettingsProgram(const std::string& fromBin);

}  // namespace qs
