// The saver's target from its arguments.
#include "platform/x11/Target.h"

#include <charconv>

namespace qs {

std::optional<std::uint32_t> ParseWindowId(std::string_view text) {
  int base = 10;
  // "0x1a" becomes "1a" in base 16, giving 26. A bare "0x" is too short for this branch and fails
  // below, where decimal parsing stops at the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  std::uint32_t id = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id, base);
  // Out-of-range values such as 4294967296 set ec, and trailing characters as in "12x" leave end
  // short of the text's end.
  if (ec != std::errc() || end != text.data() + text.size() || id == 0) return std::nullopt;
  return id;
}

bool ParseSaverTarget(const std::vector<std::string>& args, SaverTarget& target, std::string& error) {
  // Without a target argument the result is the default, FullScreen, whatever the caller passed
  // in.
  target = SaverTarget{};
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-root" || a == "--root") {
      target = SaverTarget{SaverTarget::Kind::Root, 0};
      continue;
    }
    if (a == "-window" || a == "--window") {
      target = SaverTarget{SaverTarget::Kind::Plain, 0};
      continue;
    }
    std::string_view value;
    if (a == "-window-id" || a == "--window-id") {
      if (i + 1 == args.size()) {
        error = a + " needs a window id";
        return false;
      }
      // Stepping i consumes the id, so it is not read again as an option.
      value = args[++i];
    } else if (a.starts_with("--window-id=") || a.starts_with("-window-id=")) {
      value = std::string_view(a).substr(a.find('=') + 1);
    } else {
      continue;
    }
    const std::optional<std::uint32_t> id = ParseWindowId(value);
    // A bad id ends parsing even if a good target follows, and target then keeps what earlier
    // arguments set.
    if (!id) {
      error = "not a window id: '" + std::string(value) + "'";
      return false;
    }
    target = SaverTarget{SaverTarget::Kind::Window, *id};
  }
  return true;
}

}  // namespace qs
