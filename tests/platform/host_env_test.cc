#include "platform/host_env.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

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

TEST(SplitProgramTest, AnUnquotedPathWithBlanksEndsWhereAProgramFileDoes) {
  // The stretches of the line that "name a program file" here.
  const std::set<std::string> files = {"C:\\Program Files\\x.EXE",
                                       "C:\\Program",
                                       "C:\\Tools\\A.EXE",
                                       "C:\\My Tools\\tool",
                                       "C:\\Prog\\run.EXE ..\\..\\in.EXE",
                                       "C:\\Prog\\A.EXE ."};
  const auto is_program = [&](const std::string& path) { return files.count(path) > 0; };
  const struct {
    const char* line;
    const char* program;
    const char* rest;
  } cases[] = {
      // The longest stretch that names a file wins over a shorter one.
      {"C:\\Program Files\\x.EXE", "C:\\Program Files\\x.EXE", ""},
      {"  C:\\Program Files\\x.EXE -a  b", "C:\\Program Files\\x.EXE", " -a  b"},
      {"C:\\Tools\\A.EXE -x \"two words\"", "C:\\Tools\\A.EXE", " -x \"two words\""},
      // A longer stretch must end with .EXE and hold no "." or ".." part.
      {"C:\\My Tools\\tool x", "C:\\My", " Tools\\tool x"},
      {"C:\\Prog\\run.EXE ..\\..\\in.EXE", "C:\\Prog\\run.EXE", " ..\\..\\in.EXE"},
      {"C:\\Prog\\A.EXE .", "C:\\Prog\\A.EXE", " ."},
      // Quotes say where the program ends, whatever lies on disk; a quoted
      // name ends at the next quote, an unquoted one at the first blank.
      {"\"C:\\Program Files\\y.exe\" arg", "C:\\Program Files\\y.exe", " arg"},
      {"\"a\\\" b\" c", "a\\", " b\" c"},
      {"\"open", "open", ""},
      {"x\"y z\"w v", "x\"y", " z\"w v"},
      // No longer stretch names a file: the name up to the first blank.
      {"C:\\No Such\\x.EXE", "C:\\No", " Such\\x.EXE"},
      {"C:\\Program", "C:\\Program", ""},
  };
  for (const auto& c : cases) {
    const std::optional<ProgramAndRest> split = SplitProgram(c.line, is_program);
    ASSERT_TRUE(split.has_value()) << c.line;
    EXPECT_EQ(split->program, c.program) << c.line;
    EXPECT_EQ(split->rest, c.rest) << c.line;
  }
  EXPECT_FALSE(SplitProgram(" \t ", is_program).has_value());
}

TEST(WildcardMatchTest, StarAndQuestionMarkIgnoringCase) {
  EXPECT_TRUE(WildcardMatch("*", "abc"));
  EXPECT_TRUE(WildcardMatch("a*c", "ABBC"));
  EXPECT_TRUE(WildcardMatch("?b?", "abc"));
  EXPECT_FALSE(WildcardMatch("?b?", "abcd"));
  EXPECT_TRUE(WildcardMatch("*.txt", "a.b.txt"));
  EXPECT_FALSE(WildcardMatch("*.txt", "a.txt.bak"));
  EXPECT_TRUE(WildcardMatch("a**", "a"));
  EXPECT_TRUE(WildcardMatch("\x8a*", "\x9ao.txt"));  // Š and š, as Windows matches
  EXPECT_FALSE(WildcardMatch("\xd7", "\xf7"));     // × and ÷ are no pair
}

