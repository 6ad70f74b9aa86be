// An Env that passes every call on to another Env. A wrapper that fakes or
// fails part of the environment derives from it and overrides only that part
// (the test Envs do), so it can wrap the host's Env or another wrapper.
#ifndef PLATFORM_ENV_WRAPPER_H_
#define PLATFORM_ENV_WRAPPER_H_

#include <memory>
#include <optional>
#include <string>

#include "platform/env.h"

namespace kav {

// Every virtual call of Env is overridden here to forward to target_ unchanged, so a subclass that
// overrides one call still delegates all the others; Env's non-virtual FileExists goes through
// this object's FindFile, so it goes through any override of it.
class EnvWrapper : public Env {
 public:
  // `target` must outlive the wrapper. A pointer, so that wrapping another
  // wrapper can never be taken for a copy of it.
  explicit EnvWrapper(Env* target) : target_(*target) {}

  // Lets a subclass reach the wrapped Env directly, past its own overrides; const, yet it hands
  // out a non-const reference, so a const wrapper still gives a usable Env.
  Env& target() const { return target_; }

  std::optional<std::string> FindFile(const std::string& pattern) override {
    return target_.FindFile(pattern);
  }
  std::vector<std::string> FindNames(const std::string& pattern) override {
    return target_.FindNames(pattern);
  }
  NameFacts LookAtName(const std::string& path) override {
    return target_.LookAtName(path);
  }
  int64_t FileSize(const std::string& path) override { return target_.FileSize(path); }
  DateTime FileModified(const std::string& path) override {
    return target_.FileModified(path);
  }
  std::string FileStamp(const std::string& path) override {
    return target_.FileStamp(path);
  }
  void DeleteFile(const std::string& path) override { target_.DeleteFile(path); }
  bool FileReadOnly(const std::string& path) override {
    return target_.FileReadOnly(path);
  }
  void RenameFile(const std::string& from, const std::string& to) override {
    target_.RenameFile(from, to);
  }
  std::unique_ptr<LineReader> OpenForInput(const std::string& path) override {
    return target_.OpenForInput(path);
  }
  std::unique_ptr<TextWriter> OpenForAppend(const std::string& path) override {
    return target_.OpenForAppend(path);
  }
  std::unique_ptr<TextWriter> OpenForAppendWith(const std::string& path,
                                                Permissions permissions) override {
    return target_.OpenForAppendWith(path, permissions);
  }
  Permissions FilePermissions(const std::string& path) override {
    return target_.FilePermissions(path);
  }
  std::unique_ptr<ByteFile> ClaimFile(const std::string& path) override {
    return target_.ClaimFile(path);
  }
  std::unique_ptr<ByteFile> MoveHeld(const std::string& from,
                                     const std::string& to) override {
    return target_.MoveHeld(from, to);
  }
  std::unique_ptr<TextWriter> OpenForOutput(const std::string& path) override {
    return target_.OpenForOutput(path);
  }
  std::unique_ptr<ByteFile> OpenForBinary(const std::string& path,
                                          ByteAccess access) override {
    return target_.OpenForBinary(path, access);
  }
  // Kept const as in Env; files opened through the wrapper are opened by the target, so they are
  // in the target's count.
  int OpenFileCount() const override { return target_.OpenFileCount(); }
  std::string HostPath(const std::string& windows_path) const override {
    return target_.HostPath(windows_path);
  }
  std::string WindowsPath(const std::string& host_path) const override {
    return target_.WindowsPath(host_path);
  }

  DateTime Now() override { return target_.Now(); }
  float SecondsSinceMidnight() override { return target_.SecondsSinceMidnight(); }
  void Sleep(double seconds) override { target_.Sleep(seconds); }

  std::optional<std::string> GetEnvironment(const std::string& name) override {
    return target_.GetEnvironment(name);
  }
  std::string ProgramDir() override { return target_.ProgramDir(); }
  std::string ProgramName() override { return target_.ProgramName(); }
  // Forwarded as well, in place of Env's default of ProgramDir(), so a wrapper reports the
  // target's data folder unless it overrides this, as DataDirEnv does.
  std::string DataDir() override { return target_.DataDir(); }
  void SeedRandom(double seed) override { target_.SeedRandom(seed); }
  double Random() override { return target_.Random(); }
  void StartProgram(const std::string& command_line, int show) override {
    target_.StartProgram(command_line, show);
  }

  // The handler is moved on to the target, which keeps it; the wrapper stores no handler of its
  // own.
  void SetMessageBoxHandler(MessageBoxHandler handler) override {
    target_.SetMessageBoxHandler(std::move(handler));
  }
  void SetYieldHandler(YieldHandler handler) override {
    target_.SetYieldHandler(std::move(handler));
  }
  void MessageBox(const std::string& title, const std::string& text) override {
    target_.MessageBox(title, text);
  }
  void Yield() override { target_.Yield(); }

 private:
  // A reference, not an owning pointer: the wrapper must be destroyed before the Env it forwards
  // to.
  Env& target_;
};

}  // namespace kav

#endif  // PLATFORM_ENV_WRAPPER_H_
