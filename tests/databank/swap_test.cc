// Swap names, the wait on a swap file and what a rewrite leaves when another
// program holds the swap name.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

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
    // The other program finishes after eight looks, about 2.3 seconds.
    if (pattern == kSwap && found && ++looks == 8) {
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
  const char* databank_after;
  const char* where_line;
};

TEST_F(DatabankSwap, LeftoverSwapIsTakenInNeverDropped) {
  const TimeoutCase cases[] = {
      // The databank's own line of "a" is newer and stays; "k" and the
      // line without "=" come back; the swap's blank line does not.
      {"databank present", true, true, "a=half\r\nk=1\r\nnote\r\n",
       "!!! Swap conflict [C:\\Tmp\\DSP.Prog.s.cfg.TMP] taken into "
       "[C:\\Prog\\s.cfg]; lines recovered: 2"},
      {"databank missing", true, false, "a=full\r\nk=1\r\nnote\r\n\r\n",
       "!!! Swap conflict [C:\\Tmp\\DSP.Prog.s.cfg.TMP] content moved back to "
       "[C:\\Prog\\s.cfg]"},
      {"logging off", false, true, "a=half\r\nk=1\r\nnote\r\n",
       "!!! Swap conflict [C:\\Tmp\\DSP.Prog.s.cfg.TMP] taken into "
       "[C:\\Prog\\s.cfg]; lines recovered: 2"},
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
    base.WriteFile(kSwap, "a=full\r\nk=1\r\nnote\r\n\r\n");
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

    EXPECT_EQ(base.ReadFile(kName), c.databank_after);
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

TEST_F(DatabankSwap, LeftoverSwapOfAMissingDatabankIsFoundByItsName) {
  // A rewrite died right after it moved the databank away: the databank is
  // missing, so its swap name lacks the file name; the leftover has it.
  SetUpDatabank(false);
  SetTick(0.5);
  env.WriteFile(kSwap, "a=1\r\nk=v\r\n");
  db.Set(kName, "k", "longer");
  EXPECT_EQ(env.ReadFile(kName), "a=1\r\nk=longer\r\n");
  EXPECT_FALSE(env.Exists(kSwap));
}

TEST_F(DatabankSwap, ACutLastLineGivesWayToTheSwapsWholeLine) {
  // The rewrite died inside its one write: the databank ends in a piece of
  // a line that the swap holds whole.
  SetUpDatabank(false);
  SetTick(0.5);
  env.WriteFile(kName, "a=1\r\nk=12");
  env.WriteFile(kSwap, "a=1\r\nk=12345\r\nz=9\r\n");
  db.AllocateSwap(kName);
  EXPECT_EQ(env.ReadFile(kName), "a=1\r\nk=12345\r\nz=9\r\n");
}

TEST_F(DatabankSwap, WaitAcrossMidnightEndsAtOnce) {
  SetUpDatabank(false);
  env.SetNow(DateTime{2024, 12, 11, 23, 59, 59}, 0.5);
  SetTick(0.2);
  env.WriteFile(kName, "k=1\r\n");
  env.WriteFile(kSwap, "leftover");
  db.AllocateSwap(kName);
  EXPECT_EQ(env.ReadFile(kName), "k=1\r\nleftover\r\n");
  EXPECT_FALSE(env.Exists(kSwap));
  EXPECT_EQ(env.Now().day, 12);
  EXPECT_EQ(env.Now().second, 0);  // no seven seconds went by
}

TEST_F(DatabankSwap, AWriterThatLosesTheRaceForTheSwapLooksAgain) {
  SetUpDatabank(false);
  env.WriteFile(kName, "a=1\r\nk=v\r\n");
  int step = 0;
  scripted.SetFindHook([&](const std::string& pattern, bool found) {
    // Another program passes its wait at the same moment and moves the
    // databank first; by our next look it has written its own change.
    if (pattern == kSwap && !found && step == 0) {
      step = 1;
      std::filesystem::rename(env.HostPath(kName), env.HostPath(kSwap));
    } else if (pattern == kName && step == 1) {
      step = 2;
      env.WriteFile(kName, "a=2\r\nk=v\r\n");
      std::filesystem::remove(env.HostPath(kSwap));
    }
  });
  db.Set(kName, "k", "longer");
  EXPECT_EQ(step, 2);
  EXPECT_EQ(env.ReadFile(kName), "a=2\r\nk=longer\r\n");
  EXPECT_FALSE(env.Exists(kSwap));
  EXPECT_EQ(env.OpenFileCount(), 0);
}

TEST_F(DatabankSwap, ARemovalWhoseSwapAnotherProgramTookInIsDoneAgain) {
  // A slow rewrite: another program took our swap for a leftover and added
  // its lines to the databank, the removed one among them.
  SetUpDatabank(false);
  env.WriteFile(kName, "a=1\r\nk=v\r\n");
  bool taken = false;
  scripted.SetOpenHook([&](const std::string& path, const std::string& how) {
    if (path == kSwap && how == "binary" && !taken) {
      taken = true;
      env.WriteFile(kName, "a=1\r\nk=v\r\n");
      std::filesystem::remove(env.HostPath(kSwap));
    }
  });
  db.RemoveEntry(kName, "k");
  EXPECT_TRUE(taken);
  EXPECT_EQ(env.ReadFile(kName), "a=1\r\n");
  EXPECT_EQ(env.OpenFileCount(), 0);
}

TEST_F(DatabankSwap, ARemovalWaitsOutARewriteThatDiedAfterTheMove) {
  SetUpDatabank(false);
  SetTick(0.5);
  env.WriteFile(kName, "k=1\r\nz=2\r\n");
  bool raced = false;
  scripted.SetFindHook([&](const std::string& pattern, bool found) {
    // Right after our wait, another program moves the databank to the swap
    // and dies.
    if (pattern == kSwap && !found && !raced) {
      raced = true;
      std::filesystem::rename(env.HostPath(kName), env.HostPath(kSwap));
    }
  });
  db.RemoveEntry(kName, "k");
  EXPECT_TRUE(raced);
  EXPECT_EQ(env.ReadFile(kName), "z=2\r\n");
  EXPECT_FALSE(env.Exists(kSwap));
}

TEST_F(DatabankSwap, AReadOnlyDatabankIsRefusedAndAWritableOneKeepsItsPermissions) {
  SetUpDatabank(false);
  env.WriteFile(kName, "a=1\r\nk=v\r\n");
  namespace fs = std::filesystem;
  const fs::path host = env.HostPath(kName);
  fs::permissions(host, fs::perms::owner_read | fs::perms::group_read);
  // As the file system reports them (Windows keeps only a read-only mark).
  const fs::perms read_only = fs::status(host).permissions();
  // Appended, written in place, rewritten: each way is refused.
  for (const auto& [key, value] : {std::pair{"new", "1"}, {"k", "w"}, {"k", "longer"}}) {
    try {
      db.Set(kName, key, value);
      ADD_FAILURE() << "a read-only databank took " << key << "=" << value;
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), ErrorKind::kAccessDenied) << key << "=" << value;
    }
  }
  EXPECT_EQ(env.ReadFile(kName), "a=1\r\nk=v\r\n");
  EXPECT_EQ(fs::status(host).permissions(), read_only);
  EXPECT_FALSE(env.Exists(kSwap));

  fs::permissions(host, fs::perms::owner_read | fs::perms::owner_write);
  const fs::perms mine = fs::status(host).permissions();
  db.Set(kName, "k", "longer");
  EXPECT_EQ(env.ReadFile(kName), "a=1\r\nk=longer\r\n");
  EXPECT_EQ(fs::status(host).permissions(), mine);
}

}  // namespace
}  // namespace kav::testing
