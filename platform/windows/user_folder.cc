#include "platform/user_folder.h"

#include <filesystem>
#include <system_error>

#include "platform/windows/win32.h"
// After win32.h: it brings <windows.h> in as this platform wants it.
#include <shlobj.h>

namespace kav {

namespace {

// The user's known folder for local application data, where the environment
// does not name it.
std::optional<std::string> KnownLocalAppData() {
  PWSTR path = nullptr;
  std::optional<std::string> folder;
  if (::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path) == S_OK) {
    folder = win32::TryNarrow(path);  // none when the code page cannot hold it
  }
  ::CoTaskMemFree(path);
  return folder;
}

}  // namespace

std::optional<std::string> UserDataHostDir(const DriveMap::Lookup& getenv) {
  const std::string name = std::string("\\") + kUserFolderName;
  for (const char* variable : {"LOCALAPPDATA", "APPDATA"}) {
    if (auto folder = getenv(variable); folder && !folder->empty()) return *folder + name;
  }
  if (auto folder = KnownLocalAppData(); folder && !folder->empty()) return *folder + name;
  return std::nullopt;
}

bool MakeHostFolders(const std::string& host_dir) {
  if (host_dir.empty()) return false;
  const std::filesystem::path folder(win32::Widen(host_dir));
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return std::filesystem::is_directory(folder, ec);
}

}  // namespace kav
