// The text form of numbers on screen, the same for every surface.
//
// 16-bit and 32-bit integers read plainly. Single and double precision both show
// at most 6 significant digits, trailing zeros trimmed and an exponent only where
// the number needs one (C's %G): a changing figure reads at a glance, and the
// longest one the show prints ("1.23457E-05") stays inside its field of the
// parameter and status lines. Nothing pads a number.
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
