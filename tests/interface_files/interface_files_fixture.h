// The interface files on a test Env: drives C: and D: on temporary folders,
// the clock at 12-11-2024 22:17:05.25, the program folder C:\Prog, the master
// databank naming C:\Tmp.
#ifndef TESTS_INTERFACE_FILES_INTERFACE_FILES_FIXTURE_H_
#define TESTS_INTERFACE_FILES_INTERFACE_FILES_FIXTURE_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "databank/databank.h"
#include "interface_files/interface_files.h"
#include "tests/support/log_messages.h"
#include "tests/support/scripted_env.h"
#include "tests/support/test_env.h"

namespace kav::testing {

inline constexpr const char* kZopLog = "C:\\Prog\\ZOP_use.log";
inline constexpr const char* kQueue = "C:\\Prog\\queue.txt";
inline constexpr const char* kBanner =
    "--- Entry by ZOP Default on 12-11-2024 22:17:05.25";

class InterfaceFilesTest : public ::testing::Test {
 protected:
  InterfaceFilesTest() {
    std::filesystem::create_directories(env.HostPath("C:\\Tmp"));
    env.WriteFile("C:\\FileLoc", "Temporary path=C:\\Tmp\r\n");
    env.SetNow(DateTime{2024, 12, 11, 22, 17, 5}, 0.25);
  }

  // Logging on and the set-up done, with the log emptied.
  void SetUpFiles(bool logging = true) {
    if (logging) files.StartInterfaceLog(true);
    files.InitInterfaceFiles();
    if (env.Exists(kZopLog)) env.WriteFile(kZopLog, "");
  }

  // The log's text after the time stamp of each line ("12-11-2024
  // 22:17:05.25| "), and the log emptied. Lines without a stamp (the rest of
  // a message that spans lines) stay as they are.
  std::string LogMessages() {
    std::string text;
    for (const std::string& line :
         TakeLogMessages(env, kZopLog, {"12-11-2024 22:17:05.25| ", true})) {
      text += line + "\r\n";
    }
    return text;
  }

  // The files in C:\Tmp whose name starts with "ZOP.".
  std::vector<std::string> Swaps() {
    std::vector<std::string> names;
    for (const auto& entry :
         std::filesystem::directory_iterator(env.HostPath("C:\\Tmp"))) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("ZOP.", 0) == 0) names.push_back(name);
    }
    return names;
  }

  TestEnv env;
  // Passes everything on until a test plays another program through it.
  ScriptedEnv scripted{env};
  Databank db{scripted};
  InterfaceFiles files{scripted, db};
};

}  // namespace kav::testing

#endif  // TESTS_INTERFACE_FILES_INTERFACE_FILES_FIXTURE_H_
