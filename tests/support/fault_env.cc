/*
 * Puts FaultEnv::Check in front of each counted Env call and each file that Env opens. Check
 * numbers the call for its op and throws when a fault set by FailAt, FailWriteAt or KillAt
 * matches. Open calls check kOpen first, then open through the wrapped Env and wrap the file it
 * returns. The wrapper checks reads, sizes, writes, truncations and closes, and passes seeks,
 * positions and end tests straight through. Faults hold absolute call numbers, and ResetCounts
 * drops them, so a fault must be set after any ResetCounts it should survive.
 */
#include "tests/support/fault_env.h"

#include <algorithm>

namespace kav::testing {

namespace {

// Counts and fails the calls of a file that FaultEnv opened. A failing close
// closes the file underneath first: the number is free, the error is thrown.
template <typename File>
class FaultFileBase : public File {
 public:
  FaultFileBase(FaultEnv& env, std::unique_ptr<File> inner)
      : env_(env), inner_(std::move(inner)) {}

  void Close() override {
    if (closed_) return;
    // The flag makes a second Close do nothing, so an error path that closes again neither closes
    // the inner file twice nor counts another kClose.
    closed_ = true;
    inner_->Close();
    env_.Check(FileOp::kClose, inner_->path());
  }
  int number() const override { return inner_->number(); }
  const std::string& path() const override { return inner_->path(); }

 protected:
  // Lets through what a failing write lands, then throws.
  template <typename Write>
  void CheckedWrite(std::string_view bytes, Write write) {
    // Check sets this only when the matching fault has a landing; otherwise it stays 0 and a
    // failing write lets nothing through.
    size_t landing = 0;
    try {
      env_.Check(FileOp::kWrite, inner_->path(), bytes.size(), &landing);
    } catch (const Error&) {
      if (landing > 0) write(bytes.substr(0, landing));
      throw;
    }
    // Reached only when Check did not throw, so the whole text is written.
    write(bytes);
  }

