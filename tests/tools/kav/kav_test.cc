// The kav tool, run as a program on temporary drives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/child_environment.h"

namespace kav {
namespace {

struct ToolRun {
  int code = -1;
  std::string out;
  std::string err;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class KavTool : public ::testing::Test {
 protected:
  KavTool() {
    base_ = (std::filesystem::temp_directory_path() / "kav-tool-XXXXXX").string();
    if (::mkdtemp(base_.data()) == nullptr) throw std::runtime_error("mkdtemp");
    for (const char* dir : {"c/Prog", "c/Tmp", "c/Data"}) {
      std::filesystem::create_directories(base_ + "/" + dir);
    }
    Write("c/FileLoc", "Temporary path=C:\\Tmp\r\n");
  }
  ~KavTool() override { std::filesystem::remove_all(base_); }

  void Write(const std::string& rel, const std::string& bytes) {
    std::ofstream(base_ + "/" + rel, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& rel) { return Slurp(base_ + "/" + rel); }
  bool Exists(const std::string& rel) {
    return std::filesystem::exists(base_ + "/" + rel);
  }

  // Runs kav with `args`, `input` on its standard input, drive C: on
  // the test folder and the program folder C:\Prog.
  ToolRun Tool(std::vector<std::string> args, const std::string& input = "") {
    Write("stdin", input);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string in = base_ + "/stdin", out = base_ + "/stdout",
                      err = base_ + "/stderr";
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    kav::testing::ChildEnvironment child_environment(base_ + "/c");
    std::string program = KAV_TOOL;
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    ToolRun run;
    pid_t pid;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(),
                               child_environment.envp());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + program);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = Slurp(out);
    run.err = Slurp(err);
    return run;
  }

