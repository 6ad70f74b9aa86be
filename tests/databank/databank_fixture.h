// A databank on a test Env: drives C: and D: on temporary folders, the clock
// fixed at 12-11-2024 22:17:05, the program folder C:\Prog.
#ifndef TESTS_DATABANK_DATABANK_FIXTURE_H_
#define TESTS_DATABANK_DATABANK_FIXTURE_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "databank/databank.h"
#include "tests/support/test_env.h"

namespace kav::testing {

inline constexpr const char* kLog = "C:\\Prog\\Database_IO.log";
inline constexpr const char* kLogPrefix = "12-11-2024 22:17:05| ";

// The lines of a text with CR LF endings; fails the test on a bare LF or a
// missing last line end.
inline std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "text does not end with CR LF: " << text.substr(start);
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// A test Env that can let the clock tick on every reading and can run hooks
// after every file search and before every open (to play another program at
// that moment).
class ScriptedEnv : public TestEnv {
 public:
  using FindHook = std::function<void(const std::string& pattern, bool found)>;
  // `how` is "input", "append", "output" or "binary".
  using OpenHook = std::function<void(const std::string& path, const std::string& how)>;

  void SetTick(double seconds) { tick_ = seconds; }
  void SetFindHook(FindHook hook) { find_hook_ = std::move(hook); }
  void SetOpenHook(OpenHook hook) { open_hook_ = std::move(hook); }

  float SecondsSinceMidnight() override {
    if (tick_ > 0) Advance(tick_);
    return TestEnv::SecondsSinceMidnight();
  }
  std::optional<std::string> FindFile(const std::string& pattern) override {
    auto found = TestEnv::FindFile(pattern);
    if (find_hook_) find_hook_(pattern, found.has_value());
    return found;
  }
  std::unique_ptr<LineReader> OpenForInput(const std::string& path) override {
    if (open_hook_) open_hook_(path, "input");
    return TestEnv::OpenForInput(path);
  }
  std::unique_ptr<TextWriter> OpenForAppend(const std::string& path) override {
    if (open_hook_) open_hook_(path, "append");
    return TestEnv::OpenForAppend(path);
  }
  std::unique_ptr<TextWriter> OpenForOutput(const std::string& path) override {
    if (open_hook_) open_hook_(path, "output");
    return TestEnv::OpenForOutput(path);
  }
  std::unique_ptr<ByteFile> OpenForBinary(const std::string& path,
                                          ByteAccess access) override {
    if (open_hook_) open_hook_(path, "binary");
    return TestEnv::OpenForBinary(path, access);
  }

 private:
  double tick_ = 0;
  FindHook find_hook_;
  OpenHook open_hook_;
};

template <typename EnvType>
class DatabankTestOn : public ::testing::Test {
 protected:
  DatabankTestOn() { MakeFolder("C:\\Tmp"); }

  void MakeFolder(const std::string& windows_path) {
    std::filesystem::create_directories(env.HostPath(windows_path));
  }

  // Set-up as the program does it, with the master databank naming C:\Tmp.
  void SetUpDatabank(bool logging = true) {
    env.WriteFile("C:\\FileLoc", "Temporary path=C:\\Tmp\r\n");
    if (logging) db.StartDatabankLog(true);
    db.InitDatabank();
    if (env.Exists(kLog)) env.WriteFile(kLog, "");
    db.ClearCaches();
  }

  // The log's lines without their time prefix, and the log emptied. With
  // the clock standing still each line is checked to carry its prefix.
  std::vector<std::string> LogMessages(bool clock_fixed = true) {
    std::vector<std::string> messages;
    if (!env.Exists(kLog)) return messages;
    for (const std::string& line : SplitCrLf(env.ReadFile(kLog))) {
      if (clock_fixed) {
        EXPECT_EQ(line.rfind(kLogPrefix, 0), 0u) << line;
      }
      const size_t bar = line.find("| ");
      EXPECT_NE(bar, std::string::npos) << line;
      messages.push_back(bar == std::string::npos ? line : line.substr(bar + 2));
    }
    env.WriteFile(kLog, "");
    return messages;
  }

  EnvType env;
  Databank db{env};
};

using DatabankTest = DatabankTestOn<TestEnv>;

}  // namespace kav::testing

#endif  // TESTS_DATABANK_DATABANK_FIXTURE_H_
