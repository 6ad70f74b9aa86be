// An Env whose files live in memory, for fuzz targets that run a service
// millions of times: no system call per file step. Windows paths are kept as
// given and compared without regard to case; folders are not modelled (every
// folder exists). The clock stands still, the environment is empty, no
// program starts.
#ifndef TESTS_FUZZ_MEMORY_ENV_H_
#define TESTS_FUZZ_MEMORY_ENV_H_

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/file_numbers.h"

namespace kav::fuzz {

class MemoryEnv : public Env {
 public:
  // The bytes of the file at `path`, made or replaced; nullopt when missing.
  void Put(const std::string& path, std::string bytes);
  std::optional<std::string> Get(const std::string& path) const;

  std::optional<std::string> FindFile(const std::string& pattern) override;
  std::vector<std::string> FindNames(const std::string& pattern) override;
  NameFacts LookAtName(const std::string& path) override;
  int64_t FileSize(const std::string& path) override;
  DateTime FileModified(const std::string& path) override;
  std::string FileStamp(const std::string& path) override;
  void DeleteFile(const std::string& path) override;
  bool FileReadOnly(const std::string& path) override;
  void RenameFile(const std::string& from, const std::string& to) override;
  std::unique_ptr<LineReader> OpenForInput(const std::string& path) override;
  std::unique_ptr<TextWriter> OpenForAppend(const std::string& path) override;
  std::unique_ptr<TextWriter> OpenForAppendWith(const std::string& path,
                                                Permissions) override {
    return OpenForAppend(path);
  }
  Permissions FilePermissions(const std::string& path) override {
    Existing(path);
    return 0;
  }
  std::unique_ptr<ByteFile> ClaimFile(const std::string& path) override {
    return OpenForBinary(path, ByteAccess::kRead);
  }
  std::unique_ptr<ByteFile> MoveHeld(const std::string& from,
                                     const std::string& to) override {
    RenameFile(from, to);
    return OpenForBinary(to, ByteAccess::kRead);
  }
  std::unique_ptr<TextWriter> OpenForOutput(const std::string& path) override;
  std::unique_ptr<ByteFile> OpenForBinary(const std::string& path,
                                          ByteAccess access) override;
  int OpenFileCount() const override { return numbers_.count(); }
  std::string HostPath(const std::string& windows_path) const override {
    return windows_path;
  }
  std::string WindowsPath(const std::string& host_path) const override {
    return host_path;
  }

  DateTime Now() override { return DateTime{2024, 12, 11, 22, 17, 5}; }
  float SecondsSinceMidnight() override { return seconds_; }
  void Sleep(double seconds) override { seconds_ += static_cast<float>(seconds); }
  std::optional<std::string> GetEnvironment(const std::string&) override {
    return std::nullopt;
  }
  std::string ProgramDir() override { return "C:\\Prog"; }
  std::string ProgramName() override { return "fuzz"; }
  void SeedRandom(double) override {}
  double Random() override { return 0.5; }
  void StartProgram(const std::string&, int) override {}
  void SetMessageBoxHandler(MessageBoxHandler) override {}
  void SetYieldHandler(YieldHandler) override {}
  void MessageBox(const std::string&, const std::string&) override {}
  void Yield() override {}

  // The file a path names: its name as stored, its bytes, how often it changed.
  struct File {
    std::string name;
    std::string bytes;
    int changes = 0;
  };
  // The file at `path`: kFileNotFound when missing; or made when missing.
  // Open files hold it as the host's handles do: across a rename or a delete.
  std::shared_ptr<File> Existing(const std::string& path);
  std::shared_ptr<File> Made(const std::string& path);
  FileNumbers& numbers() { return numbers_; }

 private:
  std::map<std::string, std::shared_ptr<File>> files_;  // by upper-case path
  FileNumbers numbers_;
  float seconds_ = 80225.0f;
};

}  // namespace kav::fuzz

#endif  // TESTS_FUZZ_MEMORY_ENV_H_
