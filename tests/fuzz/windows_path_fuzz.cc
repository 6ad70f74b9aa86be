// Any Windows path on the drive map: no crash, a path-not-found error the only
// failure, and a path on a drive never leaves that drive's root.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/error.h"
#include "platform/windows_path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path(reinterpret_cast<const char*>(data), size);
  kav::DriveMap drives;
  drives.SetRoot('C', "/root/drive_c");
  drives.SetRoot('Z', "/");
  try {
    const std::string host = drives.ToHost(path);
    const bool on_c = path.size() >= 2 && path[1] == ':' && (path[0] == 'c' || path[0] == 'C');
    if (on_c && host != "/root/drive_c" && host.rfind("/root/drive_c/", 0) != 0) {
      __builtin_trap();
    }
    // No part of the result climbs: ".." stays only in relative paths.
    const bool climbs = host.find("/../") != std::string::npos ||
                        (host.size() >= 3 && host.compare(host.size() - 3, 3, "/..") == 0);
    if (host[0] == '/' && climbs) {
      __builtin_trap();
    }
  } catch (const kav::Error& e) {
    if (e.kind() != kav::ErrorKind::kPathNotFound) __builtin_trap();
  }
  return 0;
}
