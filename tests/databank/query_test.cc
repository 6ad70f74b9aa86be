// Query: its answers, its caches, its log lines.
#include <gtest/gtest.h>

#include "tests/databank/databank_fixture.h"

namespace kav::testing {
namespace {

using Lines = std::vector<std::string>;

class DatabankQuery : public DatabankTest {
 protected:
  // Passing true, where tests of unlogged use pass false, makes each call here leave log lines to
  // check.
  void SetUp() override { SetUpDatabank(true); }
};

struct AnswerCase {
  const char* content;
  const char* key;
  const char* answer;
};

// Keys compare without case and trimmed, the first matching line wins, and only the first "="
// splits. A blank key matches a line starting with "=", a missing CR LF or a lone LF still ends a
// line, and tabs stay in the value.
TEST_F(DatabankQuery, AnswersTheFirstMatchingLine) {
  const AnswerCase cases[] = {
      {"File1=C:\\a\r\nFILE1=C:\\b\r\n", "File1", "C:\\a"},
      {"no equals\r\n  Split code  =  255  \r\n", " split CODE ", "255"},
      {"a = b = c\r\n", "a", "b = c"},
      {"=blank key\r\nk=v\r\n", "   ", "blank key"},
      {"k=v\r\n", "missing", ""},
      {"k=v", "k", "v"},             // last line without its CR LF
      {"x=1\nk=v\n", "k", "v"},      // LF alone
      {"k=\tv\t\r\n", "k", "\tv\t"}  // tabs are not trimmed
  };
  for (const AnswerCase& c : cases) {
    env.WriteFile("C:\\Prog\\q.cfg", c.content);
    // Clearing the caches makes each case read its own file instead of the answer left by the case
    // before.
    db.ClearCaches();
    EXPECT_EQ(db.Query("q.cfg", c.key), c.answer) << c.content;
    // With no empty value in the file, a query leaves the file as it was.
    EXPECT_EQ(env.ReadFile("C:\\Prog\\q.cfg"), c.content);
  }
  EXPECT_EQ(env.OpenFileCount(), 0);
}

// An empty name or key returns at once, with not even a log line.
TEST_F(DatabankQuery, EmptyNameOrKeyAnswersNothingAndLogsNothing) {
  env.WriteFile("C:\\Prog\\q.cfg", "k=v\r\n");
  EXPECT_EQ(db.Query("", "k"), "");
  EXPECT_EQ(db.Query("q.cfg", ""), "");
  EXPECT_EQ(LogMessages(), Lines{});
}

TEST_F(DatabankQuery, MissingAndEmptyDatabanks) {
  // Name and key are trimmed before use, and the serial is blank since no file was found.
  EXPECT_EQ(db.Query(" nothing.cfg ", " k "), "");
  EXPECT_EQ(LogMessages(),
            Lines{"Database nothing.cfg serial  Query [k] ==>> DATABANK NOT FOUND!!"});
  env.WriteFile("C:\\Prog\\empty.cfg", "");
  EXPECT_EQ(db.Query("empty.cfg", "k"), "");
  EXPECT_EQ(LogMessages(), Lines{});
  // An empty file stores nothing: read-cache slot 1 keeps an empty path.
  EXPECT_EQ(db.caches().read.slot(1).path, "");
}

TEST_F(DatabankQuery, GoldenLogLinesOfFileReadAndBothCaches) {
  env.WriteFile("C:\\Prog\\q.cfg", "File1=C:\\a\r\n");
  EXPECT_EQ(db.Query("q.cfg", "File1"), "C:\\a");
  EXPECT_EQ(db.Query("q.cfg", "File1"), "C:\\a");
  db.Set("q.cfg", "File2", "C:\\b");
  // Taking the messages clears them, so the log file read below starts at the File2 query.
  LogMessages();
  EXPECT_EQ(db.Query("q.cfg", "File2"), "C:\\b");
  // The write cache compares the key's case; the file does not.
  EXPECT_EQ(db.Query("q.cfg", "FILE2"), "C:\\b");
  // A missing key is read from the file once, logged with serial 1, then answered from the read
  // cache as empty.
  EXPECT_EQ(db.Query("q.cfg", "nope"), "");
  EXPECT_EQ(db.Query("q.cfg", "nope"), "");
  EXPECT_EQ(env.ReadFile(kLog),
            "12-11-2024 22:17:05| Database q.cfg Query [File2] ==>> DeCached from write "
            "cache [C:\\b]\r\n"
            "12-11-2024 22:17:05| Database q.cfg serial 1 Query [FILE2] ==>> [C:\\b]\r\n"
            "12-11-2024 22:17:05| Database q.cfg serial 1 Query [nope] ==>> []\r\n"
            "12-11-2024 22:17:05| Database q.cfg Query [nope] ==>> DeCached from read "
            "cache []\r\n");
}

TEST_F(DatabankQuery, FirstQueryLogsTheFileRead) {
  env.WriteFile("C:\\Prog\\q.cfg", "File1=C:\\a\r\n");
  db.Query("q.cfg", "File1");
  db.Query("q.cfg", "File1");
  EXPECT_EQ(LogMessages(), (Lines{"Database q.cfg serial 1 Query [File1] ==>> [C:\\a]",
                                  "Database q.cfg Query [File1] ==>> DeCached from read "
                                  "cache [C:\\a]"}));
}

// Each rewrite is read again; the emptied file answers empty.
TEST_F(DatabankQuery, ChangedFileIsReadAgain) {
  env.WriteFile("C:\\Prog\\q.cfg", "k=1\r\n");
  EXPECT_EQ(db.Query("q.cfg", "k"), "1");
  env.WriteFile("C:\\Prog\\q.cfg", "k=22\r\n");
  EXPECT_EQ(db.Query("q.cfg", "k"), "22");
  env.WriteFile("C:\\Prog\\q.cfg", "");
  EXPECT_EQ(db.Query("q.cfg", "k"), "");
}

// A key with an empty value is removed by a Set with an empty value, which goes through a swap
// file in C:\Tmp, and its log lines come before the Query's own.
TEST_F(DatabankQuery, EmptyValueIsRemovedAndCachedAsEmpty) {
  const std::string name = "C:\\Prog\\q.cfg";
  env.WriteFile(name, "File1=C:\\a\r\nCross=\r\nSplit code=255\r\n");
  EXPECT_EQ(db.Query(name, "Cross"), "");
  EXPECT_EQ(env.ReadFile(name), "File1=C:\\a\r\nSplit code=255\r\n");
  // The read cache then holds Cross with an empty value and the stamp of the rewritten file.
  EXPECT_EQ(db.caches().read.slot(1).key, "Cross");
  EXPECT_EQ(db.caches().read.slot(1).value, "");
  EXPECT_EQ(db.caches().read.slot(1).stamp, db.FileStamp(name));
  EXPECT_EQ(
      LogMessages(),
      (Lines{"Database C:\\Prog\\q.cfg serial 0 RemoveEntry [Cross]",
             "Database [C:\\Prog\\q.cfg] ==>> allocated swap "
             "[C:\\Tmp\\DSP.Prog.q.cfg.TMP]",
             "Database C:\\Prog\\q.cfg serial 1 Set [Cross], []",
             " Methods: Removing. Doesn't fit in or is empty (using standard method). ",
             " Swap serial 2 Set", " Bytes inscribed 0",
             "Database C:\\Prog\\q.cfg serial 1 Query [Cross] ==>> []"}));
  // The removal went through the write cache: it answers the next Query.
  EXPECT_EQ(db.Query(name, "Cross"), "");
  EXPECT_EQ(
      LogMessages(),
      Lines{"Database C:\\Prog\\q.cfg Query [Cross] ==>> DeCached from write cache []"});
}

TEST_F(DatabankQuery, EmptyValueInADatabankNamedWithoutFolderCannotBeRemoved) {
  // The swap name needs the folder of the name as given.
  env.WriteFile("C:\\Prog\\q.cfg", "Cross=\r\nk=v\r\n");
  try {
    db.Query("q.cfg", "Cross");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), ErrorKind::kInvalidArgument);
  }
  EXPECT_EQ(env.ReadFile("C:\\Prog\\q.cfg"), "Cross=\r\nk=v\r\n");
  EXPECT_EQ(env.OpenFileCount(), 0);
}

// q.cfg resolves to C:\Prog\q.cfg, and its cache slot does not answer for C:\Other\q.cfg.
TEST_F(DatabankQuery, SlotAnswersOnlyForItsPathAndExactKey) {
  MakeFolder("C:\\Other");
  env.WriteFile("C:\\Prog\\q.cfg", "k=prog\r\n");
  env.WriteFile("C:\\Other\\q.cfg", "k=other\r\n");
  EXPECT_EQ(db.Query("q.cfg", "k"), "prog");
  EXPECT_EQ(db.Query("C:\\Other\\q.cfg", "k"), "other");
  // " k " trims to k and hits the cache (log[2]); "K" differs in case, so the file is read again
  // (log[3]).
  EXPECT_EQ(db.Query("q.cfg", " k "), "prog");
  EXPECT_EQ(db.Query("q.cfg", "K"), "prog");
  const Lines log = LogMessages();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[2], "Database q.cfg Query [k] ==>> DeCached from read cache [prog]");
  EXPECT_EQ(log[3], "Database q.cfg serial 1 Query [K] ==>> [prog]");
}

}  // namespace
}  // namespace kav::testing
