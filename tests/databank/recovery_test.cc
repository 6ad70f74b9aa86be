// Nothing lost when a writer dies, when another program writes at the same
// moment, or when a write fails halfway: the databank keeps every entry that
// a finished write left, and refuses what would break its lines.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

#include "platform/service_log.h"
#include "tests/databank/databank_fixture.h"

namespace kav::testing {
namespace {

constexpr const char* kName = "C:\\Prog\\s.cfg";
constexpr const char* kSwap = "C:\\Tmp\\DSP.Prog.s.cfg.TMP";
constexpr const char* kBefore = "a=1\r\nk=v\r\nnote\r\nz=2\r\n";

using DatabankRecovery = DatabankTest;

const FileOp kOps[] = {FileOp::kOpen,   FileOp::kRead,   FileOp::kWrite, FileOp::kClose,
                       FileOp::kRename, FileOp::kDelete, FileOp::kSize,  FileOp::kStamp};

// A rewrite (Set of a longer value) that dies at call `nth` of `op`, with
// `landing` bytes of a dying write landing first. Another program then
// appends and rewrites: every entry the dead writer did not change reads as
// before. False when the rewrite does not call `op` that often.
bool KillAndRecover(FileOp op, int nth, std::optional<int64_t> landing) {
  const std::string trace = "op " + std::to_string(static_cast<int>(op)) + " #" +
                            std::to_string(nth) + ", landing " +
                            (landing ? std::to_string(*landing) : "-");
  TestEnv base;
  std::filesystem::create_directories(base.HostPath("C:\\Tmp"));
  base.WriteFile("C:\\FileLoc", "Temporary path=C:\\Tmp\r\n");
  base.WriteFile(kName, kBefore);
  {
    Databank dying(base);
    dying.InitDatabank();
    base.ResetCounts();
    base.faults().KillAt(op, nth, landing);
    try {
      dying.Set(kName, "k", "longer");
    } catch (const Error&) {
    }
    if (!base.faults().dead()) {
      base.ResetCounts();
      EXPECT_EQ(Databank(base).Query(kName, "k"), "longer") << trace;
      return false;
    }
  }
  base.ResetCounts();  // another program, on the same files
  Databank other(base);
  other.InitDatabank();
  other.Set(kName, "new", "1");
  other.Set(kName, "new", "a much longer value");  // a rewrite, which waits out the swap
  const std::string k = other.Query(kName, "k");
  EXPECT_TRUE(k == "v" || k == "longer") << trace << ": k=" << k;
  EXPECT_EQ(base.ReadFile(kName).back(), '\n') << trace;
  EXPECT_EQ(other.Query(kName, "z"), "2") << trace;
  EXPECT_EQ(other.Query(kName, "a"), "1") << trace;
  EXPECT_EQ(other.Query(kName, "new"), "a much longer value") << trace;
  EXPECT_NE(base.ReadFile(kName).find("note\r\n"), std::string::npos) << trace;
  EXPECT_FALSE(base.Exists(kSwap)) << trace;
  return true;
}

// Kill points: after the move to the swap, after the new file is made, in the
// middle of the copy, before the new line, before the swap is removed; and
// every other step of the rewrite.
TEST(DatabankKills, AWriterKilledAtAnyStepOfARewriteLosesNothing) {
  const std::optional<int64_t> whole;
  const std::optional<int64_t> landings[] = {0, 5, -10 /* all but "k=longer" */, -1};
  int kills = 0;
  for (FileOp op : kOps) {
    for (int nth = 1;; ++nth) {
      if (!KillAndRecover(op, nth, whole)) break;
      ++kills;
      if (op != FileOp::kWrite) continue;
      for (const auto& landing : landings) kills += KillAndRecover(op, nth, landing);
    }
  }
  EXPECT_GT(kills, 10);
}

TEST_F(DatabankRecovery, AFailedAppendIsCutBack) {
  // On a full disk part of the line lands before the write fails.
  for (int64_t landing : {1, 4, 9, -2, -1}) {
    SCOPED_TRACE(landing);
    TestEnv base;
    std::filesystem::create_directories(base.HostPath("C:\\Tmp"));
    base.WriteFile("C:\\FileLoc", "Temporary path=C:\\Tmp\r\n");
    base.WriteFile(kName, "a=1\r\n");
    Databank bank(base);
    bank.InitDatabank();
    base.ResetCounts();
    base.faults().FailWriteAt(1, landing, ErrorKind::kIoError);
    try {
      bank.Set(kName, "n", "1000000000");
      FAIL() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), ErrorKind::kIoError);
    }
    EXPECT_EQ(base.ReadFile(kName), "a=1\r\n");
    EXPECT_EQ(bank.Query(kName, "n"), "");
    bank.Set(kName, "n", "1000000000");
    EXPECT_EQ(bank.Query(kName, "n"), "1000000000");
  }
}

struct RaceCase {
  const char* what;
  const char* before;
  const char* key;
  const char* value;
  // What another program's rewrite leaves at the moment our write is
  // checked: made from what it read before our write, with a change of its own.
  const char* replaced_by;
  const char* after;
};

