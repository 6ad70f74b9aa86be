// Set and RemoveEntry: every way of writing, with the file and log it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "tests/databank/databank_fixture.h"

namespace kav::testing {
namespace {

using Lines = std::vector<std::string>;

// The databank every case writes; its folder and file name make up the swap name
// C:\Tmp\DSP.Prog.s.cfg.TMP.
constexpr const char* kName = "C:\\Prog\\s.cfg";
// Logged first only by cases that rewrite the whole file through the swap; appending, an already
// recorded value and writing in place log no swap line.
constexpr const char* kSwapLine =
    "Database [C:\\Prog\\s.cfg] ==>> allocated swap [C:\\Tmp\\DSP.Prog.s.cfg.TMP]";

// One row of EveryWayOfWriting: the file before, the key and value handed to Set, the file
// expected after, and the log messages expected in order.
struct SetCase {
  const char* what;
  const char* before;  // nullptr: no file
  const char* key;
  const char* value;
  const char* after;
  // Messages without the time prefix that the log file puts before each line, as GoldenLogOfOneSet
  // shows.
  Lines log;
};

class DatabankSet : public DatabankTest {
 protected:
  void SetUp() override { SetUpDatabank(true); }
};

// Worked case "inscribe shorter, padded": the old value " long value" is 11 bytes, so "ab" is
// padded with nine spaces to 11, and 10 of those 11 bytes differ from the old ones, giving "Bytes
// inscribed 10"; abcd to abXY changes only 2. Keys and values match ignoring case and outer
// spaces, as "already recorded" and "removal" show, yet an append writes them untrimmed while a
// rewrite writes them trimmed at the end of the file.
TEST_F(DatabankSet, EveryWayOfWriting) {
  const SetCase cases[] = {
      {"new file",
       nullptr,
       " File1 ",
       " C:\\a ",
       " File1 = C:\\a \r\n",
       {"Database C:\\Prog\\s.cfg serial 0 Set [ File1 ], [ C:\\a ]",
        " Methods: Appending. ", " Swap serial 0 Set", " Bytes inscribed 0"}},
      {"append",
       "x=1\r\n",
       "k",
       "v",
       "x=1\r\nk=v\r\n",
       {"Database C:\\Prog\\s.cfg serial 0 Set [k], [v]", " Methods: Appending. ",
        " Swap serial 0 Set", " Bytes inscribed 0"}},
      {"append past a last line without its end",
       "x=1",
       "k",
       "v",
       "x=1\r\nk=v\r\n",
       {"Database C:\\Prog\\s.cfg serial 0 Set [k], [v]", " Methods: Appending. ",
        " Swap serial 0 Set", " Bytes inscribed 0"}},
      {"already recorded in other case",
       "k= Value \r\n",
       "K",
       "VALUE",
       "k= Value \r\n",
       {"Database C:\\Prog\\s.cfg serial 0 Set [K], [VALUE]",
        " Methods:  Value already recorded. Aborting write.", " Swap serial 0 Set",
        " Bytes inscribed 0"}},
      {"inscribe same length",
       "a=1\r\nFile1=abcd\r\nz=2\r\n",
       "file1",
       "abXY",
       "a=1\r\nFile1=abXY\r\nz=2\r\n",
       {"Database C:\\Prog\\s.cfg serial 0 Set [file1], [abXY]",
        " Methods: Overwriting existant. Inscribing. ", " Swap serial 0 Set",
        " Bytes inscribed 2"}},
      {"inscribe shorter, padded",
       "no equals here\r\nk = long value\r\nz=2\r\n",
       "k",
       "ab",
       "no equals here\r\nk =ab         \r\nz=2\r\n",
       {"Database C:\\Prog\\s.cfg serial 0 Set [k], [ab         ]",
        " Methods: Overwriting existant. Inscribing. String enlarged (to 11 bytes). ",
        " Swap serial 0 Set", " Bytes inscribed 10"}},
      {"longer value, standard method",
       "a=1\r\nk=v\r\nz=2\r\n",
       " k ",
       " longer ",
       "a=1\r\nz=2\r\nk=longer\r\n",
       {kSwapLine, "Database C:\\Prog\\s.cfg serial 1 Set [ k ], [ longer ]",
        " Methods: Overwriting existant. Doesn't fit in or is empty (using standard "
        "method). ",
        " Swap serial 2 Set", " Bytes inscribed 0"}},
      {"removal",
       "K=1\r\na=2\r\n k =3\r\n",
       "k",
       "",
       "a=2\r\n",
       {kSwapLine, "Database C:\\Prog\\s.cfg serial 1 Set [k], []",
        " Methods: Removing. Doesn't fit in or is empty (using standard method). ",
        " Swap serial 2 Set", " Bytes inscribed 0"}},
      {"value of spaces",
       "k=1\r\n",
       "k",
       "   ",
       "k=\r\n",
       {kSwapLine, "Database C:\\Prog\\s.cfg serial 1 Set [k], [   ]",
        " Methods: Removing. Doesn't fit in or is empty (using standard method). ",
        " Swap serial 2 Set", " Bytes inscribed 0"}},
      {"rewrite drops blank, empty-key and empty-value lines",
       "text line\r\n\r\n   \r\n=x\r\nq=\r\nK=1\r\nk=2\r\n",
       "k",
       "new value",
       "text line\r\nk=new value\r\n",
       {kSwapLine, "Database C:\\Prog\\s.cfg serial 1 Set [k], [new value]",
        " Methods: Overwriting existant. Doesn't fit in or is empty (using standard "
        "method). ",
        " Swap serial 2 Set", " Bytes inscribed 0"}},
      {"removing the only entry",
       "k=1\r\n",
       "k",
       "",
       "",
       {kSwapLine, "Database C:\\Prog\\s.cfg serial 1 Set [k], []",
        " Methods: Removing. Doesn't fit in or is empty (using standard method). ",
        " Swap serial 2 Set", " Bytes inscribed 0"}},
      {"removing from an empty file",
       "",
       "k",
       "",
       "",
       {kSwapLine, "Database C:\\Prog\\s.cfg serial 1 Set [k], []",
        " Methods: Removing. Doesn't fit in or is empty (using standard method). ",
        " Swap serial 2 Set", " Bytes inscribed 0"}},
  };
  // Each case starts from its own file; with no before content, an earlier case's file is removed
  // so that Set must create it.
  for (const SetCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.before) {
      env.WriteFile(kName, c.before);
    } else if (env.Exists(kName)) {
      std::filesystem::remove(env.HostPath(kName));
    }
    // Cleared so that the write cache left by an earlier case with the same key cannot answer Set
    // without reading the new file.
    db.ClearCaches();
    db.Set(kName, c.key, c.value);
    EXPECT_EQ(env.ReadFile(kName), c.after);
    EXPECT_EQ(LogMessages(), c.log);
    // Every way of writing, rewrites included, must leave no swap file behind and no file handle
    // open.
    EXPECT_FALSE(env.Exists("C:\\Tmp\\DSP.Prog.s.cfg.TMP"));
    EXPECT_EQ(env.OpenFileCount(), 0);
  }
}

// Shows the log file itself: each message is preceded by the fixture's fixed time and "| ", and
// ends in CR LF.
TEST_F(DatabankSet, GoldenLogOfOneSet) {
  db.Set(kName, "File1", "C:\\a");
  EXPECT_EQ(
      env.ReadFile(kLog),
      "12-11-2024 22:17:05| Database C:\\Prog\\s.cfg serial 0 Set [File1], [C:\\a]\r\n"
      "12-11-2024 22:17:05|  Methods: Appending. \r\n"
      "12-11-2024 22:17:05|  Swap serial 0 Set\r\n"
      "12-11-2024 22:17:05|  Bytes inscribed 0\r\n");
}

TEST_F(DatabankSet, RepeatedRequestIsAnsweredByTheWriteCacheWithoutOpeningAFile) {
  db.Set(kName, "k", "v");
  LogMessages();
  env.ResetCounts();
  // Key and value are trimmed before the write cache is asked, so this request matches the slot
  // filled by the first Set.
  db.Set(kName, " k ", " v ");
  EXPECT_EQ(env.CallCount(FileOp::kOpen), 1);  // the log's line only
  EXPECT_EQ(LogMessages(),
            Lines{"Database C:\\Prog\\s.cfg Set [k] ==>> DeCached from write cache [v] "
                  "value already recorded"});
  // Another value, or a changed file, misses the slot.
  db.Set(kName, "k", "V");
  // "V" differs from the cached "v" only in case, so the cache misses, yet reading the file finds
  // the value already recorded.
  EXPECT_EQ(LogMessages()[1], " Methods:  Value already recorded. Aborting write.");
  env.WriteFile(kName, "k=v\r\nother=1\r\n");
  // The same request misses again because the file changed after the slot was filled.
  db.Set(kName, "k", "v");
  EXPECT_EQ(LogMessages()[1], " Methods:  Value already recorded. Aborting write.");
}

// abcdef is six bytes, so x is padded with five spaces; Query trims the padding, and the line
// after it keeps its offset.
TEST_F(DatabankSet, PaddedValueKeepsPositionsAndIsAnsweredTrimmed) {
  env.WriteFile(kName, "k=abcdef\r\nz=last\r\n");
  db.Set(kName, "k", "x");
  EXPECT_EQ(env.ReadFile(kName), "k=x     \r\nz=last\r\n");
  db.ClearCaches();
  EXPECT_EQ(db.Query(kName, "k"), "x");
  EXPECT_EQ(db.Query(kName, "z"), "last");
  // Back to the original length: inscribed again, not rewritten.
  db.Set(kName, "k", "abcdef");
  EXPECT_EQ(env.ReadFile(kName), "k=abcdef\r\nz=last\r\n");
}

// The in-place write lands on the k line even when each line ends in LF alone, one byte shorter
// than CR LF.
TEST_F(DatabankSet, InscribesAtTheRightPlaceInFilesWithLfEndings) {
  env.WriteFile(kName, "a=1\nk=old\nz=2\n");
  db.Set(kName, "k", "new");
  EXPECT_EQ(env.ReadFile(kName), "a=1\nk=new\nz=2\n");
}

// An empty or blank databank name, a blank key, or a name that is a folder leaves the file as it
// was, logs nothing and raises no error.
TEST_F(DatabankSet, NamesThatWriteNothing) {
  env.WriteFile(kName, "k=v\r\n");
  db.Set("", "k", "x");
  db.Set("  ", "k", "x");
  db.Set(kName, "  ", "x");
  db.Set("C:\\Prog\\", "k", "x");
  EXPECT_EQ(env.ReadFile(kName), "k=v\r\n");
  EXPECT_EQ(LogMessages(), Lines{});
}

// Six messages: RemoveEntry's own line with serial 0, the swap line, then the Set line with serial
// 1 and an empty value, followed by its three method lines.
TEST_F(DatabankSet, RemoveEntryLogsItsLineFirst) {
  env.WriteFile(kName, "a=1\r\nk=v\r\n");
  db.RemoveEntry(kName, " k ");
  EXPECT_EQ(env.ReadFile(kName), "a=1\r\n");
  const Lines log = LogMessages();
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[0], "Database C:\\Prog\\s.cfg serial 0 RemoveEntry [ k ]");
  EXPECT_EQ(log[2], "Database C:\\Prog\\s.cfg serial 1 Set [ k ], []");
}

