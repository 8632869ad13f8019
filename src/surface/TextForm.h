// The text form of numbers on screen, the same for every surface.
//
// 16-bit and 32-bit integers read plainly; single precision shows at most 7
// significant digits and double precision at most 15, trailing zeros trimmed and an
// exponent only where the number needs one (C's %G); nothing pads a number.
#pragma once

#include <cstdint>
#include <string>

#include "surface/Surface.h"  // PrintItem

namespace qs {

std::string TextOf(std::int16_t v);
std::string TextOf(std::int32_t v);
std::string TextOf(float v);
std::string TextOf(double v);

// Appends the text form of one print item.
void AppendItem(std::string& out, const PrintItem& item);

}  // namespace qs
