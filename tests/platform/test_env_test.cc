/*
 * Tests the TestEnv fake itself. It checks faults armed for the nth call of a file operation, the
 * call and open-file counts, the settable clock and scripted or seeded random numbers. It also
 * checks the records of started programs, message boxes and environment variables, writes that
 * land only part of their text, and claims that see other opens of the same file.
 */
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

namespace kav {
namespace {

using testing::TestEnv;

TEST(TestEnvTest, FaultOnceThenAgainWorks) {
  TestEnv env;
  env.WriteFile("C:\\f", "a\r\nb\r\n");
  // A one-shot fault: call 1 passes, call 2 throws kAccessDenied, and call 3 passes again.
  env.FailAt(FileOp::kOpen, 2, ErrorKind::kAccessDenied);
  env.OpenForInput("C:\\f");  // call 1
  try {
    env.OpenForInput("C:\\f");  // call 2
    FAIL() << "no fault";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), ErrorKind::kAccessDenied);
  }
  EXPECT_NO_THROW(env.OpenForInput("C:\\f"));
  // The failed call still counts, so all three opens are counted.
  EXPECT_EQ(env.CallCount(FileOp::kOpen), 3);
  // The readers are dropped without Close, yet none is left open.
  EXPECT_EQ(env.OpenFileCount(), 0);
}

TEST(TestEnvTest, PersistentFaultOnEveryLaterCall) {
  TestEnv env;
  env.WriteFile("C:\\f", "a\r\nb\r\nc\r\n");
  auto reader = env.OpenForInput("C:\\f");
  // A persistent fault: from the second read on, every read throws until ClearFaults.
  env.FailAt(FileOp::kRead, 2, ErrorKind::kIoError, /*persistent=*/true);
  EXPECT_EQ(reader->ReadLine(), "a");
  EXPECT_THROW(reader->ReadLine(), Error);
  EXPECT_THROW(reader->ReadLine(), Error);
  env.ClearFaults();
  EXPECT_EQ(reader->ReadLine(), "b");  // a failed read consumes nothing
}

TEST(TestEnvTest, EveryFileOperationCanFail) {
  TestEnv env;
  env.WriteFile("C:\\f", "x");
  const struct {
    FileOp op;
    std::function<void()> call;
  } cases[] = {
      {FileOp::kOpen, [&] { env.OpenForAppend("C:\\f"); }},
      {FileOp::kRead, [&] { env.OpenForInput("C:\\f")->ReadLine(); }},
      {FileOp::kWrite, [&] { env.OpenForAppend("C:\\f")->Write("y"); }},
      {FileOp::kRename, [&] { env.RenameFile("C:\\f", "C:\\g"); }},
      {FileOp::kDelete, [&] { env.DeleteFile("C:\\f"); }},
      {FileOp::kSize, [&] { env.FileSize("C:\\f"); }},
      {FileOp::kStamp, [&] { env.FileStamp("C:\\f"); }},
      {FileOp::kClose, [&] { env.OpenForInput("C:\\f")->Close(); }},
  };
  // Each case arms a one-shot fault on its own operation. Every call must throw and leave no file
  // open. Because the rename and the delete fail too, C:\f still holds "x" at the end.
  for (const auto& c : cases) {
    env.FailAt(c.op, 1, ErrorKind::kIoError);
    EXPECT_THROW(c.call(), Error) << static_cast<int>(c.op);
    EXPECT_EQ(env.OpenFileCount(), 0);
  }
  EXPECT_EQ(env.ReadFile("C:\\f"), "x");
}

TEST(TestEnvTest, ClockAdvancesPastMidnight) {
  TestEnv env;
  env.SetNow(DateTime{2024, 12, 31, 23, 59, 59}, 0.25);
  // 23*3600 + 59*60 + 59 = 86399 seconds, plus the 0.25 fraction given with the time.
  EXPECT_FLOAT_EQ(env.SecondsSinceMidnight(), 86399.25f);
  // One more second crosses midnight, rolls the day, month and year over, and keeps the fraction.
  env.Advance(1.0);
  const DateTime now = env.Now();
  EXPECT_EQ(DateText(now) + " " + TimeText(now), "01-01-2025 00:00:00");
  EXPECT_FLOAT_EQ(env.SecondsSinceMidnight(), 0.25f);
}

