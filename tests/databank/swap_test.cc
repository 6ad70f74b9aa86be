// Swap names, the wait on a swap file and what a rewrite leaves when another
// program holds the swap name.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/databank/databank_fixture.h"

namespace kav::testing {
namespace {

using Lines = std::vector<std::string>;
using DatabankSwap = DatabankTest;

constexpr const char* kName = "C:\\Prog\\s.cfg";
constexpr const char* kSwap = "C:\\Tmp\\DSP.Prog.s.cfg.TMP";

TEST_F(DatabankSwap, SwapNames) {
  SetUpDatabank(false);
  MakeFolder("D:\\Data\\Sub");
  env.WriteFile("C:\\Prog\\Vetrix.cfg", "");
  env.WriteFile("D:\\Data\\Sub\\list.db", "");
  env.WriteFile("C:\\root.db", "");
  env.WriteFile("C:\\Prog\\\\STATUS", "");
  struct {
    const char* name;
    const char* swap;
  } cases[] = {
      {"C:\\FileLoc", "C:\\Tmp\\DSP.Root.FileLoc.TMP"},
      {"C:\\Prog\\Vetrix.cfg", "C:\\Tmp\\DSP.Prog.Vetrix.cfg.TMP"},
      {"D:\\Data\\Sub\\list.db", "C:\\Tmp\\DSP.Sub.list.db.TMP"},
      {"C:\\Prog\\missing.cfg", "C:\\Tmp\\DSP.Prog..TMP"},  // no file: no file name
      {"\\STATUS", "C:\\Tmp\\DSP.Root.STATUS.TMP"},
      {"Prog\\Vetrix.cfg", "C:\\Tmp\\DSP.Prog..TMP"},  // C:\Prog\Prog\Vetrix.cfg
      {"C:\\root.db", "C:\\Tmp\\DSP.C_.root.db.TMP"},  // a drive's ":" cannot stay
  };
  for (const auto& c : cases) EXPECT_EQ(db.AllocateSwap(c.name), c.swap) << c.name;
  try {
    db.AllocateSwap("Vetrix.cfg");
    FAIL() << "a name without folder got a swap name";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), ErrorKind::kInvalidArgument);
  }
}

TEST_F(DatabankSwap, WaitsForTheSwapToGo) {
  SetUpDatabank(true);
  env.WriteFile(kName, "k=v\r\n");
  env.WriteFile(kSwap, "another program's copy");
  SetTick(0.25);
  int looks = 0;
  scripted.SetFindHook([&](const std::string& pattern, bool found) {
    // The other program finishes after nine looks, about 2.5 seconds.
    if (pattern == kSwap && found && ++looks == 9) {
      std::filesystem::remove(env.HostPath(kSwap));
    }
  });
  EXPECT_EQ(db.AllocateSwap(kName), kSwap);
  const Lines log = LogMessages(false);
  const std::string waiting =
      "!!! Swap conflict [C:\\Tmp\\DSP.Prog.s.cfg.TMP] Waiting...";
  // About once a second, the first at once.
  EXPECT_EQ(log, (Lines{waiting, waiting, waiting,
                        "Database [C:\\Prog\\s.cfg] ==>> allocated swap "
                        "[C:\\Tmp\\DSP.Prog.s.cfg.TMP]"}));
}

struct TimeoutCase {
  const char* what;
  bool logging;
  bool databank_exists;
  const char* stale_kept_at;  // where the leftover's content goes
  const char* where_line;
};

