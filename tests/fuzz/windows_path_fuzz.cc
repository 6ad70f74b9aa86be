// Any Windows path on the drive map and through the host's Env: no crash, a
// path on a drive never leaves that drive's root, and a name that Windows
// refuses (* ? " < > |) stays refused in every file call.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/error.h"
#include "platform/host_env.h"
#include "platform/windows_path.h"

namespace {

// Drive C: on a temporary folder, no other drive.
struct Drive {
  Drive() {
    std::string base =
        (std::filesystem::temp_directory_path() / "kav-fuzz-XXXXXX").string();
    if (::mkdtemp(base.data()) == nullptr) abort();
    root = base;
    kav::DriveMap drives;
    drives.SetRoot('C', root);
    env = kav::NewHostEnv(drives, root, "fuzz");
  }
  ~Drive() { std::filesystem::remove_all(root); }
  std::string root;
  std::unique_ptr<kav::Env> env;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path(reinterpret_cast<const char*>(data), size);
  kav::DriveMap drives;
  drives.SetRoot('C', "/root/drive_c");
  drives.SetRoot('Z', "/");
  try {
    const std::string host = drives.ToHost(path);
    const bool on_c =
        path.size() >= 2 && path[1] == ':' && (path[0] == 'c' || path[0] == 'C');
    if (on_c && host != "/root/drive_c" && host.rfind("/root/drive_c/", 0) != 0) {
      __builtin_trap();
    }
    // No part of a rooted result climbs: ".." stays only in relative paths.
    const bool climbs =
        host.find("/../") != std::string::npos ||
        (host.size() >= 3 && host.compare(host.size() - 3, 3, "/..") == 0);
    if (host[0] == '/' && climbs) __builtin_trap();
  } catch (const kav::Error& e) {
    if (e.kind() != kav::ErrorKind::kPathNotFound) __builtin_trap();
  }

  // Through the Env: a refused character fails every call before the file
  // system is asked. (Only looks: nothing is written.)
  static Drive drive;
  const size_t from = path.size() >= 2 && path[1] == ':' ? 2 : 0;
  const bool refused = path.find_first_of("*?\"<>|", from) != std::string::npos;
  try {
    drive.env->FileSize(path);
    if (refused) __builtin_trap();
  } catch (const kav::Error& e) {
    if (refused && e.kind() != kav::ErrorKind::kInvalidArgument) __builtin_trap();
  }
  return 0;
}
