/*
 * Tests the size check that LocateStatusDatabank runs when the repair program Fexor is installed.
 * A databank over 30720 bytes shows a message box, starts Fexor in show state 6 through
 * EnsureRunning, and then logs "Waiting..." once a second. The wait ends when Fexor's running mark
 * reads not running while the databank is under 51200 bytes, and it fails with a timeout after
 * kRepairWaitTicks. StatusSizeCheck plays Fexor through the clock hook, moving from stage 0 to 1
 * to 2 as seconds pass from the recorded start, and databanks are padded to exact byte counts with
 * WriteStatusOfSize.
 */
#include <gtest/gtest.h>

#include "tests/status/status_fixture.h"

namespace kav::testing {
namespace {

constexpr const char* kFexor = "Fexor path=C:\\Fexor\\Fexor.EXE\r\n";

class StatusSizeCheck : public StatusTest {
 protected:
  // Plays the repair program from its start on: `registers_after` seconds
  // later it records itself as running; `shrinks_after` seconds later it
  // leaves the databank at `repaired_size` bytes and records itself as no
  // longer running (never, when negative).
  void PlayFexor(double registers_after, double shrinks_after, int64_t repaired_size) {
    // The values are captured by copy and the fixture through `this`, so the hook reads and
    // updates started_at_ and stage_ across clock reads.
    scripted.SetClockHook([=, this] {
      // Nothing happens until Fexor has been started.
      if (env.starts().empty()) return;
      if (started_at_ < 0) started_at_ = env.SecondsSinceMidnight();
      double since = env.SecondsSinceMidnight() - started_at_;
      // For example, a start at 86399 s and a read at 1 s give -86398, plus 86400, which is 2 s.
      if (since < 0) since += 86400;  // past midnight
      if (stage_ == 0 && since >= registers_after) {
        stage_ = 1;
        // The databank stays at 40000 bytes, still over the limit, while Fexor runs.
        WriteStatusOfSize(std::string(kFexor) + "Fexor running=Yes\r\n", 40000);
      }
      if (stage_ == 1 && shrinks_after >= 0 && since >= shrinks_after) {
        stage_ = 2;
        // The trailing space still reads as not running. repaired_size alone decides whether the
        // wait can end.
        WriteStatusOfSize(std::string(kFexor) + "Fexor running=No \r\n", repaired_size);
      }
    });
  }

