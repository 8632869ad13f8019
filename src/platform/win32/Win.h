// <windows.h> for this backend. GDI's RGB macro is dropped so that the core's
// qs::RGB keeps its name; GDI colours are made with ColourRef.
#pragma once

#include <windows.h>
#undef RGB

#include "surface/FrameBuffer.h"

namespace qs::win32 {

constexpr COLORREF ColourRef(Rgb c) {
  return static_cast<COLORREF>(c.r) | static_cast<COLORREF>(c.g) << 8 | static_cast<COLORREF>(c.b) << 16;
}

}  // namespace qs::win32
