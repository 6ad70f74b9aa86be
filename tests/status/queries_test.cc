/*
 * Tests the STATUS queries and the start helpers: the running and installed marks, stored info,
 * pulse, run path, date and time, RunApplication and EnsureRunning. Each test writes the STATUS
 * databank text, locates it through SetUpStatus, calls the query and compares both the result and
 * the lines logged to STATUS.log. The scripted env's clock hook lets a test play the started
 * program by writing its running mark some seconds after the start. EnsureRunning is seen to look
 * once a second, to give up after kStartWaitTicks looks, and to fail at once when the start itself
 * fails.
 */
#include <gtest/gtest.h>

#include "tests/status/status_fixture.h"

namespace kav::testing {
namespace {

using StatusQueries = StatusTest;

TEST_F(StatusQueries, RunningAndInstalledMarks) {
  // Running needs "yes" in any case once the spaces are trimmed; "Y" and an empty value count as
  // not running. Installed needs a path that is not blank after trimming, and a running mark alone
  // does not make an application installed.
  const struct {
    const char* line;  // a STATUS entry, or "" for none
    bool running;
    bool installed;
  } cases[] = {
      {"A running=Yes", true, false},
      {"A running=YES", true, false},
      {"A running=  yes  ", true, false},
      {"A running=No", false, false},
      {"A running=Y", false, false},
      {"A running=", false, false},
      {"", false, false},
      {"A path=C:\\A.EXE", false, true},
      {"A path=   ", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    env.WriteFile(kStatus, std::string(c.line) + "\r\n");
    // The caches are cleared and the databank located again, so each case reads the newly written
    // file and not the previous case's entries.
    db.ClearCaches();
    SetUpStatus();
    EXPECT_EQ(status.IsRunning("A"), c.running);
    EXPECT_EQ(status.IsInstalled("A"), c.installed);
    // Both queries log one line each, with True or False spelled out.
    EXPECT_EQ(LogMessages(), (Lines{std::string("Determined if [A] is running as [") +
                                        (c.running ? "True" : "False") + "]",
                                    std::string("Determined if [A] is installed as [") +
                                        (c.installed ? "True" : "False") + "]"}));
  }
}

TEST_F(StatusQueries, PlainQueriesAndTheirLines) {
  env.WriteFile(kStatus,
                "A path=C:\\Tools\\A.EXE\r\nA last login date=12-11-2024\r\n"
                "A last login time=22:17:05\r\nA Colour=blue\r\nLocal ID=10.0.0.7\r\n");
  SetUpStatus();
  EXPECT_EQ(status.RetrieveInfo("A", "Colour"), "blue");
  // A missing key gives an empty string and is still logged.
  EXPECT_EQ(status.RetrieveInfo("A", "Size"), "");
  EXPECT_EQ(status.RetrieveLocalID(), "10.0.0.7");
  EXPECT_EQ(status.RunPath("A"), "C:\\Tools\\A.EXE");
  EXPECT_EQ(status.RunDate("A"), "12-11-2024");
  EXPECT_EQ(status.RunTime("A"), "22:17:05");
  EXPECT_EQ(LogMessages(),
            (Lines{"Retrieved additional information (Colour) for [A]: [blue]",
                   "Retrieved additional information (Size) for [A]: []",
                   "Retrieved local ID as [10.0.0.7]",
                   "Application [A]'s run path determined to be [C:\\Tools\\A.EXE]",
                   "Application [A]'s run date determined to be [12-11-2024]",
                   "Application [A]'s run time determined to be [22:17:05]"}));
}

TEST_F(StatusQueries, Pulse) {
  // A missing key, 0, or text with no leading number gives 1000 and writes 1000 back. Otherwise
  // the leading number is rounded with ties to even, so 2.5 gives 2 and 3.5 gives 4, and the
  // stored text is kept. The log shows the parsed number, with a leading space unless it is
  // negative.
  const struct {
    const char* stored;  // nullptr: no key
    int32_t pulse;
    const char* shown;
    bool stores_default;
  } cases[] = {
      {nullptr, 1000, " 1000", true}, {"0", 1000, " 1000", true},
      {"abc", 1000, " 1000", true},   {"250", 250, " 250", false},
      {"2.5", 2, " 2.5", false},      {"3.5", 4, " 3.5", false},
      {"-7", -7, "-7", false},        {" 12abc", 12, " 12", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "none");
    env.WriteFile(kStatus, c.stored ? std::string("Pulse=") + c.stored + "\r\n" : "");
    db.ClearCaches();
    SetUpStatus();
    EXPECT_EQ(status.RetrievePulse(), c.pulse);
    EXPECT_EQ(LogMessages(),
              Lines{std::string("Retrieved KAV Pulse as [") + c.shown + "]"});
    // Cleared again so the query reads what RetrievePulse left in the file, not the cached value.
    db.ClearCaches();
    // The stored value is trimmed because the query trims, so " 12abc" reads back as "12abc".
    EXPECT_EQ(db.Query(kStatus, "Pulse"), c.stores_default ? "1000" : Trim(c.stored));
  }
}

// 3000000000 is above the 32-bit range: the pulse line is logged first, then the conversion throws
// kOverflow.
TEST_F(StatusQueries, APulseOutside32BitsFailsAfterItsLine) {
  env.WriteFile(kStatus, "Pulse=3000000000\r\n");
  SetUpStatus();
  try {
    status.RetrievePulse();
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), ErrorKind::kOverflow);
  }
  EXPECT_EQ(LogMessages(), Lines{"Retrieved KAV Pulse as [ 3000000000]"});
}

TEST_F(StatusQueries, RunApplicationHandsTheCommandLineOn) {
  env.WriteFile(kStatus, "A path=C:\\Tools\\A.EXE -x \"two words\"\r\nB path=  \r\n");
  SetUpStatus();
  // The whole path entry, arguments and quotes included, becomes the command line, and the show
  // state is passed through unchanged.
  status.RunApplication("A", 6);
  ASSERT_EQ(env.starts().size(), 1u);
  EXPECT_EQ(env.starts()[0].command_line, "C:\\Tools\\A.EXE -x \"two words\"");
  EXPECT_EQ(env.starts()[0].show, 6);
  EXPECT_EQ(LogMessages(), Lines{"Running application [A] (path is [C:\\Tools\\A.EXE -x "
                                 "\"two words\"]) in state [6]"});
  // A blank path and a missing application both fail with kFileNotFound before any start, and they
  // log nothing.
  for (const char* app : {"B", "Missing"}) {
    try {
      status.RunApplication(app, 1);
      ADD_FAILURE() << app;
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), ErrorKind::kFileNotFound) << app;
    }
  }
  EXPECT_EQ(env.starts().size(), 1u);
  EXPECT_TRUE(LogMessages().empty());
}

