// The kav tool, run as a program on temporary drives.
#include <fcntl.h>
#include <fnmatch.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/support/child_process.h"

namespace kav {
namespace {

using kav::testing::ToolRun;

// Reads the whole file in binary mode, so CR LF line ends come back byte for byte and tests can
// compare them exactly.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A synopsis is the command's name, then its arguments in capitals.
bool IsArgumentWord(const std::string& word) {
  // A word counts as an argument only if every character is an upper-case letter, so "NAME" does
  // while "Query" or "Item2" does not.
  return std::all_of(word.begin(), word.end(),
                     [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Splits on any run of whitespace, so no empty word is ever produced, and tabs or repeated spaces
// merge into one break.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Keeps the words before the first capitals-only word: "queue take NAME" gives {"queue", "take"},
// "Query NAME KEY" gives {"Query"}, and "ClearCaches" stays whole.
std::vector<std::string> NameWords(const std::string& synopsis) {
  std::vector<std::string> words = Words(synopsis);
  // Erasing from the first argument word to the end drops that word and every word after it.
  words.erase(std::find_if(words.begin(), words.end(), IsArgumentWord), words.end());
  return words;
}

// Puts `glue` between words but not before the first one: {"a", "b"} with "\t" gives "a\tb".
std::string Joined(const std::vector<std::string>& words, const std::string& glue) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : glue) + word;
  return text;
}

class KavTool : public ::testing::Test {
 protected:
  // Each test gets its own directory whose "c" subfolder plays drive C: with Prog, Tmp and Data
  // folders. The FileLoc file points the temporary path at C:\Tmp.
  KavTool() {
    base_ = (std::filesystem::temp_directory_path() / "kav-tool-XXXXXX").string();
    // mkdtemp fills in the XXXXXX inside base_'s own buffer. A constructor cannot use ASSERT, so a
    // failure throws instead.
    if (::mkdtemp(base_.data()) == nullptr) throw std::runtime_error("mkdtemp");
    for (const char* dir : {"c/Prog", "c/Tmp", "c/Data"}) {
      std::filesystem::create_directories(base_ + "/" + dir);
    }
    Write("c/FileLoc", "Temporary path=C:\\Tmp\r\n");
  }
  // Removes the whole tree, including files that kav wrote, so nothing outlives the test.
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
    if (launcher_.empty()) {
      return kav::testing::RunToEnd(KAV_TOOL, std::move(args), base_ + "/c", input);
    }
    // KAV_TOOL must go in first so that the launcher words inserted next land in front of it. With
    // the setpriv launcher, the result is setpriv, its three options, KAV_TOOL, args.
    args.insert(args.begin(), KAV_TOOL);
    args.insert(args.begin(), launcher_.begin() + 1, launcher_.end());
    return kav::testing::RunToEnd(launcher_[0], std::move(args), base_ + "/c", input);
  }

  // Makes C:\Prog a folder that kav cannot write, as an installed kav's:
  // without write permission, and, for root (whom that does not stop), kav
  // runs as the user nobody, who then owns the rest of the test's files.
  void ProgramFolderReadOnly() {
    // Only root needs the change of user; for others, the chmod below is enough to keep kav out of
    // the folder.
    if (::geteuid() == 0) {
      constexpr uid_t kNobody = 65534;
      ASSERT_EQ(::chown(base_.c_str(), kNobody, kNobody), 0);
      // Every entry that already exists is handed to nobody, so that kav, once it runs as nobody,
      // can still write C:\Data, C:\Tmp and the rest.
      for (const auto& entry : std::filesystem::recursive_directory_iterator(base_)) {
        ASSERT_EQ(::chown(entry.path().c_str(), kNobody, kNobody), 0);
      }
      launcher_ = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                   "--clear-groups"};
    }
    // Runs after the chown, so even the new owner gets only read and search access to C:\Prog.
    ASSERT_EQ(::chmod((base_ + "/c/Prog").c_str(), 0555), 0);
  }

