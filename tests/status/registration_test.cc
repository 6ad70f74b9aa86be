/*
 * Tests how Status writes to the STATUS databank. It covers the keys that RegisterApplication,
 * RegisterInfo and UnregisterApplication set and the lines they log, locating the databank on
 * first use, starting STATUS.log, and keeping the file mode of a log started afresh. It also
 * covers the retry bound when the running mark does not read back, refusal of names that would
 * break a line, and what stays written when a file step fails. Other programs are played through
 * the scripted env's clock and open hooks, which rewrite the databank between steps.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "tests/status/status_fixture.h"

namespace kav::testing {
namespace {

using StatusRegistration = StatusTest;

TEST_F(StatusRegistration, RegisterInfoUnregisterWithTheirKeysAndLines) {
  SetUpStatus();
  status.RegisterApplication("Vetrix");
  status.RegisterInfo("Vetrix", "ID", "KAV True Vetrix Algorithm v100");
  // Registration writes the running mark, the login date and time from the clock, then the
  // program's path. RegisterInfo appends its key after these.
  EXPECT_EQ(env.ReadFile(kStatus),
            "Vetrix running=Yes\r\n"
            "Vetrix last login date=12-11-2024\r\n"
            "Vetrix last login time=22:17:05\r\n"
            "Vetrix path=C:\\Prog\\Vetrix.EXE\r\n"
            "Vetrix ID=KAV True Vetrix Algorithm v100\r\n");
  // Unregistering sets the running mark to No rather than removing it.
  status.UnregisterApplication("Vetrix");
  db.ClearCaches();
  EXPECT_EQ(db.Query(kStatus, "Vetrix running"), "No");
  EXPECT_EQ(
      LogMessages(),
      (Lines{"Registered application [Vetrix] at [C:\\Prog\\Vetrix.EXE]",
             "Registered additional information (ID) for [Vetrix]: [KAV True Vetrix "
             "Algorithm v100]",
             "Unregistered application [Vetrix]"}));
}

TEST_F(StatusRegistration, KeysKeepTheNameAsPassed) {
  // With logging off, no STATUS.log is created at all.
  SetUpStatus(false);
  status.RegisterApplication("My Tool");
  // A name never registered still gets running=No written.
  status.UnregisterApplication("Never Registered");
  status.RegisterInfo("My Tool", "Colour", "blue");
  status.RegisterInfo("My Tool", "Colour", "");  // an empty value removes the key
  db.ClearCaches();
  EXPECT_EQ(db.Query(kStatus, "My Tool running"), "Yes");
  EXPECT_EQ(db.Query(kStatus, "Never Registered running"), "No");
  EXPECT_EQ(env.ReadFile(kStatus).find("Colour"), std::string::npos);
  EXPECT_FALSE(env.Exists(kStatusLog));
}

TEST_F(StatusRegistration, LocatesTheDatabankFirst) {
  // No "STATUS" in the master databank: TempDir\STATUS, stored there.
  env.WriteFile("C:\\FileLoc", "Temporary path=C:\\Tmp\r\n");
  status.StartStatusLog(false);
  status.RegisterApplication("Vetrix");
  EXPECT_EQ(status.StatusDatabank(), kStatus);
  EXPECT_EQ(env.ReadFile("C:\\FileLoc"),
            "Temporary path=C:\\Tmp\r\nSTATUS=C:\\Tmp\\STATUS\r\n");
  EXPECT_EQ(LogMessages(),
            (Lines{"Located STATUS databank in [C:\\Tmp\\STATUS]",
                   "Determined if [Fexor] is installed as [False]", "",
                   "Registered application [Vetrix] at [C:\\Prog\\Vetrix.EXE]"}));
}

TEST_F(StatusRegistration, StartStatusLogAsStartUpDoes) {
  env.WriteFile(kStatusLog, "earlier run");
  // Starting the log removes the earlier log, while a file that merely shares its name as a prefix
  // is kept.
  env.WriteFile(std::string(kStatusLog) + ".x", "older run");
  status.StartStatusLog(false);
  EXPECT_TRUE(status.StatusLogging());
  EXPECT_FALSE(env.Exists(kStatusLog));
  EXPECT_EQ(env.ReadFile(std::string(kStatusLog) + ".x"), "older run");
}

#ifndef _WIN32  // modes of this host's files
TEST_F(StatusRegistration, EachLogStartedAfreshKeepsItsMode) {
  // Each log started as the start-up starts it, then its first line.
  const std::pair<const char*, std::function<void()>> logs[] = {
      {"C:\\Prog\\Database_IO.log",
       [&] {
         db.StartDatabankLog(true);
         db.Set("C:\\Prog\\x.cfg", "k", "v");
       }},
      {"C:\\Prog\\ZOP_use.log",
       [&] {
         files.StartInterfaceLog(true);
         files.WriteEntry("queue.txt", "x");
       }},
      {"C:\\Prog\\STATUS.log",
       [&] {
         status.StartStatusLog(false);
         status.LocateStatusDatabank();
       }},
  };
  // Umask 022 clears group and other write on new files, so the 0664 case would fail if the log
  // took a new file's default mode. The old umask is restored after the loop.
  const mode_t old_umask = ::umask(022);
  for (const auto& [log, start_and_log] : logs) {
    for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0664}}) {
      env.WriteFile(log, "earlier run\r\n");
      ASSERT_EQ(::chmod(env.HostPath(log).c_str(), mode), 0);
      start_and_log();
      struct stat st;
      ASSERT_EQ(::stat(env.HostPath(log).c_str(), &st), 0) << log;
      EXPECT_EQ(st.st_mode & 0777, mode) << log;
      // Each start must still empty the log of the earlier run's text.
      EXPECT_EQ(env.ReadFile(log).find("earlier run"), std::string::npos) << log;
    }
  }
  ::umask(old_umask);
}
#endif

TEST_F(StatusRegistration, AMarkThatNeverReadsBackEndsAfterTheLastAttempt) {
  SetUpStatus();
  // Another program turns the mark into "No" whenever it finds it "Yes".
  scripted.SetClockHook([&] {
    if (!env.Exists(kStatus)) return;
    std::string text = env.ReadFile(kStatus);
    const size_t at = text.find("Vetrix running=Yes");
    if (at == std::string::npos) return;
    // 18 is the length of "Vetrix running=Yes", so only the mark's value changes.
    text.replace(at, 18, "Vetrix running=No");
    env.WriteFile(kStatus, text);
  });
  try {
    status.RegisterApplication("Vetrix");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), ErrorKind::kTimeout) << e.what();
  }
  const Lines log = LogMessages();
  // Every attempt fails the read-back and adds two lines, the second being the retry line, even
  // after the last attempt and before the timeout.
  ASSERT_EQ(log.size(), 2u * kRegisterAttempts);
  EXPECT_EQ(log[1], "Registration was unsuccesfull [No]. Retrying...");
  EXPECT_EQ(log.back(), "Registration was unsuccesfull [No]. Retrying...");
}

TEST_F(StatusRegistration, ANameThatWouldBreakTheLineIsRefused) {
  SetUpStatus();
  // '=' would split key from value, and CR LF would start a new entry. Both names are refused with
  // kInvalidArgument, and "a=b" is never written.
  for (const char* name : {"a=b", "two\r\nlines"}) {
    try {
      status.RegisterApplication(name);
      FAIL() << name << ": no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), ErrorKind::kInvalidArgument) << e.what();
    }
  }
  EXPECT_FALSE(env.Exists(kStatus) &&
               env.ReadFile(kStatus).find("a=b") != std::string::npos);
}

TEST_F(StatusRegistration, ARunningMarkThatReadsBackInAnotherFormCounts) {
  SetUpStatus();
  // Another program turns the mark into " yes " right after it is written.
  scripted.SetOpenHook([&](const std::string& path, const std::string& how) {
    // Fires on the append that follows the path key, rewriting the file so that the mark reads "
    // yes ".
    if (path == kStatus && how == "append" && env.Exists(kStatus) &&
        env.ReadFile(kStatus).find("Vetrix path") != std::string::npos) {
      env.WriteFile(kStatus, "Vetrix running= yes \r\n");
    }
  });
  status.RegisterApplication("Vetrix");
  // The trimmed, case-blind read-back accepts " yes ", so there is no retry and only the register
  // line is logged.
  EXPECT_EQ(LogMessages().size(), 1u);
}

TEST_F(StatusRegistration, FailuresPassOnAndLeaveWhatWasWritten) {
  SetUpStatus();
  // The first two Sets' entries remain in the file. Nothing is logged, because the register line
  // is written only after every Set succeeds.
  env.FailAt(FileOp::kOpen, 5, ErrorKind::kAccessDenied);  // the third Set's append
  EXPECT_THROW(status.RegisterApplication("Vetrix"), Error);
  EXPECT_EQ(env.OpenFileCount(), 0);
  EXPECT_EQ(env.ReadFile(kStatus),
            "Vetrix running=Yes\r\nVetrix last login date=12-11-2024\r\n");
  EXPECT_TRUE(LogMessages().empty());
}

}  // namespace
}  // namespace kav::testing
