// Every file step of every operation made to fail, once and from then on,
// and every write made to fail after part of it landed: the error reaches the
// caller with its kind, and no file stays open. A step that fails whole
// leaves the databank with its previous content or the complete new one; a
// write cut halfway may leave a cut line, but every entry the operation does
// not change stays in the databank or its swap.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "tests/databank/databank_fixture.h"

namespace kav::testing {
namespace {

constexpr const char* kName = "C:\\Prog\\s.cfg";
constexpr const char* kSwap = "C:\\Tmp\\DSP.Prog.s.cfg.TMP";
constexpr ErrorKind kInjected = ErrorKind::kIoError;

struct Scenario {
  const char* what;
  const char* file;    // the databank the operation changes
  const char* before;  // nullptr: the file does not exist
  const char* after;   // its content once the operation completed
  std::function<void(Databank&)> run;
  bool set_up = true;             // InitDatabank runs before the counted operation
  bool leftover = false;          // a leftover swap waits to be timed out
  const char* between = nullptr;  // a content the operation passes through
};

const FileOp kOps[] = {FileOp::kOpen,   FileOp::kRead,   FileOp::kWrite, FileOp::kClose,
                       FileOp::kRename, FileOp::kDelete, FileOp::kSize,  FileOp::kStamp};

// How much of a failing write lands first: nothing, its first byte, all but
// the line end, all but the last byte.
const int64_t kLandings[] = {0, 1, -2, -1};

const char* OpName(FileOp op) {
  switch (op) {
    case FileOp::kOpen:
      return "open";
    case FileOp::kRead:
      return "read";
    case FileOp::kWrite:
      return "write";
    case FileOp::kClose:
      return "close";
    case FileOp::kRename:
      return "rename";
    case FileOp::kDelete:
      return "delete";
    case FileOp::kSize:
      return "size";
    case FileOp::kStamp:
      return "stamp";
  }
  return "?";
}

std::vector<Scenario> Scenarios() {
  return {
      {"Set into a new file", kName, nullptr, "k=v\r\n",
       [](Databank& db) { db.Set(kName, "k", "v"); }},
      {"Set by appending", kName, "a=1\r\n", "a=1\r\nk=v\r\n",
       [](Databank& db) { db.Set(kName, "k", "v"); }},
      {"Set already recorded", kName, "k=v\r\n", "k=v\r\n",
       [](Databank& db) { db.Set(kName, "k", "V"); }},
      {"Set from the write cache", kName, "a=1\r\n", "a=1\r\nk=v\r\n",
       [](Databank& db) {
         // Only the second call is expected to answer from the cache; the
         // first may fail as well.
         db.Set(kName, "k", "v");
         db.Set(kName, "k", "v");
       }},
      {"Set by inscribing", kName, "a=1\r\nk=old\r\nz=2\r\n", "a=1\r\nk=new\r\nz=2\r\n",
       [](Databank& db) { db.Set(kName, "k", "new"); }},
      {"Set by inscribing with padding", kName, "k=older\r\nz=2\r\n",
       "k=new  \r\nz=2\r\n", [](Databank& db) { db.Set(kName, "k", "new"); }},
      {"Set by the standard method", kName, "a=1\r\nk=v\r\nno entry\r\nz=2\r\n",
       "a=1\r\nno entry\r\nz=2\r\nk=longer\r\n",
       [](Databank& db) { db.Set(kName, "k", "longer"); }},
      {"RemoveEntry", kName, "a=1\r\nk=v\r\nz=2\r\n", "a=1\r\nz=2\r\n",
       [](Databank& db) { db.RemoveEntry(kName, "k"); }},
      {"RemoveEntry from a missing databank", kName, nullptr, nullptr,
       [](Databank& db) { db.RemoveEntry(kName, "k"); }},
      {"Query reading the file", kName, "a=1\r\nk=v\r\n", "a=1\r\nk=v\r\n",
       [](Databank& db) {
         if (db.Query(kName, "k") != "v") throw std::logic_error("wrong answer");
       }},
      {"Query from the caches", kName, "a=1\r\nk=v\r\n", "a=2\r\nk=v\r\n",
       [](Databank& db) {
         db.Query(kName, "k");
         db.Query(kName, "k");
         db.Set(kName, "a", "2");
         db.Query(kName, "a");
       }},
      {"Query removing an empty entry", kName, "a=1\r\nk=\r\nz=2\r\n", "a=1\r\nz=2\r\n",
       [](Databank& db) { db.Query(kName, "k"); }},
      {"InitDatabank storing TempDir", "C:\\FileLoc", nullptr,
       "Temporary path=C:\\Tmp\r\n", [](Databank& db) { db.InitDatabank(); }, false},
      {"first name resolution", "C:\\FileLoc", "other=1\r\n",
       "other=1\r\nTemporary path=C:\\Tmp\r\n",
       [](Databank& db) { db.Query(kName, "k"); }, false},
      // The leftover's line is taken in first.
      {"standard method after a leftover swap", kName, "k=v\r\n",
       "leftover\r\nk=longer\r\n", [](Databank& db) { db.Set(kName, "k", "longer"); },
       true, true, "k=v\r\nleftover\r\n"},
      {"RemoveAllSerials", kName, "a=1\r\nItem1=x\r\n\r\nItem2=y\r\nz=2\r\n",
       "a=1\r\n\r\nz=2\r\n", [](Databank& db) { db.RemoveAllSerials(kName, "Item"); }},
      // The key is removed first, then the new line appended.
      {"SimpleAddSerial", kName, "a=1\r\nItem7=old\r\n", "a=1\r\nItem7=x\r\n",
       [](Databank& db) { db.SimpleAddSerial(kName, "Item", "x", 7); }, true, false,
       "a=1\r\n"},
      {"EnsureDatabank of a new one", kName, nullptr,
       "INTERNAL FLAG = EXISTS!\r\nTDS = 22:17:05 12-11-2024\r\n",
       [](Databank& db) { db.EnsureDatabank(kName); }},
      {"EnsureDatabank of an existing one", kName, "TDS=x\r\n",
       "TDS=x\r\nINTERNAL FLAG=EXISTS!\r\n",
       [](Databank& db) { db.EnsureDatabank(kName); }},
  };
}

// A fresh environment holding the scenario's files, with the operation's
// set-up done; logging on or off.
struct Stage {
  TestEnv env;
  ScriptedEnv scripted{env};
  Databank db{scripted};

