/*
 * Reads switch and value pairs into a ProbeArgs, stopping at the first bad one. A switch must be
 * named in the caller's allowed list and also have a branch here. Rules that link switches are
 * checked after the loop, so their order on the command line does not matter.
 */
#include "ProbeArgs.h"

#include <set>
#include <sstream>

namespace qs::e2e {
namespace {

// Plain decimal digits, no sign, no blanks, at most `limit`.
bool Number(const char* text, std::uint64_t limit, std::uint64_t& value) {
  if (text == nullptr || *text == '\0') return false;
  std::uint64_t n = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    const auto digit = static_cast<std::uint64_t>(*p - '0');
    // Tests before multiplying, so n cannot overflow. With limit 64, "65" fails at the 5, since 6
    // > (64 - 5) / 10 = 5, while "64" passes. The limit must be at least 9, or limit - digit would
    // wrap.
    if (n > (limit - digit) / 10) return false;
    n = n * 10 + digit;
  }
  value = n;
  return true;
}

}  // namespace

bool ParseProbeArgs(int argc, const char* const* argv, const std::string& allowed, ProbeArgs& args) {
  std::set<std::string> known, seen;
  std::istringstream words(allowed);
  for (std::string word; words >> word;) known.insert(word);

  // Clears earlier contents; after a failure args may be partly filled.
  args = ProbeArgs{};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--", 0) != 0) return false;
    const std::string name = arg.substr(2);
    if (known.count(name) == 0 || !seen.insert(name).second || i + 1 >= argc) return false;
    // The next word is taken as the value even if it begins with dashes.
    const char* value = argv[++i];
    std::uint64_t n = 0;
    if (name == "seed") {
      if (!Number(value, UINT64_MAX, n)) return false;
      args.seed = n;
    } else if (name == "episodes") {
      if (!Number(value, UINT64_MAX, n) || n == 0) return false;
      args.episodes = n;
    } else if (name == "hold-after") {
      if (!Number(value, 1'000'000, n) || n == 0) return false;
      args.holdAfter = static_cast<int>(n);
    } else if (name == "frame") {
      if (*value == '\0') return false;
      args.frame = value;
    } else if (name == "repaint") {
      if (*value == '\0') return false;
      args.repaint = value;
    } else if (name == "speed") {
      if (!Number(value, 64, n) || n == 0) return false;
      args.speed = static_cast<int>(n);
    } else {
      return false;
    }
  }
  // Zero and empty values were refused above, so here they mean that the switch was not given.
  return (args.holdAfter > 0) == !args.frame.empty() && (args.repaint.empty() || args.holdAfter > 0);
}

}  // namespace qs::e2e