// Runs `call` and gives the kind of error it threw; nullopt when it threw none.
template <typename Call>
std::optional<ErrorKind> KindThrownBy(Call call) {
  try {
    call();
  } catch (const Error& e) {
    return e.kind();
  }
  return std::nullopt;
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

// Host names are UTF-8; the system names files in Windows-1250.
TEST_F(HostEnvTest, NamesCrossToTheHostInItsEncoding) {
  const std::string czech_host = "\u017dlu\u0165 k\u016f\u0148.h";  // UTF-8
  const std::string czech = "\x8elu\x9d k\xf9\xf2.h";               // Windows-1250
  std::ofstream(dir_ / czech_host) << "12345";
  // Names the system cannot hold: a Cyrillic one, one that is no UTF-8.
  std::ofstream(dir_ / "\u0434\u043e\u043c.h") << "x";
  std::ofstream(dir_ / "bad\xff.h") << "x";
  std::ofstream(dir_ / "bad\xe8.h") << "x";  // "badč.h" in Windows-1250 bytes

  EXPECT_EQ(env_->FindFile("C:\\" + czech), czech);
  EXPECT_EQ(env_->FindFile("C:\\\x8eLU\x8d K\xd9\xd2.H"), czech);  // other case
  EXPECT_EQ(env_->FileSize("C:\\" + czech), 5);
  EXPECT_EQ(env_->FindFile("C:\\*lu\x9d*"), czech);
  // "badč.h" is no file of the host's: its bytes are a name only the code
  // page reads that way.
  EXPECT_EQ(env_->FindFile("C:\\bad\xe8.h"), std::nullopt);
  EXPECT_EQ(env_->FindNames("C:\\*.h"), std::vector<std::string>{czech});
  EXPECT_EQ(env_->FindFile("C:\\bad?.h"), std::nullopt);
  EXPECT_EQ(env_->FindFile("C:\\???.h"), std::nullopt);

  // Made by the system, found by the host under its UTF-8 name.
  env_->OpenForOutput("C:\\\x80 " + czech)->Close();
  EXPECT_TRUE(std::filesystem::exists(dir_ / ("\u20ac " + czech_host)));
  env_->RenameFile("C:\\\x80 " + czech, "C:\\\x8a.h");
  EXPECT_TRUE(std::filesystem::exists(dir_ / "\u0160.h"));

  // A program folder the code page cannot hold is said to be so.
  DriveMap drives;
  drives.SetRoot('C', dir_.string());
  auto cyrillic = NewHostEnv(drives, (dir_ / "\u0434").string(), "Vetrix");
  EXPECT_EQ(KindThrownBy([&] { cyrillic->ProgramDir(); }), ErrorKind::kInvalidArgument);
  auto czech_dir = NewHostEnv(drives, (dir_ / "\u017d").string(), "Vetrix");
  EXPECT_EQ(czech_dir->ProgramDir(), "C:\\\x8e");
}

TEST_F(HostEnvTest, EnvironmentValuesAreTheSystemsTexts) {
  ::setenv("KAV_TEST_VALUE", "C:\\\u017dlu\u0165", 1);
  EXPECT_EQ(env_->GetEnvironment("KAV_TEST_VALUE"), "C:\\\x8elu\x9d");
  ::setenv("KAV_TEST_VALUE", "\u0434", 1);
  EXPECT_EQ(KindThrownBy([&] { env_->GetEnvironment("KAV_TEST_VALUE"); }),
            ErrorKind::kInvalidArgument);
  ::unsetenv("KAV_TEST_VALUE");
  EXPECT_EQ(env_->GetEnvironment("KAV_TEST_VALUE"), std::nullopt);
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
  env_->StartProgram("C:\\run.EXE \"two \x8e\" x", 1);
  for (int i = 0; i < 200 && !std::filesystem::exists(out); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::ifstream in(out);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "two \u017d|x");  // the arguments in UTF-8

  // Registered unquoted from a folder whose name holds a blank, with a file
  // at the stretch before the blank that is not the program.
  std::filesystem::create_directories(dir_ / "my dir");
  std::filesystem::copy_file(script, dir_ / "my dir" / "run");
  std::filesystem::permissions(dir_ / "my dir" / "run",
                               std::filesystem::perms::owner_all);
  std::ofstream(dir_ / "my") << "not a program";
  std::filesystem::remove(out);
  env_->StartProgram("C:\\my dir\\run.EXE three", 1);
  for (int i = 0; i < 200 && !std::filesystem::exists(out); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::ifstream again(out);
  std::getline(again, line);
  EXPECT_EQ(line, "three|");

  try {
    env_->StartProgram("C:\\missing.EXE", 1);
    FAIL() << "started a missing program";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), ErrorKind::kFileNotFound);
  }
}