  FaultEnv& env_;
  std::unique_ptr<File> inner_;
  bool closed_ = false;
};

class FaultLineReader : public FaultFileBase<LineReader> {
 public:
  using FaultFileBase::FaultFileBase;
  bool AtEnd() override { return inner_->AtEnd(); }
  std::string ReadLine() override {
    // For line readers only ReadLine is counted; AtEnd and the positions never fail.
    env_.Check(FileOp::kRead, path());
    return inner_->ReadLine();
  }
  int64_t LineStart() const override { return inner_->LineStart(); }
  int64_t Position() const override { return inner_->Position(); }
};

class FaultTextWriter : public FaultFileBase<TextWriter> {
 public:
  using FaultFileBase::FaultFileBase;
  void Write(std::string_view text) override {
    CheckedWrite(text, [this](std::string_view bytes) { inner_->Write(bytes); });
  }
};

class FaultByteFile : public FaultFileBase<ByteFile> {
 public:
  using FaultFileBase::FaultFileBase;
  int64_t Size() override {
    env_.Check(FileOp::kSize, path());
    return inner_->Size();
  }
  int64_t Position() const override { return inner_->Position(); }
  void Seek(int64_t position) override { inner_->Seek(position); }
  size_t Read(char* buffer, size_t count) override {
    env_.Check(FileOp::kRead, path());
    return inner_->Read(buffer, count);
  }
  void Write(std::string_view bytes) override {
    CheckedWrite(bytes, [this](std::string_view part) { inner_->Write(part); });
  }
  void Truncate(int64_t size) override {
    // A truncation counts as a kWrite but passes no landing, so a failing one changes nothing.
    env_.Check(FileOp::kWrite, path());
    inner_->Truncate(size);
  }
  bool OpenElsewhere() override { return inner_->OpenElsewhere(); }
};

}  // namespace

// The call number is absolute: with 4 kRead calls counted and nth 2, the fault fires on the 6th. A
// later fault for the same op replaces this one.
void FaultEnv::FailAt(FileOp op, int nth, ErrorKind kind, bool persistent) {
  faults_[op] = Fault{counts_[op] + nth, kind, persistent, std::nullopt};
}

void FaultEnv::FailWriteAt(int nth, int64_t landing, ErrorKind kind, bool persistent) {
  faults_[FileOp::kWrite] =
      Fault{counts_[FileOp::kWrite] + nth, kind, persistent, landing};
}

void FaultEnv::KillAt(FileOp op, int nth, std::optional<int64_t> landing) {
  // Not persistent, because once it fires dead_ makes every later call fail anyway.
  faults_[op] = Fault{counts_[op] + nth, ErrorKind::kIoError, false, landing, true};
}

int FaultEnv::CallCount(FileOp op) const {
  // find keeps this const lookup from adding a zero entry for an op never called.
  auto it = counts_.find(op);
  return it == counts_.end() ? 0 : it->second;
}

void FaultEnv::ResetCounts() {
  counts_.clear();
  faults_.clear();
  dead_ = false;
}

void FaultEnv::Check(FileOp op, const std::string& path, size_t size, size_t* landing) {
  // The count rises before any throw, so calls that fail are counted too.
  const int call = ++counts_[op];
  if (dead_) throw Error(ErrorKind::kIoError, path + ": the program is dead");
  auto it = faults_.find(op);
  if (it == faults_.end()) return;
  const Fault& fault = it->second;
  // A persistent fault keeps firing on every call after its number; a plain one fires once.
  if (call != fault.at && !(fault.persistent && call > fault.at)) return;
  if (landing != nullptr && fault.landing) {
    const int64_t whole = static_cast<int64_t>(size);
    // A negative landing counts back from the end, and the result is clamped to the text: with 10
    // bytes, -3 gives 7, 15 gives 10 and -15 gives 0.
    const int64_t part = *fault.landing < 0 ? whole + *fault.landing : *fault.landing;
    *landing = static_cast<size_t>(std::clamp<int64_t>(part, 0, whole));
  }
  // Set before the throw, so whatever the program does while handling this error already fails.
  if (fault.kills) dead_ = true;
  throw Error(fault.kind, path + ": injected failure");
}

int64_t FaultEnv::FileSize(const std::string& path) {
  Check(FileOp::kSize, path);
  return EnvWrapper::FileSize(path);
}

// FileModified, FileStamp and FilePermissions all count as kStamp.
DateTime FaultEnv::FileModified(const std::string& path) {
  Check(FileOp::kStamp, path);
  return EnvWrapper::FileModified(path);
}

std::string FaultEnv::FileStamp(const std::string& path) {
  Check(FileOp::kStamp, path);
  return EnvWrapper::FileStamp(path);
}

void FaultEnv::DeleteFile(const std::string& path) {
  Check(FileOp::kDelete, path);
  EnvWrapper::DeleteFile(path);
}

void FaultEnv::RenameFile(const std::string& from, const std::string& to) {
  // Only the source path is counted and named in the error.
  Check(FileOp::kRename, from);
  EnvWrapper::RenameFile(from, to);
}

std::unique_ptr<LineReader> FaultEnv::OpenForInput(const std::string& path) {
  Check(FileOp::kOpen, path);
  return std::make_unique<FaultLineReader>(*this, EnvWrapper::OpenForInput(path));
}

std::unique_ptr<TextWriter> FaultEnv::OpenForAppend(const std::string& path) {
  Check(FileOp::kOpen, path);
  return std::make_unique<FaultTextWriter>(*this, EnvWrapper::OpenForAppend(path));
}

std::unique_ptr<TextWriter> FaultEnv::OpenForAppendWith(const std::string& path,
                                                        Permissions permissions) {
  Check(FileOp::kOpen, path);
  return std::make_unique<FaultTextWriter>(
      *this, EnvWrapper::OpenForAppendWith(path, permissions));
}

Permissions FaultEnv::FilePermissions(const std::string& path) {
  Check(FileOp::kStamp, path);
  return EnvWrapper::FilePermissions(path);
}

std::unique_ptr<ByteFile> FaultEnv::ClaimFile(const std::string& path) {
  // The open is counted even when the wrapped Env gives no file; a null result is passed on
  // unwrapped.
  Check(FileOp::kOpen, path);
  auto file = EnvWrapper::ClaimFile(path);
  if (!file) return nullptr;
  return std::make_unique<FaultByteFile>(*this, std::move(file));
}

std::unique_ptr<ByteFile> FaultEnv::MoveHeld(const std::string& from,
                                             const std::string& to) {
  // Order matters: a failing kOpen throws before the kRename is counted.
  Check(FileOp::kOpen, from);
  Check(FileOp::kRename, from);
  return std::make_unique<FaultByteFile>(*this, EnvWrapper::MoveHeld(from, to));
}

std::unique_ptr<TextWriter> FaultEnv::OpenForOutput(const std::string& path) {
  Check(FileOp::kOpen, path);
  return std::make_unique<FaultTextWriter>(*this, EnvWrapper::OpenForOutput(path));
}

std::unique_ptr<ByteFile> FaultEnv::OpenForBinary(const std::string& path,
                                                  ByteAccess access) {
  Check(FileOp::kOpen, path);
  return std::make_unique<FaultByteFile>(*this, EnvWrapper::OpenForBinary(path, access));
}

}  // namespace kav::testing
