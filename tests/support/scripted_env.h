// An Env on which a test plays another program at chosen moments: hooks run
// before every clock reading, after every file search or look at a name,
// before every size look and before every open.
// It wraps any Env.
#ifndef TESTS_SUPPORT_SCRIPTED_ENV_H_
#define TESTS_SUPPORT_SCRIPTED_ENV_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/env_wrapper.h"

namespace kav::testing {

class ScriptedEnv : public EnvWrapper {
 public:
  using ClockHook = std::function<void()>;
  using FindHook = std::function<void(const std::string& pattern, bool found)>;
  using SizeHook = std::function<void(const std::string& path)>;
  // `how` is "input", "append", "output", "binary" or "claim"; a move that
  // holds the file opens it as "binary".
  using OpenHook = std::function<void(const std::string& path, const std::string& how)>;

  explicit ScriptedEnv(Env& target) : EnvWrapper(&target) {}

  void SetClockHook(ClockHook hook) { clock_hook_ = std::move(hook); }
  void SetFindHook(FindHook hook) { find_hook_ = std::move(hook); }
  void SetOpenHook(OpenHook hook) { open_hook_ = std::move(hook); }
  void SetSizeHook(SizeHook hook) { size_hook_ = std::move(hook); }

  float SecondsSinceMidnight() override {
    if (clock_hook_) clock_hook_();
    return EnvWrapper::SecondsSinceMidnight();
  }
  std::optional<std::string> FindFile(const std::string& pattern) override {
    auto found = EnvWrapper::FindFile(pattern);
    if (find_hook_) find_hook_(pattern, found.has_value());
    return found;
  }
  // A look at a name is a search too.
  NameFacts LookAtName(const std::string& path) override {
    const NameFacts facts = EnvWrapper::LookAtName(path);
    if (find_hook_) find_hook_(path, facts.kind != NameKind::kNothing);
    return facts;
  }
  int64_t FileSize(const std::string& path) override {
    if (size_hook_) size_hook_(path);
    return EnvWrapper::FileSize(path);
  }
  std::unique_ptr<LineReader> OpenForInput(const std::string& path) override {
    if (open_hook_) open_hook_(path, "input");
    return EnvWrapper::OpenForInput(path);
  }
  std::unique_ptr<TextWriter> OpenForAppend(const std::string& path) override {
    if (open_hook_) open_hook_(path, "append");
    return EnvWrapper::OpenForAppend(path);
  }
  std::unique_ptr<TextWriter> OpenForAppendWith(const std::string& path,
                                                Permissions permissions) override {
    if (open_hook_) open_hook_(path, "append");
    return EnvWrapper::OpenForAppendWith(path, permissions);
  }
  std::unique_ptr<ByteFile> ClaimFile(const std::string& path) override {
    if (open_hook_) open_hook_(path, "claim");
    return EnvWrapper::ClaimFile(path);
  }
  std::unique_ptr<ByteFile> MoveHeld(const std::string& from,
                                     const std::string& to) override {
    if (open_hook_) open_hook_(from, "binary");
    return EnvWrapper::MoveHeld(from, to);
  }
  std::unique_ptr<TextWriter> OpenForOutput(const std::string& path) override {
    if (open_hook_) open_hook_(path, "output");
    return EnvWrapper::OpenForOutput(path);
  }
  std::unique_ptr<ByteFile> OpenForBinary(const std::string& path,
                                          ByteAccess access) override {
    if (open_hook_) open_hook_(path, "binary");
    return EnvWrapper::OpenForBinary(path, access);
  }

 private:
  ClockHook clock_hook_;
  FindHook find_hook_;
  OpenHook open_hook_;
  SizeHook size_hook_;
};

}  // namespace kav::testing

#endif  // TESTS_SUPPORT_SCRIPTED_ENV_H_