  // Root of the test's temporary tree; the drive is base_ + "/c".
  std::string base_;
  std::vector<std::string> launcher_;  // what starts kav, when not kav itself
};

// Runs one command per process, with no --log option.
TEST_F(KavTool, SingleCommands) {
  const std::string db = "C:\\Data\\x.db";
  ToolRun run = Tool({"set", db, "File1", " C:\\a b "});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(Read("c/Data/x.db"), "File1= C:\\a b \r\n");

  // Looks up the key written as File1 by an upper-case spelling; the answer comes back with its
  // outer spaces trimmed.
  run = Tool({"query", db, "FILE1"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "C:\\a b\n");

  // A missing key is no failure: exit code 0 and an empty answer line.
  run = Tool({"query", db, "missing"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "\n");

  // A key spelled in lower case removes the entry. The file is left empty rather than deleted.
  run = Tool({"remove", db, "file1"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(Read("c/Data/x.db"), "");
  // Without --log, no databank log is created in the program folder.
  EXPECT_FALSE(Exists("c/Prog/Database_IO.log"));
}

// Each failure prints exactly one line on standard error, starting with "error: " and a code word,
// and nothing on standard output.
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
  // Writing none.db and then removing it makes sure the databank is absent when the remove case
  // runs.
  Write("c/Data/none.db", "");
  std::filesystem::remove(base_ + "/c/Data/none.db");
  for (const auto& c : cases) {
    const ToolRun run = Tool(c.args);
    EXPECT_EQ(run.code, 1) << c.args[1];
    EXPECT_EQ(run.out, "");
    // rfind(prefix, 0) == 0 is a starts-with test, so only the start of each message is fixed.
    EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

// Each case is wrong usage rather than a failure of the databank: no command, --log alone, too few
// or too many arguments, an unknown command, or "-" with an argument.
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
  // Wrong usage exits with code 2 and shows the usage text on standard error, never on standard
  // output.
  for (const auto& args : cases) {
    const ToolRun run = Tool(args);
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("usage: kav"), std::string::npos);
    EXPECT_EQ(run.out, "");
  }
}

// Batch form: "-" reads one tab-separated command per line from standard input. Each answer or
// error is one line on standard output, and commands that give no answer, such as set, print
// nothing.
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
  // A single failed line sets the exit code to 1, yet every line still runs, and standard error
  // stays empty.
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "");
  std::istringstream lines(run.out);
  std::string line;
  std::vector<std::string> out;
  while (std::getline(lines, line)) out.push_back(line);
  // Traced: v1 from the first query, the Q: error, "a\tb" for tabbed, and an empty answer for k
  // after its removal. The empty input line and the three set/remove lines add nothing, which
  // makes four lines.
  ASSERT_EQ(out.size(), 4u) << run.out;
  EXPECT_EQ(out[0], "v1");
  EXPECT_EQ(out[1].rfind("error: path-not-found: Q:", 0), 0u) << out[1];
  EXPECT_EQ(out[2], "a\tb");
  EXPECT_EQ(out[3], "");
  // The set's last field took the rest of the line, tab included, and the CR of its CR LF line end
  // was not stored.
  EXPECT_EQ(Read("c/Data/b.db"), "tabbed=a\tb\r\n");
  // The caches took part: the first query came from what the set wrote.
  EXPECT_NE(
      Read("c/Prog/Database_IO.log")
          .find(
              "| Database C:\\Data\\b.db Query [k] ==>> DeCached from write cache [v1]"),
      std::string::npos);
}

// A malformed line gives an "error: usage:" line on standard output, in the order the lines came,
// and the lines after it still run.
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

// A value that reads like a failure, or begins with a backslash, comes back
// with one more backslash in front; only a real failure begins "error: ".
TEST_F(KavTool, AStoredErrorTextIsNotAFailure) {
  // The file holds a value that starts "error: " and a value that starts with two backslashes.
  Write("c/Data/e.db", "a=error: io-error: disk full\r\nb=\\\\server\r\n");
  const ToolRun run = Tool({"-"},
                           "query\tC:\\Data\\e.db\ta\n"
                           "query\tC:\\Data\\e.db\tb\n"
                           "query\tQ:\\e.db\ta\n");
  // Exit code 1 comes only from the Q: query; the two stored values that look odd are ordinary
  // answers.
  EXPECT_EQ(run.code, 1);
  std::istringstream lines(run.out);
  std::vector<std::string> out;
  for (std::string line; std::getline(lines, line);) out.push_back(line);
  ASSERT_EQ(out.size(), 3u) << run.out;
  EXPECT_EQ(out[0], "\\error: io-error: disk full");
  EXPECT_EQ(out[1], "\\\\\\\\server");  // \\server: doubled, then one in front
  EXPECT_EQ(out[2].rfind("error: path-not-found: ", 0), 0u) << out[2];
}

// With --log, an existing Database_IO.log is moved to Database_IO.log.x before the new log starts.
TEST_F(KavTool, LogIsRotated) {
  Write("c/Prog/Database_IO.log", "previous run\r\n");
  const ToolRun run = Tool({"--log", "set", "C:\\Data\\l.db", "k", "v"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(Read("c/Prog/Database_IO.log.x"), "previous run\r\n");
  const std::string log = Read("c/Prog/Database_IO.log");
  // The new log starts with a line naming the temporary folder and the program folder.
  EXPECT_NE(log.find("| Innitialized databank access with tempdir [C:\\Tmp], runpath "
                     "[C:\\Prog]\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("| Database C:\\Data\\l.db serial 0 Set [k], [v]\r\n"),
            std::string::npos);
}

// Commands here go by their programming names, not the short tool names. Traced output: the Z
// query, the k query, CleanEntryText and ResolveDatabankPath each give a line, and "maybe" gives
// the only error. RemoveEntry, ClearCaches, ForgetDatabank, the "False" log start and the log
// message print nothing.
TEST_F(KavTool, OperationsByTheirOwnNames) {
  // The caches take part in a batch: after ClearCaches the query reads the
  // file again; a lone CR ends a databank line, and one in an answer comes
  // back written as \r. A value is stored as written: its backslash before
  // n comes back doubled, apart from an LF.
  Write("c/Data/n.db", "k=a\rb\r\n");
  const ToolRun run = Tool({"-"},
                           "Set\tC:\\Data\\n.db\tz\tone\\ntwo\n"
                           "Query\tC:\\Data\\n.db\tZ\n"
                           "Query\tC:\\Data\\n.db\tk\n"
                           "CleanEntryText\t a\\rb \n"
                           "RemoveEntry\tC:\\Data\\n.db\tz\n"
                           "ClearCaches\n"
                           "ForgetDatabank\tC:\\Data\\n.db\n"
                           "ResolveDatabankPath\tn.db\n"
                           "StartDatabankLog\tmaybe\n"
                           "StartDatabankLog\tFalse\n"
                           "LogDatabankIO\tfirst\\r\\nsecond\tTAB\n");
  // Exit code 1 comes only from the "maybe" line.
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out,
            "one\\\\ntwo\n"
            "a\n"
            "a\\rb\n"
            "C:\\Prog\\\\n.db\n"
            "error: usage: not a truth value (True or False): maybe\n");
  // Values are taken as written; a message's \r\n is a line end. The
  // removal's rewrite ends each line it keeps with CR LF.
  EXPECT_EQ(Read("c/Data/n.db"), "k=a\r\nb\r\n");
  const std::string log = Read("c/Prog/Database_IO.log");
  // The message is the last field, so its tab stays. Its written \r\n arrives in the log as a real
  // CR LF.
  EXPECT_NE(log.find("| first\r\nsecond\tTAB\r\n"), std::string::npos) << log;
}

// Reads databank lines by their 1-based number and finds a key from part of its value.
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

// SimpleAddSerial keeps its NUMBER as the last field, so the VALUE between takes the extra tab:
// Item7=x\ty.
TEST_F(KavTool, SerialListsWithTheNumberLast) {
  Write("c/Data/s.db", "Item1=a\r\n");
  const ToolRun run = Tool({"-"},
                           "SimpleAddSerial\tC:\\Data\\s.db\tItem\tx\ty\t7\n"
                           "AppendSerial\tC:\\Data\\s.db\tItem\tb\n"
                           "NextFreeSerial\tC:\\Data\\s.db\tItem\n"
                           "SerialNumberOf\tC:\\Data\\s.db\tItem\tB\n"
                           "NumberAfterLetters\tItem2.5\n");
  EXPECT_EQ(run.code, 0) << run.out;
  // AppendSerial fills Item2, the first free number after Item1, even though Item7 exists.
  // NextFreeSerial then answers 3, "B" matches Item2's value "b" whatever the case, and "Item2.5"
  // yields 2.
  EXPECT_EQ(run.out, "3\n2\n2\n");
  EXPECT_EQ(Read("c/Data/s.db"), "Item1=a\r\nItem7=x\ty\r\nItem2=b\r\n");
}

// In the single-command form, a usage error goes to standard error with exit code 2 and keeps the
// "error: usage:" wording.
TEST_F(KavTool, SingleCommandErrorGoesToStandardError) {
  // A value that does not read as its kind is wrong usage of the command.
  const ToolRun run = Tool({"StartDatabankLog", "sometimes"});
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "error: usage: not a truth value (True or False): sometimes\n");
}

// With --log and an empty batch, all three logs are handled. Database_IO.log is rotated and
// started again, ZOP_use.log is only moved to .x, and STATUS.log is removed while its old .x copy
// stays as it was.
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

// A directory at the .x path makes the rotation of ZOP_use.log fail, which produces the
// file-exists error.
TEST_F(KavTool, AFailedLogStartIsReportedAndTheBatchGoesOn) {
  // A folder where the old copy goes: the rotation cannot move the log.
  Write("c/Prog/ZOP_use.log", "this run\r\n");
  std::filesystem::create_directories(base_ + "/c/Prog/ZOP_use.log.x");
  const ToolRun run = Tool({"--log", "-"}, "query\tC:\\Data\\b.db\tk\n");
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out.rfind("error: file-exists: C:\\Prog\\ZOP_use.log.x", 0), 0u)
      << run.out;
  // After the error line comes only the query's empty answer, so the batch went on past the failed
  // log start.
  EXPECT_EQ(run.out.substr(run.out.find('\n') + 1), "\n");
  // The databank log was still started even though another log failed.
  EXPECT_TRUE(Exists("c/Prog/Database_IO.log"));
}

// As an installed kav, whose folder cannot be written: the logs go to the
// user's folder (C:\State\vetrix, see ChildEnvironment), and every command
// works as it does beside a writable program folder.
TEST_F(KavTool, LogGoesToTheUserFolderWhenTheProgramFolderCannotBeWritten) {
  // Must run before Tool so that kav starts through the launcher, as nobody when the test runs as
  // root.
  ProgramFolderReadOnly();
  const ToolRun run = Tool({"--log", "-"},
                           "set\tC:\\Data\\b.db\tk\tv1\n"
                           "query\tC:\\Data\\b.db\tk\n"
                           "WriteLog\tnotes\thello\n"
                           "RegisterApplication\tTool\n"
                           "RunPath\tTool\n");
  EXPECT_EQ(run.code, 0) << run.out << run.err;
  // Registering "Tool" records kav's own path under C:\Prog, which RunPath then answers.
  EXPECT_EQ(run.out, "v1\nC:\\Prog\\kav.EXE\n");
  EXPECT_EQ(Read("c/Data/b.db"), "k=v1\r\n");
  EXPECT_NE(Read("c/State/vetrix/Database_IO.log")
                .find("| Database C:\\Data\\b.db Query [k] ==>> DeCached"),
            std::string::npos);
  EXPECT_NE(Read("c/State/vetrix/notes.log").find("| hello\r\n"), std::string::npos);
  EXPECT_NE(Read("c/State/vetrix/STATUS.log").find("Registered application [Tool]"),
            std::string::npos);
  // Nothing at all was written into the unwritable program folder.
  EXPECT_TRUE(std::filesystem::is_empty(base_ + "/c/Prog"));
}

// The tool's own words: where each answer goes, the exit code, and the word
// an error names.
TEST_F(KavTool, ArgumentsOfTheTool) {
  // Each case fixes the exit code and how standard output and standard error begin. An empty
  // expected prefix also requires that stream to be empty.
  const struct {
    std::vector<std::string> args;
    int code;
    std::string out;  // what standard output begins with
    std::string err;  // what standard error begins with
  } cases[] = {
      {{"--help"}, 0, "usage: kav", ""},
      {{"-h"}, 0, "usage: kav", ""},
      {{"--log", "--help"}, 0, "usage: kav", ""},
      {{"help"}, 0, "usage: kav", ""},
      {{"--version"}, 0, "kav " VETRIX_VERSION "\n", ""},
      {{"help", "Query"}, 0, "  Query NAME KEY  ", ""},
      {{"help", "queue", "take"}, 0, "  queue take NAME  ", ""},
      {{"help", "status"}, 0, "  status  ", ""},
      {{"help", "Frobnicate"},
       2,
       "",
       "kav: 'Frobnicate' is not a command; see 'kav --help'\n"},
      {{"frobnicate"}, 2, "", "kav: 'frobnicate' is not a command; see 'kav --help'\n"},
      {{"--bogus", "query"}, 2, "", "kav: unknown option '--bogus'; see 'kav --help'\n"},
      {{"--log", "-x", "-"}, 2, "", "kav: unknown option '-x'"},
      {{"queue", "frob", "x"}, 2, "", "kav: 'queue frob' is not a command"},
      {{"QUERY", "C:\\Data\\x.db", "k"},
       2,
       "",
       "kav: 'QUERY' is not a command (did you mean 'Query' or 'query'?)"},
      {{}, 2, "", "kav: no command given"},
      {{"-", "extra"}, 2, "", "kav: '-' takes no arguments"},
      {{"RunApplication", "MyTool", "x"}, 2, "", "error: usage: not a whole number: x\n"},
      {{"query", "C:\\Data\\x.db"}, 2, "", "kav: expected: query NAME KEY\n"},
      // A word after the command is an argument, whatever it begins with.
      {{"NumberAfterLetters", "--help"}, 0, "0\n", ""},
      {{"query", "Q:\\x.db", "k"}, 1, "", "error: path-not-found: "},
  };
  // Each case runs on the drive as the fixture made it; no case depends on an earlier one writing
  // anything.
  for (const auto& c : cases) {
    const ToolRun run = Tool(c.args);
    const std::string args = Joined(c.args, " ");
    EXPECT_EQ(run.code, c.code) << "kav " << args << "\n" << run.err;
    EXPECT_TRUE(run.out.starts_with(c.out)) << "kav " << args << "\n" << run.out;
    EXPECT_TRUE(run.err.starts_with(c.err)) << "kav " << args << "\n" << run.err;
    // starts_with("") is always true, so the empty case needs this separate exact check.
    if (c.out.empty()) {
      EXPECT_EQ(run.out, "") << "kav " << args;
    }
    if (c.err.empty()) {
      EXPECT_EQ(run.err, "") << "kav " << args;
    }
  }
}

// Every description stands apart from its synopsis: two spaces at least, or
// on the next line, indented.
TEST_F(KavTool, HelpKeepsSynopsisAndDescriptionApart) {
  // The help listing follows the "Commands:" heading; the 10 skips that heading's 10 characters,
  // newline included.
  const ToolRun run = Tool({"--help"});
  ASSERT_EQ(run.code, 0);
  std::istringstream listing(run.out.substr(run.out.find("Commands:\n") + 10));
  std::vector<std::string> lines;
  for (std::string line; std::getline(listing, line);) lines.push_back(line);
  ASSERT_FALSE(lines.empty());
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // Every listing line is indented by exactly two spaces.
    ASSERT_TRUE(line.starts_with("  ") && line[2] != ' ') << line;
    // The first double space after the indent ends the synopsis. npos means the line holds only a
    // synopsis.
    const size_t gap = line.find("  ", 2);
    const std::vector<std::string> synopsis = Words(line.substr(0, gap));
    // Once the first capitals-only word appears, every word after it in the synopsis must be an
    // argument word too.
    const auto argument = std::find_if(synopsis.begin(), synopsis.end(), IsArgumentWord);
    EXPECT_TRUE(std::all_of(argument, synopsis.end(), IsArgumentWord)) << line;
    // A synopsis alone on its line must have its description on the next line, indented by eight
    // spaces.
    if (gap == std::string::npos) {
      ASSERT_LT(i + 1, lines.size()) << line;
      ++i;
      EXPECT_TRUE(lines[i].starts_with("        ")) << lines[i];
      EXPECT_FALSE(Words(lines[i]).empty()) << line;
    } else {
      EXPECT_FALSE(Words(line.substr(gap)).empty()) << line;
    }
  }
}

// The trailing space in each expected line makes sure the synopsis ends there and is not the start
// of a longer one.
TEST_F(KavTool, HelpListsEveryCommand) {
  const ToolRun run = Tool({"--help"});
  EXPECT_EQ(run.code, 0);
  for (const char* line :
       {"  Query NAME KEY ", "  Set NAME KEY VALUE ", "  RemoveEntry NAME KEY ",
        "  ClearCaches ", "  ForgetDatabank NAME ", "  LogDatabankIO MESSAGE "}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line;
  }
}

// Every command, once as "kav NAME ARGUMENT..." and once as a batch line, on
// a drive laid afresh for each run: a databank, a STATUS databank with two
// applications, a queue of two entries and a log of each service.
class KavCommandForms : public KavTool {
 protected:
  // Four entries, among them Item1 and Item2 for the serial commands and a two-word value for
  // FindEntry.
  static constexpr const char* kDatabank =
      "k=v\r\nItem1=a\r\nItem2=b\r\nColour=Dark Red\r\n";
  static constexpr const char* kTopEntry =
      "--- Entry by ZOP Default on 01-02-2025 10:00:00.0\r\nfirst\r\n";
  static constexpr const char* kSecondEntry =
      "--- Entry by ZOP Default on 01-02-2025 10:00:01.0\r\nsecond\r\n";