TEST(TestEnvTest, ScriptedRandomThenSeededSequence) {
  TestEnv env;
  env.ScriptRandom({0.1, 0.9});
  EXPECT_EQ(env.Random(), 0.1);
  EXPECT_EQ(env.Random(), 0.9);
  // Once the script is used up, a seed gives a repeatable sequence in [0, 1), and each seed given
  // is recorded in seeds().
  env.SeedRandom(42);
  const double first = env.Random();
  env.SeedRandom(42);
  EXPECT_EQ(env.Random(), first);
  EXPECT_GE(first, 0.0);
  EXPECT_LT(first, 1.0);
  EXPECT_EQ(env.seeds(), (std::vector<double>{42, 42}));
}

TEST(TestEnvTest, RecordsStartsBoxesAndEnvironment) {
  TestEnv env;
  // The start and the box are only recorded; nothing is run or shown.
  env.StartProgram("C:\\Fexor.EXE", 1);
  env.MessageBox("Title", "Text");
  env.SetEnvironment("TEMP", "C:\\Temp");
  ASSERT_EQ(env.starts().size(), 1u);
  EXPECT_EQ(env.starts()[0].command_line, "C:\\Fexor.EXE");
  ASSERT_EQ(env.message_boxes().size(), 1u);
  EXPECT_EQ(env.GetEnvironment("TEMP"), "C:\\Temp");
  // An unset variable gives nullopt, not an empty string.
  EXPECT_EQ(env.GetEnvironment("TMP"), std::nullopt);
  EXPECT_EQ(env.ProgramDir(), "C:\\Prog");
  EXPECT_EQ(env.ProgramName(), "Vetrix");
}

TEST(TestEnvTest, AFailingWriteCanLandPartOfItsText) {
  const struct {
    int64_t landing;
    const char* left;
  } cases[] = {
      {0, "x"}, {2, "xab"}, {-2, "xabcd"}, {99, "xabcdef"}, {-99, "x"},
  };
  // A landing of n >= 0 lands the first n bytes, and a negative one lands all but the last -n,
  // clamped to the text. So with "abcdef", -2 lands "abcd", 99 lands all six and -99 lands none.
  for (const auto& c : cases) {
    TestEnv env;
    env.WriteFile("C:\\f", "x");
    env.faults().FailWriteAt(1, c.landing, ErrorKind::kIoError);
    auto out = env.OpenForAppend("C:\\f");
    EXPECT_THROW(out->Write("abcdef"), Error) << c.landing;
    out->Close();
    EXPECT_EQ(env.ReadFile("C:\\f"), c.left) << c.landing;
  }
}

TEST(TestEnvTest, AFailingCloseStillClosesTheFile) {
  TestEnv env;
  env.FailAt(FileOp::kClose, 1, ErrorKind::kIoError);
  auto out = env.OpenForAppend("C:\\f");
  out->Write("line\r\n");
  // The failing Close still closes the file and keeps what was written before it.
  EXPECT_THROW(out->Close(), Error);
  EXPECT_EQ(env.OpenFileCount(), 0);
  EXPECT_EQ(env.ReadFile("C:\\f"), "line\r\n");
}

}  // namespace
}  // namespace kav

namespace kav {
namespace {

TEST(TestEnvTest, AnOpenFileSeesEveryOtherThatHasItOpen) {
  testing::TestEnv env;
  env.WriteFile("C:\\f", "x");
  // ClaimFile returns nullptr while another claim holds the file, and OpenElsewhere reports
  // whether any other handle has it open.
  auto claim = env.ClaimFile("C:\\f");
  ASSERT_NE(claim, nullptr);
  EXPECT_FALSE(claim->OpenElsewhere());
#ifndef _WIN32  // Windows keeps every other open out while a file is claimed
  {
    auto writer = env.OpenForAppend("C:\\f");
    EXPECT_TRUE(claim->OpenElsewhere());
    writer->Close();
  }
  EXPECT_FALSE(claim->OpenElsewhere());
#endif
  // A second claim fails while the first is held and succeeds once it closes.
  EXPECT_EQ(env.ClaimFile("C:\\f"), nullptr);
  claim->Close();
  EXPECT_NE(env.ClaimFile("C:\\f"), nullptr);
}

}  // namespace
}  // namespace kav