// N stops after the installed check, and R stops after the running check. Neither is started.
TEST_F(StatusQueries, EnsureRunningWhenNotInstalledOrAlreadyRunning) {
  env.WriteFile(kStatus, "R path=C:\\R.EXE\r\nR running=Yes\r\n");
  SetUpStatus();
  status.EnsureRunning("N", 1);
  status.EnsureRunning("R", 1);
  EXPECT_TRUE(env.starts().empty());
  EXPECT_EQ(LogMessages(),
            (Lines{"Supposed to make sure [N] is running...",
                   "Determined if [N] is installed as [False]", " App not installed",
                   "Supposed to make sure [R] is running...",
                   "Determined if [R] is installed as [True]",
                   "Determined if [R] is running as [True]", " App now running!"}));
}

// Without SetUpStatus, EnsureRunning first locates the databank. The locate logs its own lines,
// including the Fexor installed check and a blank line, before the first EnsureRunning line.
TEST_F(StatusQueries, EnsureRunningLocatesTheDatabankBeforeItsFirstLine) {
  env.WriteFile(kStatus, "R path=C:\\R.EXE\r\nR running=Yes\r\n");
  status.StartStatusLog(false);
  status.EnsureRunning("R", 1);
  EXPECT_EQ(LogMessages(),
            (Lines{"Located STATUS databank in [C:\\Tmp\\STATUS]",
                   "Determined if [Fexor] is installed as [False]", "",
                   "Supposed to make sure [R] is running...",
                   "Determined if [R] is installed as [True]",
                   "Determined if [R] is running as [True]", " App now running!"}));
}