  // Removes the whole drive and builds it again, because the previous run may have changed,
  // deleted or rotated any of these files.
  void LayDrive() {
    std::filesystem::remove_all(base_ + "/c");
    for (const char* dir : {"c/Prog", "c/Tmp", "c/Data"}) {
      std::filesystem::create_directories(base_ + "/" + dir);
    }
    // Unlike the fixture's FileLoc, this one also names the STATUS databank.
    Write("c/FileLoc", "Temporary path=C:\\Tmp\r\nSTATUS=C:\\Data\\STATUS.db\r\n");
    Write("c/Data/d.db", kDatabank);
    // Holds two applications: App, running with a path and a colour, and Off, not running.
    Write("c/Data/STATUS.db",
          "Local ID=LX7\r\nPulse=250\r\nApp running=Yes\r\n"
          "App last login date=03-04-2025\r\nApp last login time=10:11:12\r\n"
          "App path=C:\\Prog\\idle.EXE\r\nApp Colour=Red\r\nOff running=No\r\n");
    // The queue file jobs holds two entries, top entry first.
    Write("c/Prog/jobs", std::string(kTopEntry) + kSecondEntry);
    for (const char* log : {"Database_IO.log", "ZOP_use.log", "STATUS.log"}) {
      Write(std::string("c/Prog/") + log, "old\r\n");
    }
    // App's program: it ends at once.
    Write("c/Prog/idle", "#!/bin/sh\nexit 0\n");
    ::chmod((base_ + "/c/Prog/idle").c_str(), 0755);
  }
};

// What a command leaves in a file of the drive.
struct Effect {
  // kNothing checks no file; kIs requires the whole file to equal text; kHolds requires text to
  // appear in it; kGone requires the file to be absent.
  enum Check { kNothing, kIs, kHolds, kGone } check = kNothing;
  std::string file;  // below the test folder
  std::string text = {};
};

// One table row: the command's synopsis, the arguments to give it, its expected output and its
// effect on a file.
struct Form {
  std::string synopsis;  // as --help lists it: the name, then its arguments
  std::vector<std::string> arguments;
  std::string out;  // its standard output; * stands for any text
  Effect effect = {};
};

TEST_F(KavCommandForms, EveryCommandTakesItsArgumentsAsListedInBothForms) {
  // database is a std::string copy so that + can append to it when building expected file texts.
  const std::string db = "C:\\Data\\d.db", data = "c/Data/d.db",
                    status = "c/Data/STATUS.db", queue = "c/Prog/jobs",
                    database = kDatabank;
  // The arguments differ from each other, so that two of them taken in the
  // wrong order, or a word of the name taken as one, change what happens.
  const std::vector<Form> forms = {
      // The databank.
      {"Query NAME KEY", {db, "k"}, "v\n"},
      {"Set NAME KEY VALUE",
       {db, "n", "1"},
       "",
       {Effect::kIs, data, database + "n=1\r\n"}},
      {"RemoveEntry NAME KEY",
       {db, "k"},
       "",
       {Effect::kIs, data, "Item1=a\r\nItem2=b\r\nColour=Dark Red\r\n"}},
      {"query NAME KEY", {db, "Item2"}, "b\n"},
      {"set NAME KEY VALUE",
       {db, "k", "w"},
       "",
       {Effect::kIs, data, "k=w\r\nItem1=a\r\nItem2=b\r\nColour=Dark Red\r\n"}},
      {"remove NAME KEY",
       {db, "Colour"},
       "",
       {Effect::kIs, data, "k=v\r\nItem1=a\r\nItem2=b\r\n"}},
      {"ClearCaches", {}, ""},
      {"ForgetDatabank NAME", {db}, ""},
      {"InitDatabank", {}, ""},
      {"ResolveDatabankPath NAME", {"n.db"}, "C:\\Prog\\\\n.db\n"},
      {"FileStamp PATH", {db}, "* 40\n"},
      {"AllocateSwap NAME", {db}, "C:\\Tmp\\DSP.Data.d.db.TMP\n"},
      {"QueryByLineNumber NAME LINE", {db, "4"}, "Colour\tDark Red\n"},
      {"CountLines NAME", {db}, "4\n"},
      {"FindEntry NAME TEXT", {db, "red"}, "Colour\n"},
      {"NextFreeSerial NAME SERIAL", {db, "Item"}, "3\n"},
      {"AppendSerial NAME SERIAL VALUE",
       {db, "Item", "c"},
       "",
       {Effect::kIs, data, database + "Item3=c\r\n"}},
      {"SimpleAddSerial NAME SERIAL VALUE NUMBER",
       {db, "Item", "x", "7"},
       "",
       {Effect::kIs, data, database + "Item7=x\r\n"}},
      {"FindSerial NAME SERIAL VALUE", {db, "Item", "b"}, "Item2\n"},
      {"SerialNumberOf NAME SERIAL VALUE", {db, "Item", "b"}, "2\n"},
      {"NumberAfterLetters TEXT", {"Item25x"}, "25\n"},
      {"RemoveSerial NAME SERIAL VALUE",
       {db, "Item", "a"},
       "",
       {Effect::kIs, data, "k=v\r\nItem1=b\r\nColour=Dark Red\r\n"}},
      {"RemoveAllSerials NAME SERIAL",
       {db, "Item"},
       "",
       {Effect::kIs, data, "k=v\r\nColour=Dark Red\r\n"}},
      {"EnsureDatabank NAME",
       {"C:\\Data\\new.db"},
       "",
       {Effect::kHolds, "c/Data/new.db", "INTERNAL FLAG = EXISTS!\r\n"}},
      {"DeleteDatabank NAME", {db}, "", {Effect::kGone, data}},
      {"FreeNumberedName DIRECTORY", {"C:\\Data"}, "C:\\Data\\1\n"},
      {"StartDatabankLog ROTATE",
       {"True"},
       "",
       {Effect::kIs, "c/Prog/Database_IO.log.x", "old\r\n"}},
      {"LogDatabankIO MESSAGE",
       {"one\\ntwo"},
       "",
       {Effect::kHolds, "c/Prog/Database_IO.log", "| one\ntwo\r\n"}},
      // The interface files.
      {"WriteLog NAME MESSAGE",
       {"jobs.log", "hello"},
       "",
       {Effect::kHolds, "c/Prog/jobs.log", "| hello\r\n"}},
      {"AppendLine PATH LINE",
       {"C:\\Data\\lines.txt", "a\\nb"},
       "",
       {Effect::kIs, "c/Data/lines.txt", "a\nb\r\n"}},
      {"ResolveInterfacePath NAME", {"jobs"}, "C:\\Prog\\jobs\n"},
      {"StartInterfaceLog ROTATE",
       {"True"},
       "",
       {Effect::kIs, "c/Prog/ZOP_use.log.x", "old\r\n"}},
      {"InitInterfaceFiles", {}, ""},
      {"WriteEntry NAME TEXT",
       {"jobs", "third"},
       "",
       {Effect::kHolds, queue, "\r\nthird\r\n"}},
      {"ReadTopEntry NAME", {"jobs"}, "first\\r\\n\n"},
      {"DeleteTopEntry NAME", {"jobs"}, "", {Effect::kIs, queue, kSecondEntry}},
      {"TakeTopEntry NAME",
       {"jobs"},
       "first\\r\\n\n",
       {Effect::kIs, queue, kSecondEntry}},
      {"FreeSwapName PATH", {"C:\\Prog\\jobs"}, "*\\ZOP.jobs.*.TMP\n"},
      {"CleanEntryText TEXT", {"\\r\\n  x \\r\\n"}, "x\n"},
      {"MakeSourceRecord SOURCE BODY", {"src", "body"}, "SET SOURCE = src\\r\\nbody\n"},
      {"ParseSourceRecord TEXT", {"SET SOURCE = src\\r\\nbody"}, "src\tbody\n"},
      {"queue write NAME TEXT",
       {"jobs", "first message"},
       "",
       {Effect::kHolds, queue, "\r\nfirst message\r\n"}},
      {"queue read NAME", {"jobs"}, "first\n"},
      {"queue take NAME", {"jobs"}, "first\n", {Effect::kIs, queue, kSecondEntry}},
      {"queue list NAME", {"jobs"}, "first\nsecond\n"},
      // STATUS.
      {"StartStatusLog ROTATE",
       {"True"},
       "",
       {Effect::kIs, "c/Prog/STATUS.log.x", "old\r\n"}},
      {"LocateStatusDatabank", {}, ""},
      {"RegisterApplication APP",
       {"New"},
       "",
       {Effect::kHolds, status, "\r\nNew running=Yes\r\n"}},
      {"RegisterInfo APP FACT VALUE",
       {"App", "Size", "Big"},
       "",
       {Effect::kHolds, status, "\r\nApp Size=Big\r\n"}},
      {"UnregisterApplication APP",
       {"App"},
       "",
       {Effect::kHolds, status, "\r\nApp running=No"}},
      {"RetrieveInfo APP FACT", {"App", "Colour"}, "Red\n"},
      {"RetrieveLocalID", {}, "LX7\n"},
      {"RetrievePulse", {}, "250\n"},
      {"IsRunning APP", {"App"}, "True\n"},
      {"IsInstalled APP", {"Off"}, "False\n"},
      {"RunPath APP", {"App"}, "C:\\Prog\\idle.EXE\n"},
      {"RunDate APP", {"App"}, "03-04-2025\n"},
      {"RunTime APP", {"App"}, "10:11:12\n"},
      {"RunApplication APP STATE", {"App", "1"}, ""},
      {"EnsureRunning APP STATE", {"App", "1"}, ""},
      {"status",
       {},
       "application\trunning\tlast login\tpath\n"
       "App\tYes\t03-04-2025 10:11:12\tC:\\Prog\\idle.EXE\n"
       "Off\tNo\t \t\n"},
      {"status APP",
       {"App"},
       "running\tYes\nlast login date\t03-04-2025\nlast login time\t10:11:12\n"
       "path\tC:\\Prog\\idle.EXE\nColour\tRed\n"},
  };

  // The table holds every command that --help lists, and no other.
  const ToolRun help = Tool({"--help"});
  // Matches each listing line to a row, so the table has to cover every command that --help lists.
  ASSERT_EQ(help.code, 0);
  std::istringstream listing(help.out.substr(help.out.find("Commands:\n") + 10));
  std::set<std::string> listed;
  for (std::string line; std::getline(listing, line);) {
    // A line indented by three or more spaces is a description on a line of its own, not a
    // synopsis.
    if (line.starts_with("   ")) continue;  // a description on a line of its own
    // The added space lets a synopsis that ends its line still match the trailing space of "  " +
    // synopsis + " ".
    line += " ";
    const Form* form = nullptr;  // the longest synopsis that the line starts with
    for (const Form& f : forms) {
      // The longest prefix wins, so "  status APP" matches "status APP" and not "status".
      if (line.starts_with("  " + f.synopsis + " ") &&
          (form == nullptr || f.synopsis.size() > form->synopsis.size())) {
        form = &f;
      }
    }
    ASSERT_NE(form, nullptr) << "no case for: " << line;
    // A second listing line that matches the same row fails here.
    EXPECT_TRUE(listed.insert(form->synopsis).second) << line;
  }
  // Every listed line matched a different row, so equal sizes mean no row is missing from the
  // help.
  EXPECT_EQ(listed.size(), forms.size());

  // Whether some form of `name` takes `count` arguments ("status", "status APP").
  auto takes = [&](const std::vector<std::string>& name, size_t count) {
    // Example: for name {"status"}, a count of 0 is taken by "status" and a count of 1 by "status
    // APP".
    return std::any_of(forms.begin(), forms.end(), [&](const Form& f) {
      return NameWords(f.synopsis) == name &&
             Words(f.synopsis).size() == name.size() + count;
    });
  };
  auto check_effect = [&](const Effect& effect) {
    switch (effect.check) {
      case Effect::kNothing:
        break;
      case Effect::kIs:
        EXPECT_EQ(Read(effect.file), effect.text) << effect.file;
        break;
      case Effect::kHolds:
        EXPECT_THAT(Read(effect.file), ::testing::HasSubstr(effect.text)) << effect.file;
        break;
      case Effect::kGone:
        EXPECT_FALSE(Exists(effect.file)) << effect.file;
        break;
    }
  };
  auto matches = [](const std::string& pattern, const std::string& out) {
    // FNM_NOESCAPE keeps the backslashes in Windows paths literal, so only * acts as a wildcard; a
    // * can match any text there, newlines included.
    return ::fnmatch(pattern.c_str(), out.c_str(), FNM_NOESCAPE) == 0;
  };

  for (const Form& form : forms) {
    SCOPED_TRACE(form.synopsis);
    const std::vector<std::string> name = NameWords(form.synopsis);
    // The row's argument list must fit its synopsis, so a table slip fails here before kav runs.
    ASSERT_EQ(Words(form.synopsis).size(), name.size() + form.arguments.size());
    std::vector<std::string> words = name;
    words.insert(words.end(), form.arguments.begin(), form.arguments.end());

    // Both forms start from a freshly laid drive so that each sees the same files and its own
    // effect can be checked.
    LayDrive();
    ToolRun run = Tool(words);
    EXPECT_EQ(run.code, 0) << "kav " << Joined(words, " ") << "\n" << run.err;
    EXPECT_TRUE(matches(form.out, run.out)) << "kav " << Joined(words, " ") << "\n"
                                            << run.out;
    EXPECT_EQ(run.err, "");
    check_effect(form.effect);

    LayDrive();
    // The batch form joins the same words with tabs into one input line.
    run = Tool({"-"}, Joined(words, "\t") + "\n");
    EXPECT_EQ(run.code, 0) << Joined(words, "\\t") << "\n" << run.out;
    EXPECT_TRUE(matches(form.out, run.out)) << Joined(words, "\\t") << "\n" << run.out;
    EXPECT_EQ(run.err, "");
    check_effect(form.effect);

    // One argument fewer or one more is the usage error, unless another form
    // of the name takes that many. A batch line's last field takes the rest
    // of the line, so there only a command without arguments has too many.
    const std::string expected = "expected: " + form.synopsis + "\n";
    std::vector<std::vector<std::string>> wrong;
    // Dropping an argument is skipped when another form of the name takes that many: "status APP"
    // minus APP is the valid "status".
    if (!form.arguments.empty() && !takes(name, form.arguments.size() - 1)) {
      wrong.emplace_back(words.begin(), words.end() - 1);
    }
    // One extra word, "extra", appended after the last argument.
    if (!takes(name, form.arguments.size() + 1)) {
      wrong.push_back(words);
      wrong.back().push_back("extra");
    }
    for (const std::vector<std::string>& args : wrong) {
      run = Tool(args);
      EXPECT_EQ(run.code, 2) << "kav " << Joined(args, " ");
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err.rfind("kav: " + expected, 0), 0u) << run.err;
      EXPECT_NE(run.err.find("usage: kav"), std::string::npos) << run.err;

      // A batch line's last field takes the rest of the line, so an extra word there becomes part
      // of the last argument and is not an error.
      if (args.size() > words.size() && !form.arguments.empty()) continue;
      run = Tool({"-"}, Joined(args, "\t") + "\n");
      // In a batch, the usage error goes to standard output as "error: usage:" and the exit code
      // is 1, not 2.
      EXPECT_EQ(run.code, 1) << Joined(args, "\\t");
      EXPECT_EQ(run.out, "error: usage: " + expected) << Joined(args, "\\t");
    }
  }
}

}  // namespace
}  // namespace kav
