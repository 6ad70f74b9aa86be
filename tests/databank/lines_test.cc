/*
 * Checks line-based access to a databank file. QueryByLineNumber splits line N at its first "="
 * and trims key and value, CountLines gives the number of lines, and FindEntry gives a key whose
 * value holds a text. Each test writes a file through the test environment, calls the databank,
 * and compares the answers and the log lines the fixture collects. Later tests look into the line
 * and line-count caches by slot. The last test checks that a failing open, read, stamp or close
 * passes its error on and leaves no file open.
 */
#include <gtest/gtest.h>

#include "tests/databank/databank_fixture.h"

namespace kav::testing {
namespace {

using Lines = std::vector<std::string>;
constexpr const char* kDb = "C:\\Data\\l.db";

class DatabankLines : public DatabankTest {
 protected:
  void SetUp() override {
    // C:\Data is made first so that each test can write kDb under it.
    MakeFolder("C:\\Data");
    SetUpDatabank();
  }
};

TEST_F(DatabankLines, EntriesByLineNumberAndTheirLogLines) {
  env.WriteFile(kDb, "a=1\r\njust text\r\n b = 2 \r\nc = d = e\r\n");
  const struct {
    int32_t line;
    const char* key;
    const char* value;
  } cases[] = {
      {1, "a", "1"}, {3, "b", "2"}, {4, "c", "d = e"}, {2, "", ""},
      {0, "", ""},   {-1, "", ""},  {9, "", ""},
  };
  for (const auto& c : cases) {
    const DatabankEntry entry = db.QueryByLineNumber(kDb, c.line);
    EXPECT_EQ(entry.Key, c.key) << c.line;
    EXPECT_EQ(entry.Value, c.value) << c.line;
  }
  // Each query, hit or miss, logs one line with the line number asked and key=value; a miss shows
  // [=].
  EXPECT_EQ(
      LogMessages(),
      (Lines{"Database C:\\Data\\l.db serial 1 QueryByLineNumber [1] ==>> [a=1]",
             "Database C:\\Data\\l.db serial 1 QueryByLineNumber [3] ==>> [b=2]",
             "Database C:\\Data\\l.db serial 1 QueryByLineNumber [4] ==>> [c=d = e]",
             "Database C:\\Data\\l.db serial 1 QueryByLineNumber [2] ==>> [=]",
             "Database C:\\Data\\l.db serial 1 QueryByLineNumber [0] ==>> [=]",
             "Database C:\\Data\\l.db serial 1 QueryByLineNumber [-1] ==>> [=]",
             "Database C:\\Data\\l.db serial 1 QueryByLineNumber [9] ==>> [=]"}));
  // A line not found read the whole file: the count of its lines is cached.
  EXPECT_EQ(db.caches().line_count.slot(db.caches().line_count.ring()).lines, 4);
  EXPECT_EQ(db.CountLines(kDb), 4);
  EXPECT_TRUE(LogMessages().empty());
}

TEST_F(DatabankLines, TheLineCacheAnswersTheSameNameOnly) {
  env.WriteFile("C:\\Prog\\m.db", "a=1\r\nb=2\r\n");
  // The second query of the same name and line is answered from the line cache and logged as
  // DeCached, with spaces around "=".
  db.QueryByLineNumber("m.db", 2);
  db.QueryByLineNumber("m.db", 2);
  // The same file named in another case or by its full path: no hit.
  for (const char* other : {"M.DB", "C:\\Prog\\m.db"}) {
    // Both still find b, read from the file, because the cache compares the name exactly as given.
    EXPECT_EQ(db.QueryByLineNumber(other, 2).Key, "b");
  }
  EXPECT_EQ(LogMessages(),
            (Lines{"Database m.db serial 1 QueryByLineNumber [2] ==>> [b=2]",
                   "Database m.db Query by linenumber [2] ==>> DeCached [b = 2]",
                   "Database M.DB serial 1 QueryByLineNumber [2] ==>> [b=2]",
                   "Database C:\\Prog\\m.db serial 1 QueryByLineNumber [2] ==>> [b=2]"}));
  // A change of the file drops the answer.
  env.WriteFile("C:\\Prog\\m.db", "a=1\r\nb=3\r\n");
  // The new content has the same length as before, yet the answer is 3, not the cached 2.
  EXPECT_EQ(db.QueryByLineNumber("m.db", 2).Value, "3");
}

TEST_F(DatabankLines, FourLinesFillSlotsOneTwoZeroOne) {
  env.WriteFile(kDb, "a=1\r\nb=2\r\nc=3\r\nd=4\r\n");
  db.ClearCaches();
  const int expected_slots[] = {1, 2, 0, 1};
  for (int32_t line = 1; line <= 4; ++line) {
    db.QueryByLineNumber(kDb, line);
    EXPECT_EQ(db.caches().line.ring(), expected_slots[line - 1]);
    EXPECT_EQ(db.caches().line.slot(expected_slots[line - 1]).line_number, line);
  }
}

TEST_F(DatabankLines, CountLinesAndTheLastEmptyLine) {
  env.WriteFile(kDb, "a=1\r\n\r\n");
  // Counted from the file, the empty last line is not counted, so the answer is 1.
  EXPECT_EQ(db.CountLines(kDb), 1);
  EXPECT_EQ(LogMessages(),
            Lines{"Database C:\\Data\\l.db serial 1(number of lines) ==>> [1]"});
  // A line read to the end stores 2 (the empty line counts there); the
  // first slot that answers wins, so on fresh caches CountLines says 2.
  db.ClearCaches();
  db.QueryByLineNumber(kDb, 5);
  EXPECT_EQ(db.CountLines(kDb), 2);
  // A line of spaces is not empty, so the rewritten file counts 2 from the file as well.
  env.WriteFile(kDb, "a=1\r\n   \r\n");  // a line of spaces counts
  EXPECT_EQ(db.CountLines(kDb), 2);
}

TEST_F(DatabankLines, EmptyAndMissingDatabanks) {
  env.WriteFile(kDb, "");
  // An empty file counts 0, and a query of it or of a missing file gives an empty entry; none of
  // these logs a line.
  EXPECT_EQ(db.CountLines(kDb), 0);
  EXPECT_EQ(db.QueryByLineNumber(kDb, 1).Key, "");
  EXPECT_EQ(db.QueryByLineNumber("C:\\Data\\none.db", 1).Key, "");
  EXPECT_TRUE(LogMessages().empty());
  // Unlike QueryByLineNumber, CountLines throws kFileNotFound for a missing file, again with no
  // log line.
  try {
    db.CountLines("C:\\Data\\none.db");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), ErrorKind::kFileNotFound);
  }
  EXPECT_TRUE(LogMessages().empty());
}

