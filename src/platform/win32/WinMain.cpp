// QueueSaver.scr: the Windows program's entry. It refuses to run beside another
// instance, reads the switch the screen-saver host passes on the command line,
// and shows the settings dialog, the password message or the saver, or ends at
// once for the preview.
#include <string>

#include "SaverWindow.h"
#include "SettingsDialog.h"
#include "Text.h"
#include "Win.h"
#include "startup/Dispatch.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*commandLine*/, int /*show*/) {
  using namespace qs;
  using namespace qs::win32;

  // One instance per session. The handle stays open for the life of the process;
  // the system closes it when the process ends, crashed or not, so a dead
  // instance never blocks the next one.
  HANDLE instanceMutex = CreateMutexW(nullptr, FALSE, L"Local\\QueueSaver.SingleInstance");
  if (instanceMutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) return 0;

  const std::string arguments = Utf8Of(ArgumentsOf(GetCommandLineW()));
  switch (Dispatch(arguments)) {
    case Action::PasswordMessage:
      MessageBoxW(nullptr, Utf16Of(kPasswordMessage).c_str(), Utf16Of(kAppTitle).c_str(), MB_OK);
      return 0;
    case Action::SettingsDialog:
      return RunSettingsDialog(instance);
    case Action::EndAtOnce:
      return 0;
    case Action::Saver: {
      SteadyClock clock;
      SaverWindow saver(instance, clock);
      return saver.Run();
    }
  }
  return 0;
}
