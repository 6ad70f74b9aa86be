// STATUS on a test Env: drives C: and D: on temporary folders, the clock at
// 12-11-2024 22:17:05, the program C:\Prog\Vetrix.exe, the master databank
// naming C:\Tmp and the STATUS databank C:\Tmp\STATUS.
#ifndef TESTS_STATUS_STATUS_FIXTURE_H_
#define TESTS_STATUS_STATUS_FIXTURE_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "databank/databank.h"
#include "interface_files/interface_files.h"
#include "status/status.h"
#include "tests/support/log_messages.h"
#include "tests/support/scripted_env.h"
#include "tests/support/test_env.h"

namespace kav::testing {

inline constexpr const char* kStatusLog = "C:\\Prog\\STATUS.log";
inline constexpr const char* kStatus = "C:\\Tmp\\STATUS";

class StatusTest : public ::testing::Test {
 protected:
  StatusTest() {
    std::filesystem::create_directories(env.HostPath("C:\\Tmp"));
    env.WriteFile("C:\\FileLoc", "Temporary path=C:\\Tmp\r\nSTATUS=C:\\Tmp\\STATUS\r\n");
    env.SetNow(DateTime{2024, 12, 11, 22, 17, 5});
  }

  // Logging on, the STATUS databank located, the log emptied.
  void SetUpStatus(bool logging = true) {
    if (logging) status.StartStatusLog(false);
    status.LocateStatusDatabank();
    if (env.Exists(kStatusLog)) env.WriteFile(kStatusLog, "");
  }

  // The messages of STATUS.log (each line without its time stamp, checked
  // to be the fixed clock's unless `clock_fixed` is off), and the log emptied.
  std::vector<std::string> LogMessages(bool clock_fixed = true) {
    return TakeLogMessages(env, kStatusLog, {clock_fixed ? "12-11-2024 22:17:05| " : ""});
  }

  // A STATUS databank of exactly `size` bytes: `entries` and a filler entry.
  void WriteStatusOfSize(const std::string& entries, int64_t size) {
    std::string text = entries + "Filler=";
    text += std::string(static_cast<size_t>(size) - text.size() - 2, 'x');
    text += "\r\n";
    env.WriteFile(kStatus, text);
  }

  TestEnv env;
  // Passes everything on until a test plays another program through it.
  ScriptedEnv scripted{env};
  Databank db{scripted};
  InterfaceFiles files{scripted, db};
  Status status{scripted, db, files};
};

using Lines = std::vector<std::string>;

}  // namespace kav::testing

#endif  // TESTS_STATUS_STATUS_FIXTURE_H_
