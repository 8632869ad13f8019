// Form2 on Win32: the settings dialog, built from the control table at the
// monitor's DPI in the system's message font. OK, Cancel and the close box end
// the program.
#pragma once

#include "Win.h"

namespace qs::win32 {

// Shows the dialog and runs its messages until it is closed; the exit status.
int RunSettingsDialog(HINSTANCE instance);

}  // namespace qs::win32
