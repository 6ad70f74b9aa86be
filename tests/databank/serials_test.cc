/*
 * Checks numbered entries, keys made of a prefix and a number. NextFreeSerial and AppendSerial
 * find and write the next number, SimpleAddSerial writes one given number, FindSerial and
 * SerialNumberOf look up a value, and RemoveSerial and RemoveAllSerials take entries out. Each
 * test writes a file under C:\Data, calls the databank, and checks the file and the log lines.
 * NumberAfterLetters, which reads the number after a key's letters, is tested on its own. The last
 * test fails single file steps to show that RemoveAllSerials leaves the file either whole or fully
 * done.
 */
#include <gtest/gtest.h>

#include "tests/databank/databank_fixture.h"

namespace kav::testing {
namespace {

using Lines = std::vector<std::string>;
constexpr const char* kDb = "C:\\Data\\s.db";

class DatabankSerials : public DatabankTest {
 protected:
  void SetUp() override {
    MakeFolder("C:\\Data");
    SetUpDatabank();
  }
};

TEST_F(DatabankSerials, AppendTakesTheNextFreeNumberThenTheCache) {
  // Item1 and Item2 exist, so the probe gives 3; once 3 is appended, 4 comes from the cache.
  env.WriteFile(kDb, "Item1=a\r\nItem2=b\r\n");
  EXPECT_EQ(db.NextFreeSerial(kDb, "Item"), 3);
  db.AppendSerial(kDb, "Item", "c");
  LogMessages();
  db.AppendSerial(kDb, "Item", "d");  // 4 from the cache: no probing
  EXPECT_EQ(env.ReadFile(kDb), "Item1=a\r\nItem2=b\r\nItem3=c\r\nItem4=d\r\n");
  const Lines log = LogMessages();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "Database C:\\Data\\s.db Append serial [Item] [d]");
  for (const std::string& line : log) {
    // A Query line here would mean the number was probed again instead of taken from the cache.
    EXPECT_EQ(line.find("Query ["), std::string::npos) << line;
  }
  // An empty file with cleared caches starts again at 1.
  env.WriteFile(kDb, "");
  db.ClearCaches();
  EXPECT_EQ(db.NextFreeSerial(kDb, "Item"), 1);
}

TEST_F(DatabankSerials, AppendNeverWritesOverAnEntry) {
  // A gap: Item3 stands behind a free Item2.
  env.WriteFile(kDb, "Item1=a\r\nItem3=c\r\n");
  db.AppendSerial(kDb, "Item", "b");  // Item2; Item3 is taken, so no slot
  db.AppendSerial(kDb, "Item", "d");  // probes again: Item4
  // Appends go to the end in the order written, so Item2 follows Item3.
  EXPECT_EQ(env.ReadFile(kDb), "Item1=a\r\nItem3=c\r\nItem2=b\r\nItem4=d\r\n");
}

TEST_F(DatabankSerials, SimpleAddSerialReplacesEveryLineOfItsKey) {
  // ITEM7 matches Item7 without case and is replaced; the prefix is trimmed but the value keeps
  // its spaces, and the new line goes to the end.
  env.WriteFile(kDb, "ITEM7=old\r\na=1\r\n");
  db.SimpleAddSerial(kDb, " Item ", " x ", 7);
  EXPECT_EQ(env.ReadFile(kDb), "a=1\r\nItem7= x \r\n");
  // The log shows prefix and value as given, spaces and all.
  EXPECT_EQ(LogMessages().back(),
            "Database C:\\Data\\s.db serial 1 SimpleAddSerial [ Item ], [ x ]");
}

TEST_F(DatabankSerials, FindSerialAndSerialNumberOf) {
  // Values match without case and trimmed: Item1 and MyItem9 both hold red, and MyItem9 is the
  // answer; " blue " matches BLUE.
  env.WriteFile(kDb, "Item1=red\r\nMyItem9=RED\r\nItem4= blue \r\nno entry\r\n");
  EXPECT_EQ(db.FindSerial(kDb, "Item", "red"), "MyItem9");
  EXPECT_EQ(db.SerialNumberOf(kDb, "Item", "red"), 0);  // "em9" holds no number
  EXPECT_EQ(db.FindSerial(kDb, "item", "BLUE"), "Item4");
  EXPECT_EQ(db.SerialNumberOf(kDb, "item", "BLUE"), 4);
  EXPECT_EQ(db.FindSerial(kDb, "Item", "green"), "");
  EXPECT_EQ(db.FindSerial("C:\\Data\\none.db", "Item", "red"), "");
  const Lines log = LogMessages();
  EXPECT_EQ(log.front(), "Database C:\\Data\\s.db serial 1 FindSerial ==>> [MyItem9]");
  EXPECT_EQ(log.back(), "Database C:\\Data\\none.db serial 0 FindSerial ==>> []");
}

TEST(NumberAfterLetters, TheNumberAfterTheLeadingLetters) {
  // Leading letters are skipped, a space or sign may follow, and no letters at all is fine; 2.5
  // gives 2 but 3.5 gives 4, and no digits give 0.
  const std::pair<const char*, int32_t> cases[] = {
      {"Item12", 12}, {"Item 7", 7}, {"Item-3", -3}, {"Item2.5", 2},
      {"12abc", 12},  {"Item", 0},   {"", 0},        {"Item3.5", 4},
  };
  for (const auto& [text, number] : cases)
    EXPECT_EQ(NumberAfterLetters(text), number) << text;
  // A number beyond the range of int32_t throws.
  EXPECT_THROW(NumberAfterLetters("Item9999999999"), Error);
}

TEST_F(DatabankSerials, RemoveSerialClosesTheGap) {
  // Removing a value moves each later serial down by one: removing b from Item1..Item3 turns c
  // into Item2, and removing the last one just drops it.
  const struct {
    const char* before;
    const char* value;
    const char* after;
  } cases[] = {
      {"Item1=a\r\nItem2=b\r\nItem3=c\r\n", "b", "Item1=a\r\nItem2=c\r\n"},
      {"Item1=a\r\nItem2=b\r\nItem3=c\r\n", "c", "Item1=a\r\nItem2=b\r\n"},
      {"Item1=a\r\n", "a", ""},
      // No serial of the list holds it: nothing changes.
      {"Item1=a\r\nItem2=b\r\n", "z", "Item1=a\r\nItem2=b\r\n"},
      {"Item1=a\r\nItem3=z\r\n", "z", "Item1=a\r\nItem3=z\r\n"},
      {"", "a", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " - " + c.value);
    env.WriteFile(kDb, c.before);
    db.ClearCaches();
    db.RemoveSerial(kDb, "Item", c.value);
    EXPECT_EQ(env.ReadFile(kDb), c.after);
  }
}

TEST_F(DatabankSerials, RemoveAllSerials) {
  // Keys holding item in any case go, MyItems and "ITEM total" among them, while the empty line
  // and the line without "=" stay.
  env.WriteFile(
      kDb, "a=1\r\nItem1=x\r\n\r\nno entry\r\nMyItems=y\r\nITEM total = 3\r\nz=2\r\n");
  db.RemoveAllSerials(kDb, " item ");
  EXPECT_EQ(env.ReadFile(kDb), "a=1\r\n\r\nno entry\r\nz=2\r\n");
  const Lines log = LogMessages();
  // The last two log lines are the databank's, with serial 1, and then the swap's, with serial 2.
  EXPECT_EQ(Lines(log.end() - 2, log.end()),
            (Lines{"Database C:\\Data\\s.db serial 1 RemoveAllSerials [ item ]",
                   "Swap serial 2 RemoveAllSerials"}));
  // The swap file is gone once the rewrite is done.
  EXPECT_FALSE(env.Exists("C:\\Tmp\\DSP.Data.s.db.TMP"));
  // A missing databank is logged as not found and nothing is made.
  db.RemoveAllSerials("C:\\Data\\none.db", "Item");
  EXPECT_EQ(
      LogMessages().back(),
      "Database C:\\Data\\none.db serial 0 RemoveAllSerials [Item] DATABANK NOT FOUND!!");
}

TEST_F(DatabankSerials, MissingDatabanks) {
  // All three writers throw kFileNotFound for a missing databank and none creates it;
  // SerialNumberOf just answers 0.
  for (int which = 0; which < 3; ++which) {
    try {
      if (which == 0) db.NextFreeSerial("C:\\Data\\none.db", "Item");
      if (which == 1) db.AppendSerial("C:\\Data\\none.db", "Item", "a");
      if (which == 2) db.SimpleAddSerial("C:\\Data\\none.db", "Item", "a", 1);
      ADD_FAILURE() << which;
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), ErrorKind::kFileNotFound) << which;
    }
  }
  EXPECT_FALSE(env.Exists("C:\\Data\\none.db"));
  EXPECT_EQ(db.SerialNumberOf("C:\\Data\\none.db", "Item", "a"), 0);
}

TEST_F(DatabankSerials, AFailedRemoveAllSerialsKeepsEveryEntry) {
  const std::string before = "a=1\r\nItem1=x\r\nz=2\r\n";
  for (FileOp op :
       {FileOp::kOpen, FileOp::kRead, FileOp::kWrite, FileOp::kClose, FileOp::kDelete}) {
    // A fault on each of the first three calls of each step leaves the file either as it was or
    // with Item1 gone, and no file open.
    for (int nth = 1; nth <= 3; ++nth) {
      env.WriteFile(kDb, before);
      db.ClearCaches();
      env.ResetCounts();
      env.FailAt(op, nth, ErrorKind::kIoError);
      try {
        db.RemoveAllSerials(kDb, "Item");
      } catch (const Error&) {
      }
      // Faults are cleared first, so reading the file for the check cannot fail.
      env.ClearFaults();
      const std::string now = env.ReadFile(kDb);
      EXPECT_TRUE(now == before || now == "a=1\r\nz=2\r\n")
          << static_cast<int>(op) << " #" << nth << ": " << now;
      EXPECT_EQ(env.OpenFileCount(), 0);
    }
  }
}

}  // namespace
}  // namespace kav::testing
