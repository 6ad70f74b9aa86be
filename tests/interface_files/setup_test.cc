/*
 * Checks how InterfaceFiles sets itself up: where its temporary folder comes from, what it writes
 * to the ZOP log, how it behaves when set-up fails, and how it rotates the log.
 */
#include <gtest/gtest.h>

#include "tests/interface_files/interface_files_fixture.h"

namespace kav::testing {
namespace {

using InterfaceSetUp = InterfaceFilesTest;

// The temporary folder is sought in this order: the "Temporary path" line of the master databank
// C:\FileLoc, then the KAV, TEMP and TMP environment variables, then the program folder. A source
// found below the master is written back into the master, and a KAV set to "" is passed over, as
// the TMP case shows.
TEST_F(InterfaceSetUp, TempDirFromTheMasterDatabankOrTheEnvironment) {
  const struct {
    const char* what;
    const char* master;  // content of C:\FileLoc
    std::vector<std::pair<const char*, const char*>> environment;
    const char* temp_dir;
    const char* master_after;
  } cases[] = {
      {"master",
       "Temporary path=D:\\T\r\n",
       {{"TEMP", "C:\\Env"}},
       "D:\\T",
       "Temporary path=D:\\T\r\n"},
      {"KAV",
       "",
       {{"KAV", "C:\\K"}, {"TEMP", "C:\\Env"}},
       "C:\\K",
       "Temporary path=C:\\K\r\n"},
      {"TEMP",
       "",
       {{"TEMP", "C:\\Env"}, {"TMP", "C:\\Tm"}},
       "C:\\Env",
       "Temporary path=C:\\Env\r\n"},
      {"TMP",
       "",
       {{"KAV", ""}, {"TMP", "C:\\Tm"}},
       "C:\\Tm",
       "Temporary path=C:\\Tm\r\n"},
      {"program folder", "", {}, "C:\\Prog", "Temporary path=C:\\Prog\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestEnv test_env;
    for (const auto& [name, value] : c.environment) test_env.SetEnvironment(name, value);
    test_env.WriteFile("C:\\FileLoc", c.master);
    Databank bank(test_env);
    InterfaceFiles interface_files(test_env, bank);
    // Logging is on so that the set-up's lines can be found in the log.
    interface_files.StartInterfaceLog(false);
    interface_files.InitInterfaceFiles();
    EXPECT_EQ(interface_files.InterfaceTempDir(), c.temp_dir);
    EXPECT_FALSE(interface_files.InterfaceInitializing());
    EXPECT_EQ(test_env.ReadFile("C:\\FileLoc"), c.master_after);
    const std::string log = test_env.ReadFile(kZopLog);
    EXPECT_NE(log.find("| Innitialized interface file access with tempdir [" +
                       std::string(c.temp_dir) + "]\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("|    \r\n"), std::string::npos) << log;
  }
}

TEST_F(InterfaceSetUp, WithoutLoggingNothingIsLogged) {
  files.InitInterfaceFiles();
  EXPECT_FALSE(env.Exists(kZopLog));
}

// The first open fails, so ResolveInterfacePath throws and set-up stays marked as running.
TEST_F(InterfaceSetUp, AFailureLeavesTheSetUpRunning) {
  env.FailAt(FileOp::kOpen, 1, ErrorKind::kAccessDenied);
  EXPECT_THROW(files.ResolveInterfacePath("queue.txt"), Error);
  EXPECT_TRUE(files.InterfaceInitializing());
  // Later resolutions do not run the set-up again: the name stays as it is.
  EXPECT_EQ(files.ResolveInterfacePath("queue.txt"), kQueue);
  // No temporary folder was ever chosen.
  EXPECT_EQ(files.InterfaceTempDir(), "");
}

// StartInterfaceLog(true) moves the current log to ".x", replacing the older one there, and leaves
// no current log behind.
TEST_F(InterfaceSetUp, StartInterfaceLogRotates) {
  env.WriteFile(kZopLog, "this run");
  env.WriteFile(std::string(kZopLog) + ".x", "last run");
  files.StartInterfaceLog(true);
  EXPECT_TRUE(files.InterfaceLogging());
  EXPECT_EQ(env.ReadFile(std::string(kZopLog) + ".x"), "this run");
  EXPECT_FALSE(env.Exists(kZopLog));
}

}  // namespace
}  // namespace kav::testing