// "red" is held by both "Dark Red" and "red" and answers Shade, the later key; "DARK" matches only
// Colour, a key name matches nothing, and the empty text answers a rather than Empty.
TEST_F(DatabankLines, FindEntryAnswersTheLastKeyWhoseValueHoldsTheText) {
  env.WriteFile(kDb,
                "Colour = Dark Red\r\nShade=red\r\nno entry\r\na = b = c\r\nEmpty=\r\n");
  const struct {
    const char* text;
    const char* key;
  } cases[] = {
      {"red", "Shade"}, {"DARK", "Colour"}, {"Colour", ""},
      {" b = c ", "a"}, {"", "a"},          {"x", ""},
  };
  // Each call logs one line, so log[3] belongs to the fourth case, " b = c ".
  for (const auto& c : cases) EXPECT_EQ(db.FindEntry(kDb, c.text), c.key) << c.text;
  const Lines log = LogMessages();
  EXPECT_EQ(log.front(), "Database C:\\Data\\l.db serial 1 FindEntry [red] ==>> [Shade]");
  EXPECT_EQ(log[3], "Database C:\\Data\\l.db serial 1 FindEntry [ b = c ] ==>> [a]");
  // A missing file logs serial 0 and an empty one serial 1; both answer empty.
  EXPECT_EQ(db.FindEntry("C:\\Data\\none.db", "red"), "");
  env.WriteFile(kDb, "");
  EXPECT_EQ(db.FindEntry(kDb, "red"), "");
  EXPECT_EQ(LogMessages(),
            (Lines{"Database C:\\Data\\none.db serial 0 FindEntry [red] ==>> []",
                   "Database C:\\Data\\l.db serial 1 FindEntry [red] ==>> []"}));
}

TEST_F(DatabankLines, FailingStepsPassOnAndCloseTheFile) {
  env.WriteFile(kDb, "a=1\r\nb=2\r\n");
  const std::pair<FileOp, int> faults[] = {
      {FileOp::kOpen, 1}, {FileOp::kRead, 2}, {FileOp::kStamp, 1}, {FileOp::kClose, 1}};
  for (const auto& [op, nth] : faults) {
    for (int which = 0; which < 3; ++which) {
      // Caches and call counts are reset so that every call reads the file and the fault hits the
      // chosen nth call of its step.
      db.ClearCaches();
      env.ResetCounts();
      env.FailAt(op, nth, ErrorKind::kIoError);
      try {
        if (which == 0) db.QueryByLineNumber(kDb, 2);
        if (which == 1) db.CountLines(kDb);
        if (which == 2) db.FindEntry(kDb, "2");
        // A stamp fault does not reach FindEntry, which takes none.
        EXPECT_TRUE(which == 2 && op == FileOp::kStamp) << which;
      } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::kIoError);
      }
      // Whether the call threw or not, every file it opened must be closed again.
      EXPECT_EQ(env.OpenFileCount(), 0);
    }
  }
}

}  // namespace
}  // namespace kav::testing