  Stage(const Scenario& s, bool logging) {
    std::filesystem::create_directories(env.HostPath("C:\\Tmp"));
    env.SetEnvironment("TEMP", "C:\\Tmp");
    if (s.set_up) env.WriteFile("C:\\FileLoc", "Temporary path=C:\\Tmp\r\n");
    if (s.before) env.WriteFile(s.file, s.before);
    if (logging) db.StartDatabankLog(true);
    if (s.set_up) db.InitDatabank();
    if (s.leftover) {
      env.WriteFile(kSwap, "leftover\r\n");
      scripted.SetClockHook([this] { env.Advance(0.5); });
    }
    env.ResetCounts();
  }

  std::optional<std::string> Content(const char* file) const {
    if (!env.Exists(file)) return std::nullopt;
    return env.ReadFile(file);
  }
};

std::vector<std::string> Entries(const std::optional<std::string>& text) {
  std::vector<std::string> entries;
  if (!text) return entries;
  size_t start = 0;
  while (start < text->size()) {
    size_t end = text->find("\r\n", start);
    if (end == std::string::npos) end = text->size();
    entries.push_back(text->substr(start, end - start));
    start = end + 2;
  }
  return entries;
}

bool Holds(const std::vector<std::string>& entries, const std::string& entry) {
  return std::find(entries.begin(), entries.end(), entry) != entries.end();
}

// After a write cut halfway: every entry that the operation leaves as it was
// is still in the databank or in its swap.
void ExpectEntriesKept(const Scenario& s, Stage& stage, const std::string& trace) {
  const auto in_databank = Entries(stage.Content(s.file));
  const auto in_swap = Entries(stage.Content(kSwap));
  const auto after =
      Entries(s.after ? std::optional<std::string>(s.after) : std::nullopt);
  for (const std::string& entry :
       Entries(s.before ? std::optional<std::string>(s.before) : std::nullopt)) {
    if (!Holds(after, entry)) continue;
    EXPECT_TRUE(Holds(in_databank, entry) || Holds(in_swap, entry))
        << trace << ": lost " << entry << "; databank holds "
        << stage.Content(s.file).value_or("(no file)");
  }
}

void ExpectNothingLost(const Scenario& s, Stage& stage, const std::string& trace) {
  const auto content = stage.Content(s.file);
  const std::optional<std::string> before =
      s.before ? std::optional<std::string>(s.before) : std::nullopt;
  const std::optional<std::string> after =
      s.after ? std::optional<std::string>(s.after) : std::nullopt;
  // A file that an append created before its write failed holds nothing:
  // it reads as the missing databank it was.
  const bool empty_for_missing = !before && content == std::string();
  const bool between = s.between != nullptr && content == std::string(s.between);
  EXPECT_TRUE(content == before || content == after || empty_for_missing || between)
      << trace << ": databank holds " << content.value_or("(no file)");
  if (s.leftover) {
    // The leftover's line is still in its swap or taken into the databank.
    EXPECT_TRUE(Holds(Entries(stage.Content(kSwap)), "leftover") ||
                Holds(Entries(content), "leftover"))
        << trace << ": leftover swap content lost";
  } else if (content == after && stage.env.Exists(kSwap) && s.before) {
    // A rewrite that completed but could not delete its swap keeps the
    // previous content there.
    EXPECT_EQ(stage.env.ReadFile(kSwap), s.before) << trace;
  }
}

// Runs the scenario's operation, which must fail with the injected error and
// leave no file open.
void RunFailing(const Scenario& s, Stage& stage, const std::string& trace) {
  try {
    s.run(stage.db);
    ADD_FAILURE() << trace << ": no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), kInjected) << trace << ": " << e.what();
    EXPECT_NE(std::string(e.what()).find("injected failure"), std::string::npos)
        << trace << ": " << e.what();
  }
  EXPECT_EQ(stage.env.OpenFileCount(), 0) << trace;
}

TEST(DatabankFaults, EveryFileStepOnceAndFromThenOn) {
  int injected_runs = 0;
  for (const Scenario& s : Scenarios()) {
    for (bool logging : {false, true}) {
      // A clean run: what the operation leaves, and how often it calls each step.
      std::map<FileOp, int> calls;
      {
        Stage clean(s, logging);
        if (s.after) {
          s.run(clean.db);
          EXPECT_EQ(clean.Content(s.file), std::optional<std::string>(s.after)) << s.what;
        } else {
          EXPECT_THROW(s.run(clean.db), Error) << s.what;
        }
        EXPECT_EQ(clean.env.OpenFileCount(), 0) << s.what;
        for (FileOp op : kOps) calls[op] = clean.env.CallCount(op);
      }
      for (FileOp op : kOps) {
        for (int nth = 1; nth <= calls[op]; ++nth) {
          for (bool persistent : {false, true}) {
            const std::string trace = std::string(s.what) + (logging ? ", logging" : "") +
                                      ", " + OpName(op) + " #" + std::to_string(nth) +
                                      (persistent ? " on" : " once");
            Stage stage(s, logging);
            stage.env.FailAt(op, nth, kInjected, persistent);
            RunFailing(s, stage, trace);
            ExpectNothingLost(s, stage, trace);
            ++injected_runs;
            if (op != FileOp::kWrite) continue;
            for (int64_t landing : kLandings) {
              const std::string cut_trace =
                  trace + ", landing " + std::to_string(landing) + " bytes";
              Stage cut(s, logging);
              cut.env.faults().FailWriteAt(nth, landing, kInjected, persistent);
              RunFailing(s, cut, cut_trace);
              ExpectEntriesKept(s, cut, cut_trace);
              ++injected_runs;
            }
          }
        }
      }
    }
  }
  EXPECT_GT(injected_runs, 500);
}

TEST(DatabankFaults, SetAfterAFailedRewriteFindsThePreviousContent) {
  // The rewrite failed halfway through its copy: the databank must read as
  // before, and the next rewrite must not wait on a leftover.
  const Scenario s = Scenarios()[6];
  Stage stage(s, true);
  stage.env.FailAt(FileOp::kWrite, 2, kInjected);  // the second copied line
  EXPECT_THROW(stage.db.Set(kName, "k", "longer"), Error);
  EXPECT_EQ(stage.env.ReadFile(kName), s.before);
  EXPECT_FALSE(stage.env.Exists(kSwap));
  EXPECT_EQ(stage.db.Query(kName, "z"), "2");
  stage.db.Set(kName, "k", "longer");
  EXPECT_EQ(stage.env.ReadFile(kName), s.after);
}

}  // namespace
}  // namespace kav::testing
