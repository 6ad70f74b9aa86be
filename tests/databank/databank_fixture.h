// A databank on a test Env: drives C: and D: on temporary folders, the clock
// fixed at 12-11-2024 22:17:05, the program folder C:\Prog.
#ifndef TESTS_DATABANK_DATABANK_FIXTURE_H_
#define TESTS_DATABANK_DATABANK_FIXTURE_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "databank/databank.h"
#include "tests/support/log_messages.h"
#include "tests/support/scripted_env.h"
#include "tests/support/test_env.h"

namespace kav::testing {

inline constexpr const char* kLog = "C:\\Prog\\Database_IO.log";
inline constexpr const char* kLogPrefix = "12-11-2024 22:17:05| ";

class DatabankTest : public ::testing::Test {
 protected:
  DatabankTest() { MakeFolder("C:\\Tmp"); }

  // Every clock reading moves the clock on by `seconds`.
  void SetTick(double seconds) {
    scripted.SetClockHook([this, seconds] { env.Advance(seconds); });
  }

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
    return TakeLogMessages(env, kLog, {clock_fixed ? kLogPrefix : ""});
  }

  TestEnv env;
  // Passes everything on until a test plays another program through it.
  ScriptedEnv scripted{env};
  Databank db{scripted};
};

}  // namespace kav::testing

#endif  // TESTS_DATABANK_DATABANK_FIXTURE_H_
