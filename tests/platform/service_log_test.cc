/*
 * Tests ServiceLog against a TestEnv whose program folder is C:\Prog. Start either rotates the log
 * into its ".x" copy or deletes it, and on() turns true only after a Start that succeeds. Each
 * Write appends one stamped line ending in CRLF. AppendLine and InFolder are checked on their own.
 */
#include "platform/service_log.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/test_env.h"

namespace kav::testing {
namespace {

// Returns nullopt for a missing file, so a missing file is told apart from one that exists but is
// empty.
std::optional<std::string> Content(TestEnv& env, const std::string& path) {
  if (!env.Exists(path)) return std::nullopt;
  return env.ReadFile(path);
}

TEST(ServiceLog, StartRotatesOrDeletes) {
  const std::optional<std::string> none;
  // Each case gives the contents before and after Start. Rotating moves the log over any old copy,
  // and when there is no log it leaves no old copy either. Deleting removes only the log.
  const struct {
    const char* what;
    bool rotate;
    std::optional<std::string> log, old_log;          // before
    std::optional<std::string> log_after, old_after;  // after
  } cases[] = {
      {"rotate both present", true, "new", "old", none, "new"},
      {"rotate no log", true, none, "old", none, none},
      {"rotate no old copy", true, "new", none, none, "new"},
      {"delete keeps the old copy", false, "new", "old", none, "old"},
      {"delete nothing there", false, none, none, none, none},
  };
  for (const auto& c : cases) {
    // Every case runs for each of the three log names, each in a fresh TestEnv.
    for (const char* name : {"Database_IO.log", "ZOP_use.log", "STATUS.log"}) {
      SCOPED_TRACE(std::string(c.what) + ", " + name);
      TestEnv env;
      const std::string path = std::string("C:\\Prog\\") + name;
      if (c.log) env.WriteFile(path, *c.log);
      if (c.old_log) env.WriteFile(path + ".x", *c.old_log);
      ServiceLog log(env, name);
      EXPECT_FALSE(log.on());
      log.Start(c.rotate);
      EXPECT_TRUE(log.on());
      EXPECT_EQ(Content(env, path), c.log_after);
      EXPECT_EQ(Content(env, path + ".x"), c.old_after);
    }
  }
}

TEST(ServiceLog, AFailedStartLeavesTheSwitchOff) {
  for (FileOp op : {FileOp::kDelete, FileOp::kRename}) {
    TestEnv env;
    env.WriteFile("C:\\Prog\\STATUS.log", "new");
    env.WriteFile("C:\\Prog\\STATUS.log.x", "old");
    ServiceLog log(env, "STATUS.log");
    // The first delete or rename inside Start throws, so Start throws and the switch must stay
    // off.
    env.FailAt(op, 1, ErrorKind::kAccessDenied);
    EXPECT_THROW(log.Start(true), Error);
    EXPECT_FALSE(log.on());
  }
}

TEST(ServiceLog, WritesOneStampedLineWhetherOnOrNot) {
  TestEnv env;
  env.SetNow(DateTime{2024, 12, 11, 22, 17, 5}, 0.25);
  ServiceLog log(env, "ZOP_use.log");
  // This line is lost because the Start(false) that follows deletes the log, so the file holds
  // only the lines written after it.
  log.Write("first");
  log.Start(false);
  log.Write("");
  // The stamp is the clock's date and time plus the 0.25 fraction. An empty message still leaves
  // "| " before the CRLF.
  EXPECT_EQ(env.ReadFile("C:\\Prog\\ZOP_use.log"), "12-11-2024 22:17:05.25| \r\n");
  log.Write("   ");
  EXPECT_EQ(env.ReadFile("C:\\Prog\\ZOP_use.log"),
            "12-11-2024 22:17:05.25| \r\n12-11-2024 22:17:05.25|    \r\n");
}

TEST(ServiceLog, AFailedLineStillClosesTheFile) {
  TestEnv env;
  env.FailAt(FileOp::kWrite, 1, ErrorKind::kIoError);
  EXPECT_THROW(AppendLine(env, "C:\\Prog\\a.log", "line"), Error);
  // No handle stays open after the throw, and the retry shows the failed write landed nothing,
  // since the file ends up holding one line.
  EXPECT_EQ(env.OpenFileCount(), 0);
  AppendLine(env, "C:\\Prog\\a.log", "line");
  EXPECT_EQ(env.ReadFile("C:\\Prog\\a.log"), "line\r\n");
}

TEST(ServiceLog, PathsInTheProgramFolder) {
  EXPECT_EQ(InFolder("C:\\Prog", "STATUS.log"), "C:\\Prog\\STATUS.log");
  // A root that already ends in a backslash gets no second one.
  EXPECT_EQ(InFolder("C:\\", "STATUS.log"), "C:\\STATUS.log");
}

}  // namespace
}  // namespace kav::testing
