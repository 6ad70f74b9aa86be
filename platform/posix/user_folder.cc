#include "platform/user_folder.h"

#include <sys/stat.h>

#include <cerrno>

namespace kav {

std::optional<std::string> UserDataHostDir(const DriveMap::Lookup& getenv) {
  const std::string name = std::string("/") + kUserFolderName;
  // A relative XDG_STATE_HOME is to be ignored, as the XDG base directories say.
  if (auto state = getenv("XDG_STATE_HOME"); state && state->starts_with('/')) {
    return *state + name;
  }
  if (auto home = getenv("HOME"); home && !home->empty()) {
    return *home + "/.local/state" + name;
  }
  return std::nullopt;
}

bool MakeHostFolders(const std::string& host_dir) {
  if (host_dir.empty()) return false;
  // Each folder that is missing is made for the user alone, as the XDG base
  // directories ask of the folders they name.
  for (size_t cut = host_dir.find('/', 1);; cut = host_dir.find('/', cut + 1)) {
    const std::string folder = host_dir.substr(0, cut);
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 && ::mkdir(folder.c_str(), 0700) != 0 &&
        errno != EEXIST) {
      return false;
    }
    if (cut == std::string::npos) break;
  }
  struct stat st;
  return ::stat(host_dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace kav
