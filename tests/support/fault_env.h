// An Env that counts the file operations passing through it and makes chosen
// calls fail, as a disk or a file system can: at once, or after part of a
// write has landed, or at close. It wraps any Env and the files it opens.
#ifndef TESTS_SUPPORT_FAULT_ENV_H_
#define TESTS_SUPPORT_FAULT_ENV_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/env_wrapper.h"
#include "platform/error.h"

namespace kav::testing {

class FaultEnv : public EnvWrapper {
 public:
  explicit FaultEnv(Env& target) : EnvWrapper(&target) {}

  // Makes call number `nth` (from 1, counted from now) of `op` fail with
  // `kind`; with `persistent`, every later call fails too. One fault per op.
  void FailAt(FileOp op, int nth, ErrorKind kind, bool persistent = false);
  // As FailAt(kWrite, ...), but the failing write first lets the first
  // `landing` bytes of its text through (all but -`landing` when negative).
  void FailWriteAt(int nth, int64_t landing, ErrorKind kind, bool persistent = false);
  // As FailAt (or FailWriteAt with `landing`), and the program dies there:
  // from then on every counted call of every op fails, so that its error
  // paths can change nothing on disk, as after a kill.
  void KillAt(FileOp op, int nth, std::optional<int64_t> landing = std::nullopt);
  bool dead() const { return dead_; }
  void ClearFaults() { faults_.clear(); }
  // Calls of `op` since the last ResetCounts() (or construction).
  int CallCount(FileOp op) const;
  // Counts from zero again; clears the faults and revives a dead program.
  void ResetCounts();

  // Counts the call of `op` on `path` and throws when it is to fail. For a
  // failing write, `landing` receives how many bytes of a `size`-byte text
  // land first.
  void Check(FileOp op, const std::string& path, size_t size = 0,
             size_t* landing = nullptr);

  int64_t FileSize(const std::string& path) override;
  DateTime FileModified(const std::string& path) override;
  std::string FileStamp(const std::string& path) override;
  void DeleteFile(const std::string& path) override;
  void RenameFile(const std::string& from, const std::string& to) override;
  std::unique_ptr<LineReader> OpenForInput(const std::string& path) override;
  std::unique_ptr<TextWriter> OpenForAppend(const std::string& path) override;
  std::unique_ptr<TextWriter> OpenForAppendWith(const std::string& path,
                                                Permissions permissions) override;
  Permissions FilePermissions(const std::string& path) override;
  std::unique_ptr<ByteFile> ClaimFile(const std::string& path) override;
  // Counted as an open and then a rename; either may fail.
  std::unique_ptr<ByteFile> MoveHeld(const std::string& from,
                                     const std::string& to) override;
  std::unique_ptr<TextWriter> OpenForOutput(const std::string& path) override;
  std::unique_ptr<ByteFile> OpenForBinary(const std::string& path,
                                          ByteAccess access) override;

 private:
  struct Fault {
    int at;
    ErrorKind kind;
    bool persistent;
    std::optional<int64_t> landing;  // writes only
    bool kills = false;
  };

  std::map<FileOp, int> counts_;
  std::map<FileOp, Fault> faults_;
  bool dead_ = false;
};

}  // namespace kav::testing

#endif  // TESTS_SUPPORT_FAULT_ENV_H_
