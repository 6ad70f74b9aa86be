// The command-line tool as a user runs it: arguments, exit codes, messages,
// the lists file and the destination's bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Each test gets its own folder and runs the built tool as a child process. Run fills stdout_ and
// stderr_ from files in that folder, so the two members hold only the latest run's output.
class VetrixCrossTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name give each test, and each test process running at the same
    // time, its own folder, so no test sees another's files.
    dir_ = fs::path(::testing::TempDir()) /
           ("vetrix-cross-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  // Removing the folder also removes stdout.txt and stderr.txt, the captures that Run left there.
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // Binary mode keeps bytes such as 0xFF and bare newlines exactly as given.
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  // A file that does not exist reads as an empty string, because streaming an unopened buffer
  // inserts no characters.
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  // Runs the tool with `args`; returns the exit code, keeps standard output
  // and standard error.
  int Run(std::vector<std::string> args) {
    // The tool's path from VETRIX_CROSS becomes argv[0]. posix_spawn takes it as a path and does
    // not search PATH.
    args.insert(args.begin(), VETRIX_CROSS);
    std::vector<char*> argv;
    // The pointers point into args, which lives until Run returns, after the child has ended. The
    // list must end with a null pointer.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Keep the tool's default drive C: out of the real home.
    std::vector<std::string> env_storage = {"XDG_DATA_HOME=" + dir_.string(),
                                            "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (auto& e : env_storage) envp.push_back(e.data());
    envp.push_back(nullptr);
    // Standard output and error go to files that are truncated on each run. A capture therefore
    // never holds an earlier run's text, and the tool's standard error is never a terminal.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = Path("stdout.txt"), err = Path("stderr.txt");
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    // EXPECT rather than ASSERT, because ASSERT can only return from a void function.
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // Waiting for the child means both files are complete before they are read.
    waitpid(pid, &status, 0);
    stdout_ = Read("stdout.txt");
    stderr_ = Read("stderr.txt");
    // A child ended by a signal gives -1, a code that no case expects.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path dir_;
  std::string stdout_;
  std::string stderr_;
};

// Split code 10 is the newline byte, so the segments are lines. File two's 16 bytes overwrite the
// start of dest, and dest keeps its own bytes from offset 16 on: of its 31 bytes,
// "678901234567890" remains, so the destination is not truncated.
TEST_F(VetrixCrossTest, CrossesAndWritesTheLists) {
  Write("one", "hello\nworld\nfoo\n");
  Write("two", "HELLO\nworld\nbar\n");
  Write("dest", "0123456789012345678901234567890");
  ASSERT_EQ(Run({Path("one"), Path("two"), Path("dest"), "--split", "10", "--mode",
                 "everything", "--lists", Path("lists.json")}),
            0)
      << stderr_;
  EXPECT_EQ(Read("dest"),
            "HELLO\nworld\nbar\n"
            "678901234567890");
  // foo\n-bar\n, hello\n-HELLO\n paired; world\n met its twin.
  EXPECT_EQ(Read("lists.json"),
            "{\"SegList1\": [\"666f6f0a\", \"68656c6c6f0a\", \"776f726c640a\"], "
            "\"SegList2\": [], "
            "\"Linkage1\": [\"666f6f0a\", \"68656c6c6f0a\"], "
            "\"Linkage2\": [\"6261720a\", \"48454c4c4f0a\"]}\n");
  EXPECT_EQ(stderr_, "");  // no progress bar when standard error is no terminal
}

// Each file is 200 three-byte segments, each ending in 0xFF. In everything mode with code 255 all
// of them are crossed, so d3 equals file two byte for byte. The same seed twice must give the same
// d1 and d2.
TEST_F(VetrixCrossTest, SplitDefaultsTo255AndSeedRepeats) {
  std::string one, two;
  for (int i = 0; i < 200; ++i) one += "ab\xff", two += "xy\xff";
  Write("one", one);
  Write("two", two);
  ASSERT_EQ(Run({Path("one"), Path("two"), Path("d1"), "--seed", "7"}), 0) << stderr_;
  ASSERT_EQ(Run({Path("one"), Path("two"), Path("d2"), "--seed", "7"}), 0) << stderr_;
  ASSERT_EQ(Run({Path("one"), Path("two"), Path("d3"), "--split", " 255", "--mode",
                 "everything"}),
            0);
  EXPECT_EQ(Read("d1"), Read("d2"));
  EXPECT_EQ(Read("d3"), two);
  // Random mode crosses only a leading run of the 200 occurrences.
  EXPECT_NE(Read("d1"), two);
}

// After "--", "-one" is taken as a path, not an option. 83 is the code of 'S', so everything mode
// yields file two's text.
TEST_F(VetrixCrossTest, DoubleDashEndsTheOptions) {
  Write("-one", "aSbS");
  Write("two", "xSyS");
  // The relative paths resolve in dir_ because the test process changes its own working directory.
  ASSERT_EQ(::chdir(dir_.c_str()), 0);
  EXPECT_EQ(Run({"--split", "83", "--mode", "everything", "--", "-one", "two", "out"}), 0)
      << stderr_;
  EXPECT_EQ(Read("out"), "xSyS");
}

// Code 1 covers paths that cannot be read or written, including a folder where a file is expected.
// Code 2 covers every usage error. The destination must keep "old" in all of them.
TEST_F(VetrixCrossTest, Failures) {
  Write("one", "aSbS");
  Write("two", "xSyS");
  Write("dest", "old");
  fs::create_directories(Path("folder"));
  const struct {
    std::vector<std::string> args;
    int code;
    std::string message_part;
  } cases[] = {
      {{Path("missing"), Path("two"), Path("dest")}, 1, "missing"},
      {{Path("one"), Path("folder"), Path("dest")}, 1, "folder"},
      {{Path("one"), Path("two"), Path("folder")}, 1, "folder"},
      {{Path("one"), Path("two")}, 2, "usage:"},
      {{Path("one"), Path("two"), Path("dest"), "--mode", "sometimes"}, 2, "usage:"},
      {{Path("one"), Path("two"), Path("dest"), "--split"}, 2, "usage:"},
      {{Path("one"), Path("two"), Path("dest"), "--bogus"}, 2, "usage:"},
      {{Path("one"), Path("two"), Path("dest"), "--split", "1e999"}, 2, "usage:"},
      {{Path("one"), Path("two"), Path("dest"), "--seed", "abc"}, 2, "usage:"},
  };
  for (const auto& c : cases) {
    // A failing check is labelled with the case's last argument.
    EXPECT_EQ(Run(c.args), c.code) << c.args.back();
    EXPECT_NE(stderr_.find(c.message_part), std::string::npos) << stderr_;
    EXPECT_EQ(Read("dest"), "old");  // a failed source never touches it
  }
}

// Help and version on standard output; each usage error on standard error,
// naming the wrong word; both forms of an option's value.
TEST_F(VetrixCrossTest, Arguments) {
  // Each case removes dest first. It then checks the exit code, the start of each stream and, when
  // given, the destination's bytes.
  Write("one", "aSbS");
  Write("two", "xSyS");
  const std::string one = Path("one"), two = Path("two"), dest = Path("dest");
  const struct {
    std::vector<std::string> args;
    int code;
    std::string out;  // what standard output begins with
    std::string err;  // what standard error begins with
    // An empty dest means the destination is not checked.
    std::string dest = {};
  } cases[] = {
      {{"--help"}, 0, "usage: vetrix-cross FILE1 FILE2 DEST", ""},
      {{one, "-h"}, 0, "usage: vetrix-cross", ""},
      {{"--version"}, 0, "vetrix-cross " VETRIX_VERSION "\n", ""},
      {{one, two, dest, "--split=83", "--mode=everything"}, 0, "", "", "xSyS"},
      {{one, two, dest, "--split", "83", "--mode", "everything"}, 0, "", "", "xSyS"},
      {{one, two, dest, "--split=S", "--mode=everything", "--seed=5"}, 0, "", "", "xSyS"},
      {{one, two, dest, "--bogus"}, 2, "", "vetrix-cross: unknown option '--bogus'"},
      {{one, two, dest, "--bogus=1"}, 2, "", "vetrix-cross: unknown option '--bogus=1'"},
      {{one, two, dest, "--mode=sometimes"},
       2,
       "",
       "vetrix-cross: unknown mode 'sometimes'"},
      {{one, two, dest, "--seed=x"},
       2,
       "",
       "vetrix-cross: --seed needs a number, not 'x'"},
      {{one, two, dest, "--split="}, 2, "", "vetrix-cross: --split '': "},
      {{one, two, dest, "--split", "  "}, 2, "", "vetrix-cross: --split '  ': "},
      {{one, two, dest, "--lists"}, 2, "", "vetrix-cross: --lists needs a value"},
      {{one, two}, 2, "", "vetrix-cross: three paths are needed"},
      {{one, two, dest, "--", "--help"}, 2, "", "vetrix-cross: three paths are needed"},
  };
  for (const auto& c : cases) {
    fs::remove(dest);
    // Guards back() against a case with no arguments.
    const std::string args = c.args.empty() ? "" : c.args.back();
    EXPECT_EQ(Run(c.args), c.code) << args << "\n" << stderr_;
    EXPECT_TRUE(stdout_.starts_with(c.out)) << args << "\n" << stdout_;
    EXPECT_TRUE(stderr_.starts_with(c.err)) << args << "\n" << stderr_;
    // An empty prefix always matches starts_with, so an empty expectation is checked here as an
    // exactly empty stream.
    if (c.out.empty()) {
      EXPECT_EQ(stdout_, "") << args;
    }
    if (c.err.empty()) {
      EXPECT_EQ(stderr_, "") << args;
    }
    // Every code-2 case must also show the usage line after its own message.
    if (c.code == 2) {
      EXPECT_NE(stderr_.find("usage: vetrix-cross"), std::string::npos) << stderr_;
    }
    if (!c.dest.empty()) {
      EXPECT_EQ(Read("dest"), c.dest) << args;
    }
  }
}

// The split code is read as the window's field reads it: a text whose number
// is 0, or that holds none, stands for the code of its first character; a
// code that is no byte runs the job, which copies file 1, and says so.
TEST_F(VetrixCrossTest, SplitCodeAsTheWindowReadsIt) {
  // With code 48 ('0'), file one splits into "a0", "b0", "aSb" and file two into "x0", "y0",
  // "xSz". The expected result takes file two's two terminated segments and file one's tail:
  // "x0y0aSb". With 'S' (83) the segments are "a0b0aS", "b" and "x0y0xS", "z", which gives
  // "x0y0xSb".
  Write("one", "a0b0aSb");
  Write("two", "x0y0xSz");
  const struct {
    std::string code;
    std::string dest;
    bool no_byte;
  } cases[] = {
      {"48", "x0y0aSb", false}, {"0", "x0y0aSb", false},     {" 0x", "x0y0aSb", false},
      {"S", "x0y0xSb", false},  {"83abc", "x0y0xSb", false}, {"300", "a0b0aSb", true},
      {"-1", "a0b0aSb", true},  {"47.5", "a0b0aSb", true},
  };
  for (const auto& c : cases) {
    fs::remove(Path("dest"));
    ASSERT_EQ(Run({Path("one"), Path("two"), Path("dest"), "--mode", "everything",
                   "--split", c.code}),
              0)
        << c.code << "\n"
        << stderr_;
    EXPECT_EQ(Read("dest"), c.dest) << c.code;
    // The warning must appear for exactly the codes that are no byte (300, -1 and 47.5), whose
    // results copy file one.
    EXPECT_EQ(stderr_.find("matches no byte") != std::string::npos, c.no_byte)
        << c.code << "\n"
        << stderr_;
  }
}

}  // namespace
