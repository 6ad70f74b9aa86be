/*
 * Tests for the log writer and the path rule of InterfaceFiles: a log line is the fixed clock's
 * stamp, a bar and the message, a name without a folder lands in C:\Prog, and a name without an
 * extension gets ".log". Path resolution remembers its last name and path, and a repeated name is
 * answered without touching the files.
 */
#include <gtest/gtest.h>

#include "tests/interface_files/interface_files_fixture.h"

namespace kav::testing {
namespace {

using InterfaceLog = InterfaceFilesTest;

TEST_F(InterfaceLog, WriteLogNamesAndLines) {
  SetUpFiles(false);
  std::filesystem::create_directories(env.HostPath("D:\\logs"));
  const struct {
    const char* name;
    const char* message;
    const char* file;
    const char* line;
  } cases[] = {
      {"STATUS.log", "Located", "C:\\Prog\\STATUS.log",
       "12-11-2024 22:17:05.25| Located\r\n"},
      {"ZOP_use.log", "x", "C:\\Prog\\ZOP_use.log", "12-11-2024 22:17:05.25| x\r\n"},
      {"D:\\logs\\run", "r", "D:\\logs\\run.log", "12-11-2024 22:17:05.25| r\r\n"},
      {"D:\\logs\\run.txt", "t", "D:\\logs\\run.txt", "12-11-2024 22:17:05.25| t\r\n"},
      {"trace", "", "C:\\Prog\\trace.log", "12-11-2024 22:17:05.25| \r\n"},
      {"spaces", "   ", "C:\\Prog\\spaces.log", "12-11-2024 22:17:05.25|    \r\n"},
      {"multi", "a\r\nb", "C:\\Prog\\multi.log", "12-11-2024 22:17:05.25| a\r\nb\r\n"},
  };
  for (const auto& c : cases) {
    // A name with an extension keeps it, and a message that spans lines is written as given, with
    // one CR LF after it.
    files.WriteLog(c.name, c.message);
    EXPECT_EQ(env.ReadFile(c.file), c.line) << c.name;
  }
}

TEST_F(InterfaceLog, AWholeSecondHasNoFraction) {
  SetUpFiles(false);
  // Set without a fraction of a second, the stamp ends at the seconds.
  env.SetNow(DateTime{2024, 12, 11, 22, 17, 5});
  files.WriteLog("STATUS.log", "m");
  EXPECT_EQ(env.ReadFile("C:\\Prog\\STATUS.log"), "12-11-2024 22:17:05| m\r\n");
}

TEST_F(InterfaceLog, AMissingFolderIsNotMade) {
  SetUpFiles(false);
  try {
    // The D:\none folder does not exist, so the open fails instead of the folder being made.
    files.WriteLog("D:\\none\\run", "m");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), ErrorKind::kPathNotFound) << e.what();
  }
  EXPECT_FALSE(env.Exists("D:\\none"));
  // A failed open must leave no file handle behind.
  EXPECT_EQ(env.OpenFileCount(), 0);
}

TEST_F(InterfaceLog, PathRuleAndItsMemo) {
  SetUpFiles(false);
  const struct {
    const char* name;
    const char* path;
  } cases[] = {
      {"queue.txt", "C:\\Prog\\queue.txt"},
      {"D:\\data\\queue.txt", "D:\\data\\queue.txt"},
      {"\\queue.txt", "C:\\Prog\\\\queue.txt"},
      {"", "C:\\Prog\\"},
  };
  for (const auto& c : cases) {
    // The name is appended to "C:\Prog\" without any cleaning, so a leading backslash doubles and
    // an empty name gives the folder with its trailing backslash; a name with a drive is taken as
    // it is.
    EXPECT_EQ(files.ResolveInterfacePath(c.name), c.path) << c.name;
    EXPECT_EQ(files.LastInterfaceName(), c.name);
    EXPECT_EQ(files.LastInterfacePath(), c.path);
  }
}

TEST_F(InterfaceLog, AResolvedNameIsAnsweredFromTheMemo) {
  // The first resolution sets up the component (one look at the master
  // databank); the same name again takes no step at all.
  EXPECT_EQ(files.ResolveInterfacePath("queue.txt"), kQueue);
  EXPECT_EQ(files.InterfaceTempDir(), "C:\\Tmp");
  // Counts restart here so that only the second resolution is measured.
  env.ResetCounts();
  scripted.SetFindHook([](const std::string& pattern, bool) {
    ADD_FAILURE() << "looked for " << pattern;
  });
  EXPECT_EQ(files.ResolveInterfacePath("queue.txt"), kQueue);
  EXPECT_EQ(env.CallCount(FileOp::kOpen), 0);
}

}  // namespace
}  // namespace kav::testing
