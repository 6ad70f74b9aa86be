// Names, the log and its rotation.
#include <gtest/gtest.h>

#include "tests/databank/databank_fixture.h"

namespace kav::testing {
namespace {

class DatabankNames : public DatabankTest {};

// Names without a drive go under C:\Prog joined by a backslash, even when they start with one, so
// \STATUS gives a double backslash; names with a drive stay as given.
TEST_F(DatabankNames, ResolvesRelativeNamesUnderTheProgramFolder) {
  SetUpDatabank(false);
  struct {
    const char* name;
    const char* path;
  } cases[] = {
      {"Vetrix.cfg", "C:\\Prog\\Vetrix.cfg"}, {"C:\\FileLoc", "C:\\FileLoc"},
      {"\\STATUS", "C:\\Prog\\\\STATUS"},     {"D:\\data\\x.db", "D:\\data\\x.db"},
      {"C:\\STATUS", "C:\\STATUS"},           {"sub\\x.db", "C:\\Prog\\sub\\x.db"},
  };
  for (const auto& c : cases) EXPECT_EQ(db.ResolveDatabankPath(c.name), c.path) << c.name;
}

TEST_F(DatabankNames, AfterAFailedSetUpNamesStayUnchanged) {
  env.WriteFile("C:\\FileLoc", "Temporary path=C:\\Tmp\r\n");
  env.FailAt(FileOp::kOpen, 1, ErrorKind::kAccessDenied);
  EXPECT_THROW(db.ResolveDatabankPath("Vetrix.cfg"), Error);
  // The set-up stays marked as running, so it is not started again, and with
  // no folders known a name is its own path.
  EXPECT_TRUE(db.DatabankInitializing());
  EXPECT_EQ(db.TempDir(), "");
  EXPECT_EQ(db.ResolveDatabankPath("Vetrix.cfg"), "Vetrix.cfg");
  EXPECT_EQ(db.ResolveDatabankPath("\\STATUS"), "\\STATUS");
}

// A name starting with a backslash and holding a colon goes under the temp folder instead: \x:y
// becomes C:\Tmp\x:y.
TEST_F(DatabankNames, NameWithDriveAndLeadingBackslashGetsTempDir) {
  SetUpDatabank(false);
  EXPECT_EQ(db.ResolveDatabankPath("\\x:y"), "C:\\Tmp\\x:y");
}

// The last name and its path are remembered; " \S" differs by a space and "\s" by case, so each
// resolves anew, and the space stays in the path.
TEST_F(DatabankNames, MemoComparesNamesExactly) {
  SetUpDatabank(false);
  EXPECT_EQ(db.ResolveDatabankPath("\\S"), "C:\\Prog\\\\S");
  EXPECT_EQ(db.LastDatabankName(), "\\S");
  EXPECT_EQ(db.LastDatabankPath(), "C:\\Prog\\\\S");
  EXPECT_EQ(db.ResolveDatabankPath(" \\S"), "C:\\Prog\\ \\S");
  EXPECT_EQ(db.ResolveDatabankPath("\\s"), "C:\\Prog\\\\s");
  EXPECT_EQ(db.LastDatabankName(), "\\s");
}

// C:\FileLoc names C:\Tmp, so the first resolution fills TempDir and the run path and clears the
// initializing flag.
TEST_F(DatabankNames, FirstResolutionRunsSetUpOnce) {
  env.WriteFile("C:\\FileLoc", "Temporary path=C:\\Tmp\r\n");
  EXPECT_EQ(db.ResolveDatabankPath("Vetrix.cfg"), "C:\\Prog\\Vetrix.cfg");
  EXPECT_EQ(db.TempDir(), "C:\\Tmp");
  EXPECT_EQ(db.DatabankRunPath(), "C:\\Prog");
  EXPECT_FALSE(db.DatabankInitializing());
  env.ResetCounts();
  // TempDir is known now: no further set-up reads the master databank.
  EXPECT_EQ(db.ResolveDatabankPath("Other.cfg"), "C:\\Prog\\Other.cfg");
  EXPECT_EQ(env.CallCount(FileOp::kOpen), 0);
}

// The stamp is month-day-year on a 24-hour clock, and a 0.25 second fraction shows as .25 while a
// whole second shows none; the message follows "| " unchanged, spaces included.
TEST_F(DatabankNames, LogLineFormat) {
  env.SetNow(DateTime{2024, 3, 7, 9, 5, 2}, 0.25);
  db.LogDatabankIO("hello");
  env.SetNow(DateTime{2024, 3, 7, 23, 59, 59});
  db.LogDatabankIO("   ");
  EXPECT_EQ(env.ReadFile(kLog),
            "03-07-2024 09:05:02.25| hello\r\n03-07-2024 23:59:59|    \r\n");
  // Each log write closes the log file again.
  EXPECT_EQ(env.OpenFileCount(), 0);
}

// The first write fails and its error reaches the caller; the next write still appends after the
// usual prefix.
TEST_F(DatabankNames, LogFailureReachesTheCallerAndClosesTheLog) {
  env.FailAt(FileOp::kWrite, 1, ErrorKind::kIoError);
  try {
    db.LogDatabankIO("lost");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), ErrorKind::kIoError);
  }
  EXPECT_EQ(env.OpenFileCount(), 0);
  db.LogDatabankIO("kept");
  EXPECT_EQ(env.ReadFile(kLog), std::string(kLogPrefix) + "kept\r\n");
}