  // -1 until the first clock read after the start. Tests that replay Fexor reset this and stage_.
  double started_at_ = -1;
  int stage_ = 0;
};

// Exactly 30720 bytes is not over the limit. The size is logged, but there is no box and no start.
TEST_F(StatusSizeCheck, ADatabankOf30720BytesIsLeftAlone) {
  WriteStatusOfSize(kFexor, 30720);
  status.StartStatusLog(false);
  status.LocateStatusDatabank();
  EXPECT_TRUE(env.message_boxes().empty());
  EXPECT_TRUE(env.starts().empty());
  EXPECT_EQ(LogMessages(), (Lines{"Located STATUS databank in [C:\\Tmp\\STATUS]",
                                  "Determined if [Fexor] is installed as [True]",
                                  "Databank size [30720]", ""}));
}

// 30721 bytes triggers the repair.
TEST_F(StatusSizeCheck, OneByteMoreIsRepaired) {
  WriteStatusOfSize(kFexor, 30721);
  PlayFexor(1, 2, 20000);
  status.LocateStatusDatabank();
  EXPECT_EQ(env.message_boxes().size(), 1u);
  EXPECT_EQ(env.starts().size(), 1u);
}

// Without a Fexor path the size is not even looked at or logged, however large the databank.
TEST_F(StatusSizeCheck, NotInstalledNoSizeNoBox) {
  WriteStatusOfSize("", 100000);
  status.StartStatusLog(false);
  status.LocateStatusDatabank();
  EXPECT_TRUE(env.message_boxes().empty());
  EXPECT_EQ(LogMessages(), (Lines{"Located STATUS databank in [C:\\Tmp\\STATUS]",
                                  "Determined if [Fexor] is installed as [False]", ""}));
}

TEST_F(StatusSizeCheck, AnOverSizeStartUpInItsOrder) {
  WriteStatusOfSize(kFexor, 40000);
  PlayFexor(2, 5, 20000);
  status.StartStatusLog(false);
  status.LocateStatusDatabank();
  ASSERT_EQ(env.message_boxes().size(), 1u);
  EXPECT_EQ(env.message_boxes()[0].first, "KAV STATUS subsystem");
  EXPECT_EQ(
      env.message_boxes()[0].second,
      "The STATUS databank size has been determined to be too big (over 30k), which "
      "would otherwise cause this application to stop responding. \r\n\r\nThis "
      "application will now wait until the error is repaired and then resume "
      "loading.\r\n\r\nPress OK to begin.");
  ASSERT_EQ(env.starts().size(), 1u);
  EXPECT_EQ(env.starts()[0].command_line, "C:\\Fexor\\Fexor.EXE");
  // Fexor is started in show state 6 by the size check.
  EXPECT_EQ(env.starts()[0].show, 6);
  const Lines log = LogMessages(false);
  const Lines head = {
      "Located STATUS databank in [C:\\Tmp\\STATUS]",
      "Determined if [Fexor] is installed as [True]",
      "Databank size [40000]",
      "Problem. Starting Fexor program.",
      "Supposed to make sure [Fexor] is running...",
      "Determined if [Fexor] is installed as [True]",
      "Determined if [Fexor] is running as [False]",
      " App found not to be running",
      "Running application [Fexor] (path is [C:\\Fexor\\Fexor.EXE]) in state [6]",
      "Determined if [Fexor] is running as [False]",
      " App not yet running, waiting..."};
  ASSERT_GT(log.size(), head.size());
  EXPECT_EQ(Lines(log.begin(), log.begin() + head.size()), head);
  // The waits, then the end.
  const auto now_running = std::find(log.begin(), log.end(), " App now running!");
  ASSERT_NE(now_running, log.end());
  EXPECT_EQ(*(now_running - 1), "Determined if [Fexor] is running as [True]");
  EXPECT_EQ(*(now_running + 1), "Waiting...");
  EXPECT_EQ(Lines(log.end() - 4, log.end()),
            (Lines{"Waiting...", "Determined if [Fexor] is running as [False]",
                   "Fexor program finnished.", ""}));
  // Between: "Waiting..." each tick, with the running look only once the
  // databank is small enough (it is 40,000 bytes until the repair).
  for (auto line = now_running + 1; line != log.end() - 4; ++line) {
    EXPECT_TRUE(*line == "Waiting..." ||
                *line == "Determined if [Fexor] is running as [True]")
        << *line;
  }
}

TEST_F(StatusSizeCheck, TheWaitEndsOnlyBelow51200Bytes) {
  const struct {
    int64_t size;
    bool ends;
  } cases[] = {{51199, true}, {51200, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    // Each case starts again from 40000 bytes with fresh Databank, InterfaceFiles and Status
    // objects, so no cached state carries over from the previous case.
    WriteStatusOfSize(kFexor, 40000);
    started_at_ = -1;
    stage_ = 0;
    // Fexor registers after 1 s and leaves the databank at c.size after 3 s. 51199 ends the wait,
    // while 51200 waits until the bound.
    PlayFexor(1, 3, c.size);
    Databank bank(scripted);
    InterfaceFiles interface_files(scripted, bank);
    Status registry(scripted, bank, interface_files);
    registry.StartStatusLog(false);
    if (c.ends) {
      EXPECT_NO_THROW(registry.LocateStatusDatabank());
      continue;
    }
    try {
      registry.LocateStatusDatabank();
      ADD_FAILURE() << "the wait ended";
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), ErrorKind::kTimeout);
    }
    const Lines log = LogMessages(false);
    EXPECT_EQ(log.back(), "Gave up waiting for Fexor after 10 minutes");
    // One wait per tick up to the bound, then the give-up line.
    EXPECT_EQ(std::count(log.begin(), log.end(), "Waiting..."), kRepairWaitTicks);
  }
}

TEST_F(StatusSizeCheck, TheWaitGoesOnPastMidnight) {
  // Starting three seconds before midnight, the repair spans the change of day. Day 12 afterwards
  // shows the clock crossed it.
  env.SetNow(DateTime{2024, 12, 11, 23, 59, 57}, 0.5);
  WriteStatusOfSize(kFexor, 40000);
  PlayFexor(1, 6, 20000);
  status.StartStatusLog(false);
  status.LocateStatusDatabank();
  EXPECT_EQ(env.Now().day, 12);
  const Lines log = LogMessages(false);
  EXPECT_EQ(log[log.size() - 2], "Fexor program finnished.");
  // One "Waiting..." a second, also across midnight: no stall, no burst.
  const auto waits = std::count(log.begin(), log.end(), "Waiting...");
  EXPECT_GE(waits, 3);
  EXPECT_LE(waits, 7);
}

TEST_F(StatusSizeCheck, ADatabankGoneBeforeItsSizeIsReadEndsTheCheck) {
  for (bool logging : {true, false}) {
    SCOPED_TRACE(logging);
    WriteStatusOfSize(kFexor, 40000);
    Databank bank(scripted);
    InterfaceFiles interface_files(scripted, bank);
    Status registry(scripted, bank, interface_files);
    if (logging) registry.StartStatusLog(false);
    // Another program deletes it right after the look at the repair program
    // (whose Query took the first look at its size).
    int looks = 0;
    // Each size look on the databank calls the hook. The second look is the size check's own, so
    // the file is gone just before it and the check fails with kFileNotFound.
    scripted.SetSizeHook([&](const std::string& path) {
      if (path == kStatus && ++looks == 2) std::filesystem::remove(env.HostPath(kStatus));
    });
    try {
      registry.LocateStatusDatabank();
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), ErrorKind::kFileNotFound);
    }
    // The databank path is kept even though the check failed, and no box is shown.
    EXPECT_EQ(registry.StatusDatabank(), kStatus);
    EXPECT_TRUE(env.message_boxes().empty());
    if (logging) {
      // The last line is the installed check, with no size line after it.
      EXPECT_EQ(LogMessages().back(), "Determined if [Fexor] is installed as [True]");
    }
    // Cleared so later loops and tests see sizes unchanged.
    scripted.SetSizeHook(nullptr);
  }
}

}  // namespace
}  // namespace kav::testing