TEST_F(StatusQueries, EnsureRunningWaitsUntilTheProgramRegisters) {
  env.WriteFile(kStatus, "R path=C:\\R.EXE\r\nR running=No\r\n");
  SetUpStatus();
  // The started program registers itself three seconds after the start.
  double started_at = -1;
  // The hook runs on each clock read. It records the time of the first read after the start, and
  // three seconds later writes the running mark once, only while "running=No" is still in the
  // file.
  scripted.SetClockHook([&] {
    if (!env.starts().empty() && started_at < 0) started_at = env.SecondsSinceMidnight();
    if (started_at >= 0 && env.SecondsSinceMidnight() >= started_at + 3 &&
        env.ReadFile(kStatus).find("running=No") != std::string::npos) {
      env.WriteFile(kStatus, "R path=C:\\R.EXE\r\nR running=Yes\r\n");
    }
  });
  status.EnsureRunning("R", 2);
  ASSERT_EQ(env.starts().size(), 1u);
  EXPECT_EQ(env.starts()[0].show, 2);
  // The wait yields between looks rather than spinning without them.
  EXPECT_GT(env.yields(), 0);
  const Lines log = LogMessages(false);
  const Lines head = {"Supposed to make sure [R] is running...",
                      "Determined if [R] is installed as [True]",
                      "Determined if [R] is running as [False]",
                      " App found not to be running",
                      "Running application [R] (path is [C:\\R.EXE]) in state [2]",
                      "Determined if [R] is running as [False]",
                      " App not yet running, waiting..."};
  // The log must hold the head plus at least the final look and " App now running!".
  ASSERT_GT(log.size(), head.size() + 1);
  EXPECT_EQ(Lines(log.begin(), log.begin() + head.size()), head);
  EXPECT_EQ(log[log.size() - 2], "Determined if [R] is running as [True]");
  EXPECT_EQ(log.back(), " App now running!");
  // One look a second: three or four looks for three seconds.
  const size_t looks = log.size() - head.size() - 1;
  EXPECT_GE(looks, 3u);
  EXPECT_LE(looks, 4u);
}

TEST_F(StatusQueries, EnsureRunningGivesUpAfterItsBound) {
  env.WriteFile(kStatus, "R path=C:\\R.EXE\r\n");
  SetUpStatus();
  try {
    status.EnsureRunning("R", 1);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), ErrorKind::kTimeout);
  }
  const Lines log = LogMessages(false);
  EXPECT_EQ(log.back(), " App did not start within 60 seconds");
  // The two looks in the head come before the wait, and each wait tick adds one more look.
  EXPECT_EQ(std::count(log.begin(), log.end(), "Determined if [R] is running as [False]"),
            2 + kStartWaitTicks);
}

TEST_F(StatusQueries, EnsureRunningFailsBeforeItsWaitWhenTheStartFails) {
  env.WriteFile(kStatus, "R path=C:\\R.EXE\r\n");
  SetUpStatus();
  // The hook is set to do nothing, so that no clock read plays another program during this test.
  scripted.SetClockHook([] {});
  // Passes every call on to env except the start, which throws. The new Databank, InterfaceFiles
  // and Status built on it share the fixture's files and STATUS.log.
  struct FailingStart : EnvWrapper {
    using EnvWrapper::EnvWrapper;
    void StartProgram(const std::string& line, int) override {
      throw Error(ErrorKind::kFileNotFound, line + ": file not found");
    }
  } failing(&env);
  Databank bank(failing);
  InterfaceFiles interface_files(failing, bank);
  Status other(failing, bank, interface_files);
  other.StartStatusLog(false);
  EXPECT_THROW(other.EnsureRunning("R", 1), Error);
  // The last line shows the error escaped before the "Running application" line and before any
  // wait.
  EXPECT_EQ(LogMessages().back(), " App found not to be running");
}

}  // namespace
}  // namespace kav::testing
