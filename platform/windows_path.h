// Windows paths on this host. The system keeps Windows paths ("C:\FileLoc")
// in all its logic and in the files it shares; only the environment turns
// them into host paths, through a map of drive letters to host directories.
#ifndef PLATFORM_WINDOWS_PATH_H_
#define PLATFORM_WINDOWS_PATH_H_

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace kav {

class DriveMap {
 public:
  using Lookup = std::function<std::optional<std::string>(const std::string&)>;

  // An empty map: no drive has a root.
  DriveMap() = default;

  // The map of this host: each drive's root from the environment variable
  // KAV_DRIVE_<LETTER>; by default C: is $XDG_DATA_HOME/kav/drive_c (made on
  // first use) and Z: is the host's "/".
  static DriveMap FromEnvironment(const Lookup& getenv);

  // Sets or clears the host directory that is the root of drive `letter`.
  void SetRoot(char letter, std::optional<std::string> host_dir);
  std::optional<std::string> Root(char letter) const;

  // "X:\a\b" (or "X:/a/b") becomes root(X)/a/b; drive letters ignore case.
  // A rooted path without a drive ("\tmp") lies on Z:, the host's root; a
  // path without a drive and root is relative to the current directory.
  // Throws kPathNotFound for a drive that has no root.
  std::string ToHost(const std::string& windows_path) const;

  // The Windows name of a host path: under the drive whose root holds it
  // (the deepest such root), else under Z: when Z: is the host's root.
  // Throws kPathNotFound when no drive holds it.
  std::string ToWindows(const std::string& host_path) const;

 private:
  std::array<std::optional<std::string>, 26> roots_;
};

// The parts of a Windows path split at "\" or "/".
bool IsPathSeparator(char c);

// The last part of a Windows path, the file's name: what follows its last
// "\" or "/", or its drive ("C:name") when it has neither.
std::string LastPart(const std::string& path);

// Throws kInvalidArgument when `path` holds, after its drive, a character
// that Windows refuses in every name (* ? " < > |). Every host refuses them,
// so that no host makes a file that Windows could not name.
void RefuseBadName(const std::string& path);

}  // namespace kav

#endif  // PLATFORM_WINDOWS_PATH_H_