TEST_F(HostEnvTest, OnlyPlainFilesAreReadWrittenMovedOrMeasured) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir_ / "folder");
  std::filesystem::create_symlink("/dev/zero", dir_ / "zero");
  std::filesystem::create_symlink(dir_ / "folder", dir_ / "to_folder");
  for (const char* name : {"fifo", "folder", "zero", "to_folder"}) {
    const std::string path = std::string("C:\\") + name;
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"FileSize", [&] { env_->FileSize(path); }},
        {"FileStamp", [&] { env_->FileStamp(path); }},
        {"OpenForInput", [&] { env_->OpenForInput(path); }},
        {"OpenForAppend", [&] { env_->OpenForAppend(path)->Write("x"); }},
        {"OpenForOutput", [&] { env_->OpenForOutput(path); }},
        {"OpenForBinary", [&] { env_->OpenForBinary(path, ByteAccess::kReadWrite); }},
        {"RenameFile", [&] { env_->RenameFile(path, "C:\\moved"); }},
        {"MoveHeld", [&] { env_->MoveHeld(path, "C:\\moved"); }},
        {"ClaimFile", [&] { env_->ClaimFile(path); }},
    };
    for (const auto& [what, call] : calls) {
      EXPECT_EQ(KindThrownBy(call), ErrorKind::kAccessDenied) << what << " on " << name;
    }
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(dir_ / name)))
        << name;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir_ / "moved")))
        << name;
    EXPECT_FALSE(env_->FileExists(path)) << name;
  }
  EXPECT_EQ(env_->OpenFileCount(), 0);
}

TEST_F(HostEnvTest, NamesAreToldApartWithoutFollowingLinks) {
  std::ofstream(dir_ / "q.txt") << "x";
  std::filesystem::create_directory(dir_ / "q.dir");
  std::filesystem::create_symlink(dir_ / "q.txt", dir_ / "q.lnk");
  std::filesystem::create_symlink(dir_ / "none", dir_ / "q.dangling");
  std::ofstream(dir_ / ".q.hidden") << "x";
  EXPECT_EQ(env_->FindNames("C:\\Q.*"),
            (std::vector<std::string>{"q.dangling", "q.dir", "q.lnk", "q.txt"}));
  EXPECT_TRUE(env_->FindNames("C:\\nowhere\\*").empty());
  const std::pair<const char*, NameKind> cases[] = {{"q.txt", NameKind::kPlainFile},
                                                    {"Q.TXT", NameKind::kPlainFile},
                                                    {"q.dir", NameKind::kOther},
                                                    {"q.lnk", NameKind::kLink},
                                                    {"q.dangling", NameKind::kLink},
                                                    {"missing", NameKind::kNothing}};
  for (const auto& [name, kind] : cases) {
    const NameFacts facts = env_->LookAtName(std::string("C:\\") + name);
    EXPECT_EQ(facts.kind, kind) << name;
    if (kind != NameKind::kNothing) {
      EXPECT_TRUE(facts.ours) << name;
    }
  }
}

