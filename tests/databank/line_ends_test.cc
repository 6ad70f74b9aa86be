// Line ends as every reader of a databank sees them: CR LF, a lone LF and a
// lone CR each end a line, so that no reader sees one line where another
// sees several, and no rewrite drops lines that it took for part of another.
#include <gtest/gtest.h>

#include <functional>

#include "databank/whole_file.h"
#include "tests/databank/databank_fixture.h"

namespace kav::testing {
namespace {

using Lines = std::vector<std::string>;

TEST(DatabankLineEnds, TheWholeFileSplitAndTheLineReaderAgree) {
  const struct {
    const char* bytes;
    Lines lines;
    bool open;          // the last line lacks its end
    size_t last_start;  // where the last line starts
  } cases[] = {
      {"", {}, false, 0},
      {"a=1\r\nb=2\r\n", {"a=1", "b=2"}, false, 10},
      {"a=1\nb=2", {"a=1", "b=2"}, true, 4},
      {"a=1\rb=2\rc=3\r", {"a=1", "b=2", "c=3"}, false, 12},
      {"a=1\rb=2", {"a=1", "b=2"}, true, 4},
      {"\r", {""}, false, 1},
      {"a\r\r\n", {"a", ""}, false, 4},
      {"a\r\rb", {"a", "", "b"}, true, 3},
      {"a\n\rb", {"a", "", "b"}, true, 3},
      {"a\r\n\rb\n", {"a", "", "b"}, false, 6},
  };
  TestEnv env;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)));
    Lines split;
    ForEachLine(c.bytes, [&](std::string_view line) { split.emplace_back(line); });
    EXPECT_EQ(split, c.lines);
    EXPECT_EQ(EndsInOpenLine(c.bytes), c.open);
    EXPECT_EQ(LastLineStart(c.bytes), c.last_start);

    env.WriteFile("C:\\lines.db", c.bytes);
    auto reader = env.OpenForInput("C:\\lines.db");
    Lines read;
    while (!reader->AtEnd()) read.push_back(reader->ReadLine());
    reader->Close();
    EXPECT_EQ(read, c.lines);
  }
}

constexpr const char* kDb = "C:\\Data\\cr.db";
constexpr const char* kCrOnly = "a=1\rb=2\rc=3\r";

class DatabankLoneCr : public DatabankTest {
 protected:
  void SetUp() override {
    MakeFolder("C:\\Data");
    SetUpDatabank(false);
    env.WriteFile(kDb, kCrOnly);
  }

  // Every key's value, read afresh from the file.
  void ExpectValues(const Lines& keys, const Lines& values) {
    db.ClearCaches();
    for (size_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(db.Query(kDb, keys[i]), values[i]) << keys[i];
    }
  }
};

TEST_F(DatabankLoneCr, EveryReadSeesEachLine) {
  ExpectValues({"a", "b", "c"}, {"1", "2", "3"});
  EXPECT_EQ(db.CountLines(kDb), 3);
  const DatabankEntry third = db.QueryByLineNumber(kDb, 3);
  EXPECT_EQ(third.Key, "c");
  EXPECT_EQ(third.Value, "3");
  EXPECT_EQ(db.FindEntry(kDb, "2"), "b");
  const std::vector<DatabankEntry> entries = db.ReadEntries(kDb);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[2].Key, "c");
  EXPECT_EQ(entries[2].Value, "3");
  EXPECT_EQ(env.ReadFile(kDb), kCrOnly);
}

TEST_F(DatabankLoneCr, WritesOfTheFirstKeyKeepTheOthers) {
  const struct {
    const char* what;
    std::function<void()> write;
    const char* after;
    Lines values;  // of a, b, c
  } cases[] = {
      {"removal", [&] { db.RemoveEntry(kDb, "a"); }, "b=2\r\nc=3\r\n", {"", "2", "3"}},
      {"a value that does not fit",
       [&] { db.Set(kDb, "a", "longer"); },
       "b=2\r\nc=3\r\na=longer\r\n",
       {"longer", "2", "3"}},
      {"a value that fits",
       [&] { db.Set(kDb, "a", "9"); },
       "a=9\rb=2\rc=3\r",
       {"9", "2", "3"}},
      // The last line has its end: the new line goes right behind it.
      {"a new key",
       [&] { db.Set(kDb, "d", "4"); },
       "a=1\rb=2\rc=3\rd=4\r\n",
       {"1", "2", "3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    env.WriteFile(kDb, kCrOnly);
    db.ClearCaches();
    c.write();
    EXPECT_EQ(env.ReadFile(kDb), c.after);
    ExpectValues({"a", "b", "c"}, c.values);
  }
}

TEST_F(DatabankLoneCr, ACutLastLineBehindALoneCrIsAllThatGivesWay) {
  // A rewrite died inside its one write: the databank's lines before the cut
  // one end in a lone CR, and its "b" is newer than the swap's.
  env.WriteFile(kDb, "b=5\rk=12");
  const std::string swap = "C:\\Tmp\\DSP.Data.cr.db.TMP";
  env.WriteFile(swap, "b=1\r\nk=12345\r\n");
  SetTick(0.5);
  db.AllocateSwap(kDb);
  EXPECT_EQ(env.ReadFile(kDb), "b=5\rk=12345\r\n");
  EXPECT_FALSE(env.Exists(swap));
}

}  // namespace
}  // namespace kav::testing
