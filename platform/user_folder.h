// The user's own folder for the files a program keeps for itself, on each
// host; see data_dir.h for when it is used. Implemented in posix/ and
// windows/.
#ifndef PLATFORM_USER_FOLDER_H_
#define PLATFORM_USER_FOLDER_H_

#include <optional>
#include <string>

#include "platform/windows_path.h"

namespace kav {

// The last part of the user folder's path. One name for every program of the
// system: the tools installed beside the program share its logs, as they
// share its program folder when that can be written.
inline constexpr char kUserFolderName[] = "vetrix";

// The host path of the user folder, from the environment (`getenv`). This
// host: $XDG_STATE_HOME/vetrix (an absolute XDG_STATE_HOME only, as the XDG
// base directories ask), else $HOME/.local/state/vetrix. Windows:
// %LOCALAPPDATA%\vetrix, else %APPDATA%\vetrix, else the user's known
// folder for local application data. Nothing when none of them is there.
std::optional<std::string> UserDataHostDir(const DriveMap::Lookup& getenv);

// Makes the host folder `host_dir` and the folders above it that are missing
// (on this host open to the user alone). True when the folder is there.
bool MakeHostFolders(const std::string& host_dir);

}  // namespace kav

#endif  // PLATFORM_USER_FOLDER_H_
