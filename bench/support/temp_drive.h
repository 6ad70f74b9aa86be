// Drive C: of a benchmark on a fresh temporary folder: C:\Prog, C:\Tmp and
// C:\Data made, the master databank "C:\FileLoc" with the given text, and the
// host's Env on it. Everything goes when it goes.
#ifndef BENCH_SUPPORT_TEMP_DRIVE_H_
#define BENCH_SUPPORT_TEMP_DRIVE_H_

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/host_env.h"

namespace kav {

class TempDrive {
 public:
  explicit TempDrive(const std::string& master) {
    std::string base =
        (std::filesystem::temp_directory_path() / "kav-bench-XXXXXX").string();
    if (::mkdtemp(base.data()) == nullptr) throw std::runtime_error("mkdtemp");
    root_ = base;
    for (const char* dir : {"Prog", "Tmp", "Data"}) {
      std::filesystem::create_directories(root_ + "/" + dir);
    }
    std::ofstream(root_ + "/FileLoc", std::ios::binary) << master;
    DriveMap drives;
    drives.SetRoot('C', root_);
    env_ = NewHostEnv(drives, root_ + "/Prog", "bench");
  }
  ~TempDrive() {
    env_.reset();
    std::filesystem::remove_all(root_);
  }
  TempDrive(const TempDrive&) = delete;
  TempDrive& operator=(const TempDrive&) = delete;

  // The host path of a file on the drive, "Data/x" for C:\Data\x.
  std::string HostPath(const std::string& relative) const {
    return root_ + "/" + relative;
  }
  Env& env() { return *env_; }

 private:
  std::string root_;
  std::unique_ptr<Env> env_;
};

}  // namespace kav

#endif  // BENCH_SUPPORT_TEMP_DRIVE_H_