// In every case below log_after is false: a started log leaves no current log file behind.
struct StartCase {
  bool rotate;
  bool log_exists;
  bool old_exists;
  bool log_after;
  const char* old_after;  // nullptr: no "Database_IO.log.x"
};

TEST_F(DatabankNames, StartDatabankLogRotatesOrDeletes) {
  // Rotating moves the current log over any older .x file, or deletes .x when there is no current
  // log; without rotating, the current log is deleted and .x is kept.
  const StartCase cases[] = {
      {true, true, true, false, "current"}, {true, true, false, false, "current"},
      {true, false, true, false, nullptr},  {true, false, false, false, nullptr},
      {false, true, true, false, "old"},    {false, false, true, false, "old"},
  };
  const std::string old_log = std::string(kLog) + ".x";
  for (const StartCase& c : cases) {
    // A fresh environment and databank per case, so no file or logging flag carries over.
    TestEnv fresh;
    Databank bank(fresh);
    if (c.log_exists) fresh.WriteFile(kLog, "current");
    if (c.old_exists) fresh.WriteFile(old_log, "old");
    EXPECT_FALSE(bank.DatabankLogging());
    bank.StartDatabankLog(c.rotate);
    EXPECT_TRUE(bank.DatabankLogging());
    EXPECT_EQ(fresh.Exists(kLog), c.log_after);
    ASSERT_EQ(fresh.Exists(old_log), c.old_after != nullptr);
    if (c.old_after) {
      EXPECT_EQ(fresh.ReadFile(old_log), c.old_after);
    }
  }
}

TEST_F(DatabankNames, FailedStartLeavesLoggingOff) {
  env.WriteFile(kLog, "current");
  // Rotation fails on its rename and deletion on its delete; either way the error is thrown and
  // logging stays off.
  for (FileOp op : {FileOp::kRename, FileOp::kDelete}) {
    env.FailAt(op, 1, ErrorKind::kAccessDenied);
    EXPECT_THROW(db.StartDatabankLog(op == FileOp::kRename), Error);
    EXPECT_FALSE(db.DatabankLogging());
  }
}

// Set, Query and RemoveEntry, hits and misses alike, write no log while logging is off.
TEST_F(DatabankNames, NothingIsLoggedWhileLoggingIsOff) {
  SetUpDatabank(false);
  const std::string name = "C:\\Prog\\Vetrix.cfg";
  db.Set(name, "a", "1");
  db.Query(name, "a");
  db.Query(name, "b");
  db.Set(name, "a", "22");
  db.Set(name, "a", "22");
  db.RemoveEntry(name, "a");
  db.Query("Missing.cfg", "a");
  // x has an empty value, so querying it removes its line and leaves the file empty.
  env.WriteFile(name, "x=\r\n");
  db.Query(name, "x");
  EXPECT_EQ(env.ReadFile(name), "");
  EXPECT_FALSE(env.Exists(kLog));
}

}  // namespace
}  // namespace kav::testing