  std::string base_;
};

TEST_F(KavTool, SingleCommands) {
  const std::string db = "C:\\Data\\x.db";
  ToolRun run = Tool({"set", db, "File1", " C:\\a b "});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(Read("c/Data/x.db"), "File1= C:\\a b \r\n");

  run = Tool({"query", db, "FILE1"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "C:\\a b\n");

  run = Tool({"query", db, "missing"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "\n");

  run = Tool({"remove", db, "file1"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(Read("c/Data/x.db"), "");
  EXPECT_FALSE(Exists("c/Prog/Database_IO.log"));
}

TEST_F(KavTool, FailingCommandPrintsOneErrorLineAndExitsOne) {
  struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"remove", "C:\\Data\\none.db", "k"},
       "error: file-not-found: C:\\Tmp\\DSP.Data..TMP: no swap file was made\n"},
      {{"set", "Q:\\x.db", "k", "v"}, "error: path-not-found: "},
      {{"remove", "x.db", "k"}, "error: invalid-argument: x.db"},
  };
  Write("c/Data/none.db", "");
  std::filesystem::remove(base_ + "/c/Data/none.db");
  for (const auto& c : cases) {
    const ToolRun run = Tool(c.args);
    EXPECT_EQ(run.code, 1) << c.args[1];
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

TEST_F(KavTool, WrongUsageExitsTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--log"},
      {"query", "C:\\Data\\x.db"},
      {"set", "C:\\Data\\x.db", "k"},
      {"remove", "C:\\Data\\x.db", "k", "v"},
      {"get", "C:\\Data\\x.db", "k"},
      {"-", "extra"},
      {"Query", "C:\\Data\\x.db"},
      {"ClearCaches", "x"},
  };
  for (const auto& args : cases) {
    const ToolRun run = Tool(args);
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("usage: kav"), std::string::npos);
    EXPECT_EQ(run.out, "");
  }
}

TEST_F(KavTool, BatchRunsEveryCommandInOneProcess) {
  const ToolRun run = Tool({"--log", "-"},
                           "set\tC:\\Data\\b.db\tk\tv1\n"
                           "query\tC:\\Data\\b.db\tk\n"
                           "set\tQ:\\b.db\tk\tv\n"
                           "\n"
                           "set\tC:\\Data\\b.db\ttabbed\ta\tb\r\n"
                           "query\tC:\\Data\\b.db\ttabbed\n"
                           "remove\tC:\\Data\\b.db\tk\n"
                           "query\tC:\\Data\\b.db\tk\n");
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "");
  std::istringstream lines(run.out);
  std::string line;
  std::vector<std::string> out;
  while (std::getline(lines, line)) out.push_back(line);
  ASSERT_EQ(out.size(), 4u) << run.out;
  EXPECT_EQ(out[0], "v1");
  EXPECT_EQ(out[1].rfind("error: path-not-found: Q:", 0), 0u) << out[1];
  EXPECT_EQ(out[2], "a\tb");
  EXPECT_EQ(out[3], "");
  EXPECT_EQ(Read("c/Data/b.db"), "tabbed=a\tb\r\n");
  // The caches took part: the first query came from what the set wrote.
  EXPECT_NE(
      Read("c/Prog/Database_IO.log")
          .find(
              "| Database C:\\Data\\b.db Query [k] ==>> DeCached from write cache [v1]"),
      std::string::npos);
}

TEST_F(KavTool, BatchWithAMalformedLineGoesOnAndExitsOne) {
  const ToolRun run = Tool({"-"},
                           "query\tC:\\Data\\b.db\n"
                           "set\tC:\\Data\\b.db\tk\tv\n"
                           "Frobnicate\tC:\\Data\\b.db\n"
                           "ClearCaches\textra\n"
                           "query\tC:\\Data\\b.db\tk\n");
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out,
            "error: usage: expected: query NAME KEY\n"
            "error: usage: unknown command: Frobnicate\n"
            "error: usage: expected: ClearCaches\n"
            "v\n");
}

TEST_F(KavTool, LogIsRotated) {
  Write("c/Prog/Database_IO.log", "previous run\r\n");
  const ToolRun run = Tool({"--log", "set", "C:\\Data\\l.db", "k", "v"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(Read("c/Prog/Database_IO.log.x"), "previous run\r\n");
  const std::string log = Read("c/Prog/Database_IO.log");
  EXPECT_NE(log.find("| Innitialized databank access with tempdir [C:\\Tmp], runpath "
                     "[C:\\Prog]\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("| Database C:\\Data\\l.db serial 0 Set [k], [v]\r\n"),
            std::string::npos);
}

TEST_F(KavTool, OperationsByTheirOwnNames) {
  // The caches take part in a batch: after ClearCaches the query reads the
  // file again; a lone CR in a value comes back written as \r.
  Write("c/Data/n.db", "k=a\rb\r\n");
  const ToolRun run = Tool({"-"},
                           "Set\tC:\\Data\\n.db\tz\tone\\ntwo\n"
                           "Query\tC:\\Data\\n.db\tZ\n"
                           "Query\tC:\\Data\\n.db\tk\n"
                           "RemoveEntry\tC:\\Data\\n.db\tz\n"
                           "ClearCaches\n"
                           "ForgetDatabank\tC:\\Data\\n.db\n"
                           "ResolveDatabankPath\tn.db\n"
                           "StartDatabankLog\tmaybe\n"
                           "StartDatabankLog\tFalse\n"
                           "LogDatabankIO\tfirst\\r\\nsecond\tTAB\n");
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out,
            "one\\ntwo\n"
            "a\\rb\n"
            "C:\\Prog\\n.db\n"
            "error: usage: not a truth value (True or False): maybe\n");
  // Values are taken as written; a message's \r\n is a line end.
  EXPECT_EQ(Read("c/Data/n.db"), "k=a\rb\r\n");
  const std::string log = Read("c/Prog/Database_IO.log");
  EXPECT_NE(log.find("| first\r\nsecond\tTAB\r\n"), std::string::npos) << log;
}

TEST_F(KavTool, LineAccessAndReverseLookUp) {
  Write("c/Data/l.db", "a = 1\r\ntext\r\nColour=Dark Red\r\n");
  const ToolRun run = Tool({"-"},
                           "QueryByLineNumber\tC:\\Data\\l.db\t3\n"
                           "QueryByLineNumber\tC:\\Data\\l.db\t2\n"
                           "QueryByLineNumber\tC:\\Data\\l.db\ttwo\n"
                           "CountLines\tC:\\Data\\l.db\n"
                           "FindEntry\tC:\\Data\\l.db\tred\n"
                           "FreeNumberedName\tC:\\Data\n");
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out,
            "Colour\tDark Red\n\t\nerror: usage: not a whole number: two\n3\nColour\n"
            "C:\\Data\\1\n");
}

TEST_F(KavTool, SerialListsWithTheNumberLast) {
  Write("c/Data/s.db", "Item1=a\r\n");
  const ToolRun run = Tool({"-"},
                           "SimpleAddSerial\tC:\\Data\\s.db\tItem\tx\ty\t7\n"
                           "AppendSerial\tC:\\Data\\s.db\tItem\tb\n"
                           "NextFreeSerial\tC:\\Data\\s.db\tItem\n"
                           "SerialNumberOf\tC:\\Data\\s.db\tItem\tB\n"
                           "NumberAfterLetters\tItem2.5\n");
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(run.out, "3\n2\n2\n");
  EXPECT_EQ(Read("c/Data/s.db"), "Item1=a\r\nItem7=x\ty\r\nItem2=b\r\n");
}

TEST_F(KavTool, SingleCommandErrorGoesToStandardError) {
  const ToolRun run = Tool({"StartDatabankLog", "sometimes"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "error: usage: not a truth value (True or False): sometimes\n");
}

TEST_F(KavTool, LogStartsTheThreeLogsAsTheProgramDoes) {
  for (const char* name : {"Database_IO.log", "ZOP_use.log", "STATUS.log"}) {
    Write(std::string("c/Prog/") + name, "this run\r\n");
    Write(std::string("c/Prog/") + name + ".x", "last run\r\n");
  }
  const ToolRun run = Tool({"--log", "-"}, "");
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(Read("c/Prog/Database_IO.log.x"), "this run\r\n");
  EXPECT_EQ(Read("c/Prog/ZOP_use.log.x"), "this run\r\n");
  EXPECT_FALSE(Exists("c/Prog/ZOP_use.log"));
  EXPECT_EQ(Read("c/Prog/STATUS.log.x"), "last run\r\n");
  EXPECT_FALSE(Exists("c/Prog/STATUS.log"));
}

TEST_F(KavTool, AFailedLogStartIsReportedAndTheBatchGoesOn) {
  // A folder where the old copy goes: the rotation cannot move the log.
  Write("c/Prog/ZOP_use.log", "this run\r\n");
  std::filesystem::create_directories(base_ + "/c/Prog/ZOP_use.log.x");
  const ToolRun run = Tool({"--log", "-"}, "query\tC:\\Data\\b.db\tk\n");
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out.rfind("error: file-exists: C:\\Prog\\ZOP_use.log.x", 0), 0u)
      << run.out;
  EXPECT_EQ(run.out.substr(run.out.find('\n') + 1), "\n");
  EXPECT_TRUE(Exists("c/Prog/Database_IO.log"));
}

TEST_F(KavTool, HelpListsEveryCommand) {
  const ToolRun run = Tool({"--help"});
  EXPECT_EQ(run.code, 0);
  for (const char* line :
       {"  Query NAME KEY ", "  Set NAME KEY VALUE ", "  RemoveEntry NAME KEY ",
        "  ClearCaches ", "  ForgetDatabank NAME ", "  LogDatabankIO MESSAGE "}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace kav
