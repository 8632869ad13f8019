// The display's scale and the system's message font at a given DPI. The calls
// that newer Windows offers for per-monitor DPI are looked up at run time, so the
// program still starts on a system without them and falls back to the system DPI.
#pragma once

#include "Win.h"

namespace qs::win32 {

inline constexpr UINT kBaseDpi = 96;

// The DPI of a monitor (its effective DPI where the system reports one).
UINT MonitorDpi(HMONITOR monitor);
// The DPI a window is drawn at.
UINT WindowDpi(HWND window);
// The system's message font (the default UI typeface and size) for this DPI.
LOGFONTW MessageFont(UINT dpi);
// A length in 96-DPI pixels at this DPI, rounded as the system scales.
int Scaled(int pixels, UINT dpi);

}  // namespace qs::win32