TEST_F(HostEnvTest, AFileMadeInPlaceOfAnotherHasItsModeFromTheStart) {
  EXPECT_EQ(KindThrownBy([&] { env_->FilePermissions("C:\\none"); }),
            ErrorKind::kFileNotFound);
  const mode_t modes[] = {0600, 0640, 0644, 0664};
  for (const mode_t umask : {mode_t{022}, mode_t{077}}) {
    const mode_t old_umask = ::umask(umask);
    for (const mode_t mode : modes) {
      std::ofstream(dir_ / "model") << "old";
      ::chmod((dir_ / "model").c_str(), mode);
      std::filesystem::remove(dir_ / "made");
      auto file = env_->OpenForAppendWith("C:\\made", env_->FilePermissions("C:\\model"));
      struct stat st;
      // Looked at before the first byte is written.
      ASSERT_EQ(::stat((dir_ / "made").c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode << " umask " << umask;
      file->Write("new");
      file->Close();
      // A file that is there already keeps its own mode.
      ::chmod((dir_ / "made").c_str(), 0600);
      env_->OpenForAppendWith("C:\\made", 0644)->Close();
      ASSERT_EQ(::stat((dir_ / "made").c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
    ::umask(old_umask);
  }
}

TEST_F(HostEnvTest, AFileIsClaimedByOneOpenerAtATime) {
  std::ofstream(dir_ / "swap") << "entries";
  {
    auto appender = env_->OpenForAppend("C:\\swap");
    EXPECT_EQ(env_->ClaimFile("C:\\swap"), nullptr) << "a writer has it open";
  }
  auto claim = env_->ClaimFile("C:\\swap");
  ASSERT_NE(claim, nullptr);
  EXPECT_FALSE(claim->OpenElsewhere());
  EXPECT_EQ(env_->ClaimFile("C:\\swap"), nullptr) << "claimed already";
  {
    auto reader = env_->OpenForBinary("C:\\swap", ByteAccess::kRead);
    EXPECT_TRUE(claim->OpenElsewhere());
  }
  EXPECT_FALSE(claim->OpenElsewhere());
  claim->Close();

  // A file moved while held is never free to claim.
  auto held = env_->MoveHeld("C:\\swap", "C:\\moved");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "swap"));
  EXPECT_EQ(env_->ClaimFile("C:\\moved"), nullptr);
  char text[7];
  EXPECT_EQ(held->Read(text, sizeof text), sizeof text);
  EXPECT_EQ(std::string(text, sizeof text), "entries");
  held->Close();
  EXPECT_NE(env_->ClaimFile("C:\\moved"), nullptr);
  EXPECT_EQ(env_->OpenFileCount(), 0);

  std::filesystem::create_symlink(dir_ / "moved", dir_ / "link");
  EXPECT_EQ(KindThrownBy([&] { env_->MoveHeld("C:\\link", "C:\\x"); }),
            ErrorKind::kAccessDenied);
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "link"));
}

// Puts `in` on this process's standard input and `out` on its standard
// output and error until destroyed, as the program that started us may have.
class StandardStreamsOn {
 public:
  StandardStreamsOn(int in, int out) {
    std::fflush(stdout);
    std::fflush(stderr);
    for (int fd = 0; fd < 3; ++fd) saved_[fd] = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
  }
  ~StandardStreamsOn() {
    for (int fd = 0; fd < 3; ++fd) {
      if (saved_[fd] < 0) {
        ::close(fd);
        continue;
      }
      ::dup2(saved_[fd], fd);
      ::close(saved_[fd]);
    }
  }
  StandardStreamsOn(const StandardStreamsOn&) = delete;
  StandardStreamsOn& operator=(const StandardStreamsOn&) = delete;

 private:
  std::array<int, 3> saved_{};
};

// True when a read of the pipe end `fd` meets the end of the file within
// `timeout`, that is, no process holds its write end open any longer.
bool SeesEndOfFile(int fd, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return true;
  }
}

bool WaitForFile(const std::filesystem::path& path) {
  for (int i = 0; i < 300 && !std::filesystem::exists(path); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::filesystem::exists(path);
}

TEST_F(HostEnvTest, AStartedProgramHoldsNoneOfOurDescriptors) {
  // The program writes what its standard streams are, then stays until the
  // test lets it go: a pipe it held would stay open that long.
  const std::filesystem::path script = dir_ / "streams";
  const std::filesystem::path report = dir_ / "streams.txt";
  const std::filesystem::path release = dir_ / "release";
  {
    std::ofstream file(script);
    file << "#!/bin/sh\n"
         << "report='" << report.string() << "'\n"
         << "release='" << release.string() << "'\n"
         << "in=$(readlink /proc/$$/fd/0)\n"
            "out=$(readlink /proc/$$/fd/1)\n"
            "err=$(readlink /proc/$$/fd/2)\n"
            "printf '%s\\n' \"$in\" \"$out\" \"$err\" > \"$report.part\"\n"
            "mv \"$report.part\" \"$report\"\n"
            "i=0\n"
            "while [ ! -e \"$release\" ] && [ $i -lt 200 ]; do\n"
            "  sleep 0.05\n"
            "  i=$((i + 1))\n"
            "done\n";
  }
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);

  // Without close-on-exec, as descriptors that our own parent gave us are.
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const int read_end = pipe_ends[0];
  const int write_end = pipe_ends[1];
  {
    const StandardStreamsOn streams(read_end, write_end);
    env_->StartProgram("C:\\streams.EXE", 1);
  }
  ::close(write_end);
  EXPECT_TRUE(SeesEndOfFile(read_end, std::chrono::seconds(3)))
      << "the started program holds the pipe open";
  ::close(read_end);

  const bool reported = WaitForFile(report);
  std::ofstream(release) << "go";
  ASSERT_TRUE(reported);
  std::ifstream in(report);
  std::vector<std::string> streams;
  for (std::string line; std::getline(in, line);) streams.push_back(line);
  EXPECT_EQ(streams, (std::vector<std::string>{"/dev/null", "/dev/null", "/dev/null"}));
}

}  // namespace
}  // namespace kav