TEST_F(DatabankSwap, LeftoverSwapIsMovedNeverDeleted) {
  const TimeoutCase cases[] = {
      {"databank present", true, true, "C:\\Tmp\\DSP.Prog.s.cfg.TMP.2",
       "!!! Swap conflict [C:\\Tmp\\DSP.Prog.s.cfg.TMP] content kept in "
       "[C:\\Tmp\\DSP.Prog.s.cfg.TMP.2]"},
      {"databank missing", true, false, nullptr,
       "!!! Swap conflict [C:\\Tmp\\DSP.Prog.s.cfg.TMP] content moved back to "
       "[C:\\Prog\\s.cfg]"},
      {"logging off", false, true, "C:\\Tmp\\DSP.Prog.s.cfg.TMP.2",
       "!!! Swap conflict [C:\\Tmp\\DSP.Prog.s.cfg.TMP] content kept in "
       "[C:\\Tmp\\DSP.Prog.s.cfg.TMP.2]"},
  };
  for (const TimeoutCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestEnv base;
    ScriptedEnv other(base);
    Databank bank(other);
    std::filesystem::create_directories(base.HostPath("C:\\Tmp"));
    base.WriteFile("C:\\FileLoc", "Temporary path=C:\\Tmp\r\n");
    if (c.logging) bank.StartDatabankLog(true);
    bank.InitDatabank();
    base.WriteFile(kLog, "");
    base.WriteFile(kName, "a=half\r\n");
    base.WriteFile(kSwap, "a=full\r\nk=1\r\n");
    base.WriteFile(std::string(kSwap) + ".1", "older leftover");
    other.SetClockHook([&base] { base.Advance(0.3); });
    if (!c.databank_exists) {
      // The program that made the swap died before it wrote a new databank.
      other.SetFindHook([&](const std::string& pattern, bool found) {
        if (pattern == kSwap && found && base.Exists(kName)) {
          std::filesystem::remove(base.HostPath(kName));
        }
      });
    }

    EXPECT_EQ(bank.AllocateSwap(kName), kSwap);

    if (c.stale_kept_at) {
      EXPECT_EQ(base.ReadFile(c.stale_kept_at), "a=full\r\nk=1\r\n");
      EXPECT_EQ(base.ReadFile(kName), "a=half\r\n");
    } else {
      EXPECT_EQ(base.ReadFile(kName), "a=full\r\nk=1\r\n");
    }
    EXPECT_EQ(base.ReadFile(std::string(kSwap) + ".1"), "older leftover");
    EXPECT_FALSE(base.Exists(kSwap));

    std::vector<std::string> messages;
    for (const std::string& line : SplitCrLf(base.ReadFile(kLog))) {
      messages.push_back(line.substr(line.find("| ") + 2));
    }
    const std::string timeout =
        "!!! Swap conflict [C:\\Tmp\\DSP.Prog.s.cfg.TMP] TIMEOUT. File removed.";
    auto at = std::find(messages.begin(), messages.end(), timeout);
    ASSERT_NE(at, messages.end());
    ASSERT_NE(at + 1, messages.end());
    EXPECT_EQ(*(at + 1), c.where_line);
    const auto waits =
        std::count(messages.begin(), at,
                   "!!! Swap conflict [C:\\Tmp\\DSP.Prog.s.cfg.TMP] Waiting...");
    if (c.logging) {
      EXPECT_GE(waits, 6);
      EXPECT_LE(waits, 9);
      EXPECT_EQ(messages.size(), static_cast<size_t>(waits) + 2 + 1);
    } else {
      EXPECT_EQ(messages.size(), 2u);
    }
  }
}

TEST_F(DatabankSwap, WaitAcrossMidnightEndsAtOnce) {
  SetUpDatabank(false);
  env.SetNow(DateTime{2024, 12, 11, 23, 59, 59}, 0.5);
  SetTick(0.2);
  env.WriteFile(kName, "k=1\r\n");
  env.WriteFile(kSwap, "leftover");
  db.AllocateSwap(kName);
  EXPECT_EQ(env.ReadFile(std::string(kSwap) + ".1"), "leftover");
  EXPECT_EQ(env.Now().day, 12);
  EXPECT_EQ(env.Now().second, 0);  // no seven seconds went by
}

TEST_F(DatabankSwap, SecondWriterThatPassedTheWaitTooFailsWithoutHarm) {
  SetUpDatabank(false);
  env.WriteFile(kName, "a=1\r\nk=v\r\n");
  bool raced = false;
  scripted.SetFindHook([&](const std::string& pattern, bool found) {
    // Another program passes its wait at the same moment and renames first.
    if (pattern == kSwap && !found && !raced) {
      raced = true;
      env.WriteFile(kSwap, "the other program's copy");
    }
  });
  try {
    db.Set(kName, "k", "longer");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), ErrorKind::kAccessDenied);
  }
  EXPECT_EQ(env.ReadFile(kName), "a=1\r\nk=v\r\n");
  EXPECT_EQ(env.ReadFile(kSwap), "the other program's copy");
  EXPECT_EQ(env.OpenFileCount(), 0);
}

TEST_F(DatabankSwap, RewriteWhoseSwapWasTimedOutKeepsWhatItWrote) {
  // A slow rewrite: another program took our swap for a leftover and moved it
  // aside. Deleting it fails, and the new databank must stay.
  SetUpDatabank(false);
  env.WriteFile(kName, "a=1\r\nk=v\r\n");
  int appends = 0;
  scripted.SetOpenHook([&](const std::string& path, const std::string& how) {
    if (path == kName && how == "append" && ++appends == 2) {
      std::filesystem::rename(env.HostPath(kSwap),
                              env.HostPath(std::string(kSwap) + ".1"));
    }
  });
  try {
    db.Set(kName, "k", "longer");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), ErrorKind::kFileNotFound);
  }
  EXPECT_EQ(env.ReadFile(kName), "a=1\r\nk=longer\r\n");
  EXPECT_EQ(env.ReadFile(std::string(kSwap) + ".1"), "a=1\r\nk=v\r\n");
  EXPECT_EQ(env.OpenFileCount(), 0);
}

TEST_F(DatabankSwap, RemovalFromAVanishedDatabankLeavesAnotherProgramsSwapAlone) {
  SetUpDatabank(false);
  env.WriteFile(kName, "k=1\r\n");
  bool raced = false;
  scripted.SetFindHook([&](const std::string& pattern, bool found) {
    // Right after our wait, another program moves the databank to the swap.
    if (pattern == kSwap && !found && !raced) {
      raced = true;
      std::filesystem::rename(env.HostPath(kName), env.HostPath(kSwap));
    }
  });
  try {
    db.RemoveEntry(kName, "k");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), ErrorKind::kFileNotFound);
  }
  EXPECT_TRUE(raced);
  EXPECT_EQ(env.ReadFile(kSwap), "k=1\r\n");
  EXPECT_FALSE(env.Exists(kName));
}

}  // namespace
}  // namespace kav::testing
