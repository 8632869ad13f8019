// The desktop's scale from the X resource database.
#include "platform/x11/DesktopScale.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "platform/x11/Requests.h"
#include "surface/FrameBuffer.h"

namespace qs {

namespace {

// The most of the database read: far more than any desktop writes.
constexpr std::uint32_t kMostWords = 1 << 20;
// The largest Xft.dpi taken as a number (the scene holds its own scale far
// below it); beyond it the entry is unusable.
constexpr double kMostDpi = 1e6;

}  // namespace

std::optional<int> XftDpiOf(std::string_view resources) {
  constexpr std::string_view kName = "Xft.dpi:";
  std::optional<int> found;
  while (!resources.empty()) {
    const std::size_t end = resources.find('\n');
    std::string_view line = resources.substr(0, end);
    resources = end == std::string_view::npos ? std::string_view{} : resources.substr(end + 1);
    if (!line.starts_with(kName)) continue;
    line.remove_prefix(kName.size());
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
    if (line.starts_with('+')) line.remove_prefix(1);
    // The number in the C form whatever the locale, all of the value; the last
    // entry of the name decides, as in the database, so a later unusable one
    // leaves none.
    double value = 0;
    const auto [stop, error] = std::from_chars(line.data(), line.data() + line.size(), value);
    const bool usable =
        !line.empty() && error == std::errc{} && stop == line.data() + line.size() && value >= 0.5 && value <= kMostDpi;
    found = usable ? std::optional<int>(static_cast<int>(std::lround(value))) : std::nullopt;
  }
  return found;
}

void DesktopScale::Watch(std::uint32_t rootMask) {
  // Setting the event mask replaces this client's earlier one on the root window, so the caller's
  // bits are passed in and kept. Selecting before reading means a change in between still brings
  // an event.
  const std::uint32_t mask = rootMask | XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
  dpi_ = Read();
}

bool DesktopScale::IsChange(const xcb_generic_event_t& event) const {
  // The top bit only marks an event sent by another client, so it is masked off.
  if ((event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
  const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(event);
  return property.window == root_ && property.atom == resourceManager_;
}

bool DesktopScale::Reread() {
  const int dpi = Read();
  // The property holds other resources too, so it can change while the DPI stays the same.
  if (dpi == dpi_) return false;
  dpi_ = dpi;
  return true;
}

int DesktopScale::Read() const {
  const auto reply = Ask(
      c_, [this] { return xcb_get_property(c_, 0, root_, resourceManager_, XCB_ATOM_STRING, 0, kMostWords); },
      xcb_get_property_reply);
  if (!reply || reply->format != 8) return FrameBuffer::kBaseDpi;
  const auto* text = static_cast<const char*>(xcb_get_property_value(reply.get()));
  const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
  return XftDpiOf(std::string_view(text, length)).value_or(FrameBuffer::kBaseDpi);
}

}  // namespace qs
