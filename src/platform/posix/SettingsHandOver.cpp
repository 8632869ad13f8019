// Where the settings program lies, and the command line both programs dispatch.
#include "platform/posix/SettingsHandOver.h"

#include <unistd.h>

#include <climits>

namespace qs {

std::string CommandLineOf(const std::vector<std::string>& args) {
  std::string line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) line += ' ';
    line += args[i];
  }
  return line;
}

std::string SettingsProgram(const std::string& fromBin) {
  char self[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return {};
  const std::string exe(self, static_cast<std::size_t>(length));
  const std::string folder = exe.substr(0, exe.rfind('/') + 1);
  if (const std::string beside = folder + "queuesaver-settings"; ::access(beside.c_str(), X_OK) == 0) return beside;
  if (const std::string installed = folder + fromBin; !fromBin.empty() && ::access(installed.c_str(), X_OK) == 0)
    return installed;
  return {};
}

}  // namespace qs
