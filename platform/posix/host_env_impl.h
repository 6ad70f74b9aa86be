// The class of the host's Env. Private to platform/: everyone else makes one
// through host_env.h and sees only Env.
#ifndef PLATFORM_POSIX_HOST_ENV_IMPL_H_
#define PLATFORM_POSIX_HOST_ENV_IMPL_H_

#include <sys/stat.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/file_numbers.h"
#include "platform/host_env.h"
#include "platform/internal/host_files.h"
#include "platform/windows_path.h"

namespace kav {

class HostEnv : public Env, private FileOwner {
 public:
  // `program_host_dir` is the host folder of the program file.
  HostEnv(DriveMap drives, std::string program_host_dir, std::string program_name);
  ~HostEnv() override;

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
                                                Permissions permissions) override;
  Permissions FilePermissions(const std::string& path) override;
  std::unique_ptr<ByteFile> ClaimFile(const std::string& path) override;
  std::unique_ptr<ByteFile> MoveHeld(const std::string& from,
                                     const std::string& to) override;
  std::unique_ptr<TextWriter> OpenForOutput(const std::string& path) override;
  std::unique_ptr<ByteFile> OpenForBinary(const std::string& path,
                                          ByteAccess access) override;
  int OpenFileCount() const override { return numbers_.count(); }
  std::string HostPath(const std::string& windows_path) const override;
  std::string WindowsPath(const std::string& host_path) const override;

  DateTime Now() override;
  float SecondsSinceMidnight() override;
  void Sleep(double seconds) override;
  std::optional<std::string> GetEnvironment(const std::string& name) override;
  std::string ProgramDir() override;
  std::string ProgramName() override { return program_name_; }
  void SeedRandom(double seed) override;
  double Random() override;
  void StartProgram(const std::string& command_line, int show) override;

  void SetMessageBoxHandler(MessageBoxHandler handler) override {
    message_box_ = std::move(handler);
  }
  void SetYieldHandler(YieldHandler handler) override { yield_ = std::move(handler); }
  void MessageBox(const std::string& title, const std::string& text) override {
    if (message_box_) message_box_(title, text);
  }
  void Yield() override {
    if (yield_) yield_();
  }

 private:
  // FileOwner.
  void ReleaseFileNumber(int number) override;
  void NoteWrite(const std::string& host_path) override;
  FileOwner& owner() { return *this; }
  // HostPath of a path to a file; kInvalidArgument for a name holding a
  // character that Windows refuses (* ? " < > |).
  std::string FileHostPath(const std::string& path) const;
  // `host` with each part that is missing as written replaced by the entry
  // of its folder that differs only in letter case, as Windows finds names.
  std::string ResolveCase(const std::string& host) const;
  // stat(2) of `host`, or of the name it has in another case (then `host`
  // becomes that name). False with errno set when neither is there.
  bool StatFile(std::string& host, struct stat& st) const;
  // Opens `path` with open(2) flags (a file made gets `mode`, less the
  // umask), refusing anything but a plain file; returns fd and host path.
  std::pair<int, std::string> OpenHost(const std::string& path, int flags,
                                       mode_t mode = 0666);

  DriveMap drives_;
  std::string program_host_dir_;
  std::string program_dir_;  // its Windows name, worked out on first use
  std::string program_name_;
  FileNumbers numbers_;
  std::map<std::string, int64_t> write_counts_;  // by host path, as DriveMap gives it
  std::mt19937_64 random_{5489u};
  MessageBoxHandler message_box_;
  YieldHandler yield_;
};

}  // namespace kav

#endif  // PLATFORM_POSIX_HOST_ENV_IMPL_H_