TEST_F(DatabankRecovery, AWriteThatAnotherProgramsRewriteUndidIsDoneAgain) {
  const RaceCase cases[] = {
      {"inscribed", "a=1\r\nk=old\r\nz=2\r\n", "k", "new",
       "a=1\r\nk=old\r\nz=2\r\nq=9\r\n", "a=1\r\nk=new\r\nz=2\r\nq=9\r\n"},
      {"appended", "a=1\r\n", "k", "new", "a=1\r\nq=9\r\n", "a=1\r\nq=9\r\nk=new\r\n"},
      {"appended, the file gone for good", "a=1\r\n", "k", "new", nullptr, "k=new\r\n"},
  };
  for (const RaceCase& c : cases) {
    SCOPED_TRACE(c.what);
    SetUpDatabank(false);
    env.WriteFile(kName, c.before);
    bool raced = false;
    // Our write is checked by reading its bytes back: just before that, the
    // other program's rewrite has replaced the file.
    scripted.SetOpenHook([&](const std::string& path, const std::string& how) {
      if (raced || path != kName || how != "binary") return;
      if (env.ReadFile(kName).find(std::string(c.key) + "=" + c.value) ==
          std::string::npos) {
        return;
      }
      raced = true;
      if (c.replaced_by) {
        env.WriteFile(kName, c.replaced_by);
      } else {
        std::filesystem::remove(env.HostPath(kName));
      }
    });
    db.Set(kName, c.key, c.value);
    scripted.SetOpenHook(nullptr);
    EXPECT_TRUE(raced);
    EXPECT_EQ(env.ReadFile(kName), c.after);
  }
}

TEST_F(DatabankRecovery, EveryLookAgainIsBounded) {
  // A file whose size is not what can be read from it (as under /proc):
  // Set gives up instead of looking forever.
  SetUpDatabank(false);
  env.WriteFile(kName, "a=1\r\n");
  scripted.SetSizeHook([&](const std::string& path) {
    if (path == kName) env.WriteFile(kName, env.ReadFile(kName) + "x");
  });
  try {
    db.Set(kName, "k", "v");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), ErrorKind::kIoError);
    EXPECT_NE(std::string(e.what()).find(std::to_string(kMaxWriteAttempts) + " attempts"),
              std::string::npos)
        << e.what();
  }
}

TEST_F(DatabankRecovery, KeysAndValuesThatWouldBreakALineAreRefused) {
  SetUpDatabank(false);
  env.WriteFile(kName, "STATUS=good\r\n");
  const struct {
    const char* key;
    const char* value;
  } refused[] = {
      {"inj", "x\r\nSTATUS=evil"},
      {"inj", "x\nSTATUS=evil"},
      {"inj", "x\ry"},
      {"a=b", "1"},
      {"a\r\nb", "1"},
      {"a\nb", "1"},
      {"a\rb", "1"},
  };
  // Set, and a serial added in place of its key: both write an entry line.
  const std::function<void(const char*, const char*)> writers[] = {
      [&](const char* key, const char* value) { db.Set(kName, key, value); },
      [&](const char* key, const char* value) {
        db.SimpleAddSerial(kName, key, value, 1);
      },
  };
  for (const auto& write : writers) {
    for (const auto& r : refused) {
      try {
        write(r.key, r.value);
        ADD_FAILURE() << r.key << " / " << r.value << ": stored";
      } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::kInvalidArgument);
      }
    }
  }
  EXPECT_EQ(env.ReadFile(kName), "STATUS=good\r\n");
  EXPECT_EQ(db.Query(kName, "STATUS"), "good");
  // "=" in a value is fine: only the first "=" of a line parts it.
  db.Set(kName, "formula", "a=b");
  EXPECT_EQ(db.Query(kName, "formula"), "a=b");
}

TEST_F(DatabankRecovery, TwoProgramsStartingTheSameLogAtOnceBothSucceed) {
  const std::string log = "C:\\Prog\\Database_IO.log";
  const struct {
    const char* what;
    bool rotate;
  } cases[] = {{"rotating", true}, {"deleting", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    env.WriteFile(log, "earlier run\r\n");
    env.WriteFile(log + ".x", "older run\r\n");
    bool other_went = false;
    // The other program does each step the moment after we looked.
    scripted.SetFindHook([&](const std::string& pattern, bool found) {
      if (!found || other_went) return;
      if (pattern == log + ".x" || (pattern == log && !c.rotate)) {
        std::filesystem::remove(env.HostPath(pattern));
        if (pattern == log) other_went = true;
      } else if (pattern == log) {
        std::filesystem::rename(env.HostPath(log), env.HostPath(log + ".x"));
        other_went = true;
      }
    });
    ServiceLog service(scripted, "Database_IO.log");
    service.Start(c.rotate);
    scripted.SetFindHook(nullptr);
    EXPECT_TRUE(other_went);
    EXPECT_TRUE(service.on());
    EXPECT_FALSE(env.Exists(log));
  }
}

}  // namespace
}  // namespace kav::testing
