// InitDatabank: where TempDir comes from and what is stored back.
#include <gtest/gtest.h>

#include "tests/databank/databank_fixture.h"

namespace kav::testing {
namespace {

using Lines = std::vector<std::string>;
using DatabankSetUp = DatabankTest;

// One source of TempDir: the content of C:\FileLoc before (nullptr: no file), the KAV, TEMP and
// TMP variables (nullptr: unset), the TempDir expected, and C:\FileLoc expected after.
struct SourceCase {
  const char* what;
  const char* master;  // nullptr: no master databank
  const char* kav;
  const char* temp;
  const char* tmp;
  const char* temp_dir;
  const char* master_after;
};

// The order is the master databank's Temporary path, then KAV, TEMP and TMP, then the program
// folder; an empty variable is passed over, as the TMP case shows. A value from the master is only
// trimmed and never written back; any other value is appended to C:\FileLoc, which is created when
// missing.
TEST_F(DatabankSetUp, TempDirSources) {
  const SourceCase cases[] = {
      {"master databank", "Temporary path = D:\\Swap \r\n", "C:\\Kav", "C:\\Temp",
       nullptr, "D:\\Swap", "Temporary path = D:\\Swap \r\n"},
      {"KAV", nullptr, "C:\\Kav", "C:\\Temp", "C:\\T", "C:\\Kav",
       "Temporary path=C:\\Kav\r\n"},
      {"TEMP", nullptr, nullptr, "C:\\Temp", "C:\\T", "C:\\Temp",
       "Temporary path=C:\\Temp\r\n"},
      {"TMP", "other=1\r\n", "", "", "C:\\T", "C:\\T",
       "other=1\r\nTemporary path=C:\\T\r\n"},
      {"program folder", nullptr, nullptr, nullptr, nullptr, "C:\\Prog",
       "Temporary path=C:\\Prog\r\n"},
  };
  for (const SourceCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh environment for each case, so that no variable or file from another case is seen.
    TestEnv fresh;
    if (c.master) fresh.WriteFile("C:\\FileLoc", c.master);
    if (c.kav) fresh.SetEnvironment("KAV", c.kav);
    if (c.temp) fresh.SetEnvironment("TEMP", c.temp);
    if (c.tmp) fresh.SetEnvironment("TMP", c.tmp);
    Databank bank(fresh);
    bank.InitDatabank();
    EXPECT_EQ(bank.TempDir(), c.temp_dir);
    EXPECT_EQ(bank.DatabankRunPath(), "C:\\Prog");
    EXPECT_FALSE(bank.DatabankInitializing());
    EXPECT_EQ(fresh.ReadFile("C:\\FileLoc"), c.master_after);
    EXPECT_EQ(fresh.OpenFileCount(), 0);
  }
}

// The stored line keeps the spaces too, right after "=", with no space added.
TEST_F(DatabankSetUp, ValuesFromTheEnvironmentAreTakenUntrimmed) {
  env.SetEnvironment("TEMP", " C:\\Temp ");
  db.InitDatabank();
  EXPECT_EQ(db.TempDir(), " C:\\Temp ");
  EXPECT_EQ(env.ReadFile("C:\\FileLoc"), "Temporary path= C:\\Temp \r\n");
}

// Found in the master, the path is only queried, with serial 1, so no Set lines appear; set-up
// ends with a line of three spaces.
TEST_F(DatabankSetUp, LogsTwoLinesOfItsOwn) {
  env.WriteFile("C:\\FileLoc", "Temporary path=C:\\Tmp\r\n");
  db.StartDatabankLog(true);
  db.InitDatabank();
  EXPECT_EQ(
      env.ReadFile(kLog),
      "12-11-2024 22:17:05| Database C:\\FileLoc serial 1 Query [Temporary path] ==>> "
      "[C:\\Tmp]\r\n"
      "12-11-2024 22:17:05| Innitialized databank access with tempdir [C:\\Tmp], "
      "runpath [C:\\Prog]\r\n"
      "12-11-2024 22:17:05|    \r\n");
}

// A Query before InitDatabank sets up first: the master is missing, so its query fails, Temporary
// path is appended from TEMP, and only then is the requested databank looked for.
TEST_F(DatabankSetUp, OnDemandSetUpStoresAndLogs) {
  env.SetEnvironment("TEMP", "C:\\Tmp");
  db.StartDatabankLog(true);
  EXPECT_EQ(db.Query("C:\\Prog\\Vetrix.cfg", "k"), "");
  EXPECT_EQ(
      LogMessages(),
      (Lines{
          "Database C:\\FileLoc serial  Query [Temporary path] ==>> DATABANK NOT FOUND!!",
          "Database C:\\FileLoc serial 0 Set [Temporary path], [C:\\Tmp]",
          " Methods: Appending. ", " Swap serial 0 Set", " Bytes inscribed 0",
          "Innitialized databank access with tempdir [C:\\Tmp], runpath [C:\\Prog]",
          "   ",
          "Database C:\\Prog\\Vetrix.cfg serial  Query [k] ==>> DATABANK NOT FOUND!!"}));
}

// The failing open comes after the master's query and after TempDir is taken from KAV, so the run
// path stays empty, set-up stays marked as running, and C:\FileLoc is not created.
TEST_F(DatabankSetUp, FailureLeavesTheStateItReached) {
  env.SetEnvironment("KAV", "C:\\Kav");
  db.StartDatabankLog(true);
  env.FailAt(FileOp::kOpen, 2, ErrorKind::kAccessDenied);  // 1: the log line
  try {
    db.ResolveDatabankPath("Vetrix.cfg");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), ErrorKind::kAccessDenied);
  }
  EXPECT_EQ(db.TempDir(), "C:\\Kav");
  EXPECT_EQ(db.DatabankRunPath(), "");
  EXPECT_TRUE(db.DatabankInitializing());
  EXPECT_FALSE(env.Exists("C:\\FileLoc"));
  const Lines log = LogMessages();
  ASSERT_EQ(log.size(), 1u);  // the not-found line, no set-up lines
  // Not started again by itself; a call of its own works it out afresh.
  EXPECT_EQ(db.ResolveDatabankPath("Other.cfg"), "Other.cfg");
  db.InitDatabank();
  EXPECT_EQ(db.DatabankRunPath(), "C:\\Prog");
  EXPECT_EQ(env.ReadFile("C:\\FileLoc"), "Temporary path=C:\\Kav\r\n");
}

}  // namespace
}  // namespace kav::testing