// The swap is allocated before the missing file is noticed, so its name lacks the file name; the
// databank is not created.
TEST_F(DatabankSet, RemovalFromAMissingDatabankFailsAndWritesNothing) {
  try {
    db.RemoveEntry(kName, "k");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), ErrorKind::kFileNotFound);
  }
  EXPECT_FALSE(env.Exists(kName));
  EXPECT_EQ(
      LogMessages(),
      (Lines{"Database C:\\Prog\\s.cfg serial 0 RemoveEntry [k]",
             "Database [C:\\Prog\\s.cfg] ==>> allocated swap [C:\\Tmp\\DSP.Prog..TMP]"}));
}

TEST_F(DatabankSet, AValueOfBlanksForAMissingDatabankIsARemovalThatFails) {
  // A blank value removes the key: from a databank that is not there it fails
  // at once, without looking again for a file that went meanwhile.
  for (const char* value : {"", "   "}) {
    try {
      db.Set(kName, "k", value);
      ADD_FAILURE() << "no error for [" << value << "]";
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), ErrorKind::kFileNotFound) << "[" << value << "]";
    }
    EXPECT_FALSE(env.Exists(kName));
    const Lines log = LogMessages();
    EXPECT_EQ(std::count(log.begin(), log.end(),
                         "Database [C:\\Prog\\s.cfg] ==>> allocated swap "
                         "[C:\\Tmp\\DSP.Prog..TMP]"),
              1)
        << "[" << value << "]";
  }
}

