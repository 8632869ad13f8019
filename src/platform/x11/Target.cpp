// The Linux program's command line.
#include "platform/x11/Target.h"

#include <charconv>

namespace qs {

namespace {

// X's coordinates and sizes are 16 bits.
constexpr int kGeometryLimit = 32767;

// Digits at the front of `text`, taken off it; none when there are none or
// they exceed the limit.
std::optional<int> TakeDigits(std::string_view& text) {
  std::size_t n = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
  if (n == 0) return std::nullopt;
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + n, value);
  if (ec != std::errc() || value > kGeometryLimit) return std::nullopt;
  text.remove_prefix(n);
  return value;
}

// An offset after its '+' or '-': digits, with a sign of their own if any.
std::optional<int> TakeOffset(std::string_view& text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const std::optional<int> value = TakeDigits(text);
  if (!value) return std::nullopt;
  return negative ? -*value : *value;
}

// Reads "{+-}N" into offset and its edge when `text` starts with a sign.
bool TakeEdgeOffset(std::string_view& text, std::optional<int>& offset, bool& fromFar) {
  if (text.empty() || (text.front() != '+' && text.front() != '-')) return true;
  fromFar = text.front() == '-';
  text.remove_prefix(1);
  const std::optional<int> value = TakeOffset(text);
  if (!value) return false;
  offset = fromFar ? -*value : *value;
  return true;
}

enum class Option { Root, Window, WindowId, Geometry, Help, Version, Ignored, IgnoredValue, Delay };

struct OptionName {
  std::string_view name;
  Option option;
};

constexpr OptionName kOptions[] = {
    {"root", Option::Root},           {"window", Option::Window}, {"window-id", Option::WindowId},
    {"geometry", Option::Geometry},   {"h", Option::Help},        {"help", Option::Help},
    {"version", Option::Version},     {"fps", Option::Ignored},   {"install", Option::Ignored},
    {"visual", Option::IgnoredValue}, {"delay", Option::Delay},
};

bool TakesValue(Option o) {
  return o == Option::WindowId || o == Option::Geometry || o == Option::IgnoredValue || o == Option::Delay;
}

bool WholeNumber(std::string_view text) {
  if (text.empty()) return false;
  unsigned long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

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

std::optional<WindowGeometry> ParseGeometry(std::string_view text) {
  WindowGeometry g;
  if (!text.empty() && text.front() == '=') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  if (text.front() != '+' && text.front() != '-' && text.front() != 'x' && text.front() != 'X') {
    g.width = TakeDigits(text);
    if (!g.width) return std::nullopt;
  }
  if (!text.empty() && (text.front() == 'x' || text.front() == 'X')) {
    text.remove_prefix(1);
    g.height = TakeDigits(text);
    if (!g.height) return std::nullopt;
  }
  if ((g.width && *g.width == 0) || (g.height && *g.height == 0)) return std::nullopt;
  if (!TakeEdgeOffset(text, g.x, g.xFromRight)) return std::nullopt;
  if (g.x && !TakeEdgeOffset(text, g.y, g.yFromBottom)) return std::nullopt;
  if (!text.empty()) return std::nullopt;
  return g;
}

bool ParseProgramOptions(const std::vector<std::string>& args, ProgramOptions& options, std::string& error) {
  options = ProgramOptions{};
  if (args.empty() || !args.front().starts_with('-')) return true;  // a Windows switch
  options.own = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!a.starts_with('-')) {
      error = "unexpected argument '" + a + "'";
      options.misuse = true;
      return false;
    }
    // One dash or two; a value after '=' or in the next argument.
    std::string_view name = std::string_view(a).substr(a.starts_with("--") ? 2 : 1);
    std::optional<std::string_view> value;
    if (const std::size_t equals = name.find('='); equals != std::string_view::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    const OptionName* found = nullptr;
    for (const OptionName& o : kOptions)
      if (o.name == name) found = &o;
    if (found == nullptr || name.empty()) {
      error = "unknown option '" + std::string(value ? std::string_view(a).substr(0, a.find('=')) : a) + "'";
      options.misuse = true;
      return false;
    }
    const std::string shown = "-" + std::string(name);
    if (!TakesValue(found->option) && value) {
      error = shown + " takes no value";
      options.misuse = true;
      return false;
    }
    if (TakesValue(found->option) && !value) {
      if (i + 1 == args.size()) {
        error = shown + " needs a value";
        options.misuse = true;
        return false;
      }
      value = args[++i];
    }
    switch (found->option) {
      case Option::Help:
        options.info = InfoRequest::Help;
        return true;
      case Option::Version:
        options.info = InfoRequest::Version;
        return true;
      case Option::Root:
        options.target.kind = SaverTarget::Kind::DaemonWindow;
        options.target.window.reset();
        break;
      case Option::Window:
        options.target.kind = SaverTarget::Kind::OwnWindow;
        options.target.window.reset();
        break;
      case Option::WindowId: {
        const std::optional<std::uint32_t> id = ParseWindowId(*value);
        if (!id) {
          error = "not a window id: '" + std::string(*value) + "'";
          return false;
        }
        options.target.kind = SaverTarget::Kind::DaemonWindow;
        options.target.window = *id;
        break;
      }
      case Option::Geometry:
        options.target.geometry = ParseGeometry(*value);
        if (!options.target.geometry) {
          error = "not a geometry (WxH+X+Y): '" + std::string(*value) + "'";
          return false;
        }
        break;
      case Option::Delay:
        if (!WholeNumber(*value)) {
          error = "not a delay in microseconds: '" + std::string(*value) + "'";
          return false;
        }
        break;
      case Option::Ignored:
        break;
      case Option::IgnoredValue:
        if (value->empty()) {
          error = shown + " needs a value";
          options.misuse = true;
          return false;
        }
        break;
    }
  }
  if (options.target.geometry && options.target.kind != SaverTarget::Kind::OwnWindow) {
    error = "-geometry is for -window only";
    options.misuse = true;
    return false;
  }
  return true;
}

}  // namespace qs
