// The display's scale and the system's message font at a given DPI. The calls
// that newer Windows offers for per-monitor DPI are looked up at run time, so the
// program still starts on a system without them and falls back to the system DPI.
#pragma once

#include "Win.h"

namespace qs::win32 {

inline constexpr UINT kBaseDpi = 96;
// The DPIs taken from the system: Windows reports 96 (100 %) to 480 (500 %),
// and these bounds leave room around that. A figure outside them is no DPI.
inline constexpr UINT kMinDpi = 48;
inline constexpr UINT kMaxDpi = 960;
constexpr bool UsableDpi(UINT dpi) { return dpi >= kMinDpi && dpi <= kMaxDpi; }

// The DPI of a monitor (its effective DPI where the system reports one), always
// a usable one: the system DPI, else the base, where the monitor's is not.
UINT MonitorDpi(HMONITOR monitor);
// The DPI a window is drawn at, as usable as a monitor's.
UINT WindowDpi(HWND window);
// The system's message font (the default UI typeface and size) for this DPI.
LOGFONTW MessageFont(UINT dpi);
// A length in 96-DPI pixels at this DPI, rounded as the system scales.
int Scaled(int pixels, UINT dpi);

}  // namespace qs::win32