// Another program rewrites the databank between our look and our write.
using DatabankSetRace = DatabankTest;

// Plays that program once: the first time the databank is opened `how`, it
// becomes `content`. The flag tells whether the moment came.
std::shared_ptr<bool> RewriteOnFirstOpen(TestEnv& env, ScriptedEnv& scripted,
                                         const std::string& how,
                                         const std::string& content) {
  // Shared so that the hook stored in scripted and the caller read the same flag after this
  // function returns; env is captured by reference and must outlive the hook.
  auto raced = std::make_shared<bool>(false);
  scripted.SetOpenHook(
      [&env, how, content, raced](const std::string& path, const std::string& h) {
        // Fires once, on the first open of kName in the given mode; later opens, and opens of
        // other files, pass untouched.
        if (path == kName && h == how && !*raced) {
          *raced = true;
          env.WriteFile(kName, content);
        }
      });
  return raced;
}

// The rewrite moves k=old one byte later, behind zz=9 instead of a=1, yet "new" still lands on the
// k line and the other lines stay as they are.
TEST_F(DatabankSetRace, InscriptionIntoAMovedLineLooksAgain) {
  SetUpDatabank(false);
  env.WriteFile(kName, "a=1\r\nk=old\r\n");
  const auto raced =
      RewriteOnFirstOpen(env, scripted, "binary", "zz=9\r\nk=old\r\na=1\r\n");
  db.Set(kName, "k", "new");
  EXPECT_TRUE(*raced);
  EXPECT_EQ(env.ReadFile(kName), "zz=9\r\nk=new\r\na=1\r\n");
}

// The rewrite fires on the append's open, so the append still goes at the end while the older k
// line is also set.
TEST_F(DatabankSetRace, AppendBehindAnOlderLineOfTheKeyIsRedone) {
  SetUpDatabank(false);
  env.WriteFile(kName, "a=1\r\n");
  // A rewrite by another program brings an older line of the key back in.
  const auto raced = RewriteOnFirstOpen(env, scripted, "append", "k=older\r\na=1\r\n");
  db.Set(kName, "k", "value");
  EXPECT_TRUE(*raced);
  // Looked at again, the older line takes the value in place.
  EXPECT_EQ(env.ReadFile(kName), "k=value\r\na=1\r\nk=value\r\n");
  db.ClearCaches();
  EXPECT_EQ(db.Query(kName, "k"), "value");
}

}  // namespace
}  // namespace kav::testing
