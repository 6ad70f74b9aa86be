// Every file step of the STATUS operations made to fail, once: the error
// reaches the caller unchanged and no file stays open.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "tests/status/status_fixture.h"

namespace kav::testing {
namespace {

// Every kind of file step the test env counts. A clean run's count of each kind sets how many
// failure points are tried for it.
const FileOp kOps[] = {FileOp::kOpen,   FileOp::kRead,   FileOp::kWrite, FileOp::kClose,
                       FileOp::kRename, FileOp::kDelete, FileOp::kSize,  FileOp::kStamp};

// Each run gets a fresh environment, so every injected failure starts from the same files and
// zeroed counters. The members are built in declaration order, each from those above it.
struct Stage {
  TestEnv env;
  Databank db{env};
  InterfaceFiles files{env, db};
  Status status{env, db, files};

  // `locate` is false only for LocateStatusDatabank itself, so that operation's own file steps are
  // the ones counted and failed. ResetCounts makes the counts begin after the set-up.
  explicit Stage(bool locate) {
    std::filesystem::create_directories(env.HostPath("C:\\Tmp"));
    env.WriteFile("C:\\FileLoc", "Temporary path=C:\\Tmp\r\nSTATUS=C:\\Tmp\\STATUS\r\n");
    env.WriteFile(kStatus, "R path=C:\\R.EXE\r\nR running=No\r\nPulse=0\r\n");
    status.StartStatusLog(false);
    if (locate) status.LocateStatusDatabank();
    env.ResetCounts();
  }
};

TEST(StatusFaults, EveryFileStepPassesItsErrorOn) {
  const std::pair<const char*, std::function<void(Status&)>> operations[] = {
      {"LocateStatusDatabank", [](Status& s) { s.LocateStatusDatabank(); }},
      {"RegisterApplication", [](Status& s) { s.RegisterApplication("R"); }},
      {"RegisterInfo",
       [](Status& s) { s.RegisterInfo("R", "Colour", "a longer value"); }},
      {"UnregisterApplication", [](Status& s) { s.UnregisterApplication("R"); }},
      {"IsRunning", [](Status& s) { s.IsRunning("R"); }},
      {"RetrievePulse", [](Status& s) { s.RetrievePulse(); }},
      {"RunApplication", [](Status& s) { s.RunApplication("R", 1); }},
  };
  int runs = 0;
  for (const auto& [what, run] : operations) {
    const bool locate = std::string(what) != "LocateStatusDatabank";
    std::map<FileOp, int> calls;
    {
      // A clean run first, to learn how many of each step the operation performs.
      Stage clean(locate);
      run(clean.status);
      for (FileOp op : kOps) calls[op] = clean.env.CallCount(op);
    }
    for (FileOp op : kOps) {
      // Fails the nth call of op for each n from 1 to the clean count, each in a new Stage. For
      // example, three reads in the clean run give three runs that fail read 1, 2 and 3.
      for (int nth = 1; nth <= calls[op]; ++nth) {
        const std::string trace = std::string(what) + ", op " +
                                  std::to_string(static_cast<int>(op)) + " #" +
                                  std::to_string(nth);
        Stage stage(locate);
        stage.env.FailAt(op, nth, ErrorKind::kIoError);
        try {
          run(stage.status);
          ADD_FAILURE() << trace << ": no error";
        } catch (const Error& e) {
          EXPECT_EQ(e.kind(), ErrorKind::kIoError) << trace;
          // The message must come from the injected failure itself, not from a later error raised
          // after it.
          EXPECT_NE(std::string(e.what()).find("injected failure"), std::string::npos)
              << trace << ": " << e.what();
        }
        // Checked whether or not the operation threw.
        EXPECT_EQ(stage.env.OpenFileCount(), 0) << trace;
        ++runs;
      }
    }
  }
  // Guards against the loop trying too few points, as when the clean counts stay zero.
  EXPECT_GT(runs, 50);
}

}  // namespace
}  // namespace kav::testing
