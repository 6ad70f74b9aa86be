#include "platform/host_env.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/error.h"

namespace kav {
namespace {

TEST(SplitCommandLineTest, AsWindowsSplitsIt) {
  const struct {
    const char* line;
    std::vector<std::string> args;
  } cases[] = {
      {"C:\\Prog\\Fexor.EXE", {"C:\\Prog\\Fexor.EXE"}},
      {"a b  c", {"a", "b", "c"}},
      {"\"C:\\Program Files\\x.exe\" arg", {"C:\\Program Files\\x.exe", "arg"}},
      {"a\\\\\\\"b", {"a\\\"b"}},
      {"a\\\\\"b c\"", {"a\\b c"}},
      {"a\\b", {"a\\b"}},
      {"\"\"", {""}},
      {"  ", {}},
      {"x\"y z\"w", {"xy zw"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

TEST(WildcardMatchTest, StarAndQuestionMarkIgnoringCase) {
  EXPECT_TRUE(WildcardMatch("*", "abc"));
  EXPECT_TRUE(WildcardMatch("a*c", "ABBC"));
  EXPECT_TRUE(WildcardMatch("?b?", "abc"));
  EXPECT_FALSE(WildcardMatch("?b?", "abcd"));
  EXPECT_TRUE(WildcardMatch("*.txt", "a.b.txt"));
  EXPECT_FALSE(WildcardMatch("*.txt", "a.txt.bak"));
  EXPECT_TRUE(WildcardMatch("a**", "a"));
}

class HostEnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("kav-host-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    DriveMap drives;
    drives.SetRoot('C', dir_.string());
    env_ = NewHostEnv(drives, (dir_ / "Prog").string(), "Vetrix");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;
  std::unique_ptr<Env> env_;
};

TEST_F(HostEnvTest, ProgramDirIsAWindowsPath) {
  EXPECT_EQ(env_->ProgramDir(), "C:\\Prog");
  DriveMap drives;
  drives.SetRoot('C', dir_.string());
  auto at_root = NewHostEnv(drives, dir_.string(), "Vetrix");
  EXPECT_EQ(at_root->ProgramDir(), "C:\\");
}

TEST_F(HostEnvTest, ClockReadingsAgree) {
  const DateTime now = env_->Now();
  const float seconds = env_->SecondsSinceMidnight();
  const double expected = now.hour * 3600.0 + now.minute * 60.0 + now.second;
  // Two readings a moment apart; a reading across midnight is the exception.
  if (expected > 5 && expected < 86395) {
    EXPECT_NEAR(seconds, expected, 2.0);
  }
  EXPECT_GE(now.year, 2024);
}

TEST_F(HostEnvTest, StartsAProgramWithoutWaiting) {
  // A script named as a Windows program: "run.EXE" finds "run".
  const std::filesystem::path script = dir_ / "run";
  const std::filesystem::path out = dir_ / "out.txt";
  {
    std::ofstream file(script);
    file << "#!/bin/sh\necho \"$1|$2\" > \"" << out.string() << "\"\n";
  }
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  env_->StartProgram("C:\\run.EXE \"two words\" x", 1);
  for (int i = 0; i < 200 && !std::filesystem::exists(out); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::ifstream in(out);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "two words|x");

  try {
    env_->StartProgram("C:\\missing.EXE", 1);
    FAIL() << "started a missing program";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), ErrorKind::kFileNotFound);
  }
}

}  // namespace
}  // namespace kav
