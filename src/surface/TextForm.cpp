/*
 * Builds the text of a print run: AppendItem copies strings unchanged and sends numbers to the
 * TextOf overload for their type.
 */
#include "surface/TextForm.h"

#include <charconv>
#include <type_traits>

namespace qs {

namespace {

constexpr int kSignificantDigits = 6;

// %G by hand: std::to_chars is free of the C locale, which a toolkit may have changed.
template <typename Float>
std::string General(Float v, int precision) {
  // With 6 digits the longest result is like "-1.23457e-308", 13 characters, so the conversion
  // fits and its error code is not checked.
  char buffer[48];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, precision);
  std::string text(buffer, result.ptr);
  for (char& c : text) {
    if (c == 'e') c = 'E';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');  // inf, nan
  }
  return text;
}

}  // namespace

std::string TextOf(std::int16_t v) { return std::to_string(v); }
std::string TextOf(std::int32_t v) { return std::to_string(v); }
std::string TextOf(float v) { return General(v, kSignificantDigits); }
std::string TextOf(double v) { return General(v, kSignificantDigits); }

void AppendItem(std::string& out, const PrintItem& item) {
  std::visit(
      [&out](auto v) {
        // The visitor takes v by value, so decltype(v) is the plain type; a reference would never
        // match string_view.
        if constexpr (std::is_same_v<decltype(v), std::string_view>) {
          out.append(v);
        } else {
          out += TextOf(v);
        }
      },
      item);
}

}  // namespace qs
