// Names and values outside ASCII through every writer and reader that runs
// as a program: kav's commands, its batch lines and queues, vetrix-cross, a
// file made on the host and a databank written by another program in the
// files' code page. Each reader sees what the writer meant, or the writer
// is refused with a clear error.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "tests/support/child_process.h"

namespace kav {
namespace {

using kav::testing::RunToEnd;
using kav::testing::ToolRun;

struct Value {
  const char* name;
  std::string utf8;                   // as the host writes it
  std::optional<std::string> cp1250;  // as the files hold it; none: refused
  std::string refusal;                // what the refusal says about it
};

const Value kValues[] = {
    {"ASCII", "plain text", "plain text", ""},
    {"Czech", "\u017dlu\u0165ou\u010dk\u00fd k\u016f\u0148",
     "\x8elu\x9dou\xe8k\xfd k\xf9\xf2", ""},
    {"euro", "\u20ac", "\x80", ""},
    {"Cyrillic", "\u0414\u043e\u043c", std::nullopt,
     "character U+0414 cannot be written in Windows-1250"},
    {"invalid UTF-8", "a\xff", std::nullopt, "byte 0xFF is not UTF-8"},
};

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class TextBoundaries : public ::testing::Test {
 protected:
  TextBoundaries() {
    std::string base = (std::filesystem::temp_directory_path() / "texts-XXXXXX").string();
    if (::mkdtemp(base.data()) == nullptr) throw std::runtime_error("mkdtemp");
    base_ = base;
    for (const char* dir : {"c/Prog", "c/Tmp", "c/Data"}) {
      std::filesystem::create_directories(base_ / dir);
    }
    Write("FileLoc", "Temporary path=C:\\Tmp\r\n");
  }
  ~TextBoundaries() override { std::filesystem::remove_all(base_); }

  // A file on drive C:, by its host name (UTF-8, or any bytes).
  void Write(const std::string& host_name, const std::string& bytes) {
    std::ofstream(base_ / "c" / host_name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& host_name) { return Slurp(base_ / "c" / host_name); }
  bool Exists(const std::string& host_name) {
    return std::filesystem::exists(base_ / "c" / host_name);
  }

  ToolRun Kav(std::vector<std::string> args, const std::string& input = "") {
    return RunToEnd(KAV_TOOL, std::move(args), (base_ / "c").string(), input);
  }
  ToolRun Cross(std::vector<std::string> args) {
    return RunToEnd(VETRIX_CROSS, std::move(args), (base_ / "c").string());
  }

  std::filesystem::path base_;
};

TEST_F(TextBoundaries, DatabankValuesThroughKavAndAnotherProgram) {
  for (const Value& v : kValues) {
    SCOPED_TRACE(v.name);
    std::filesystem::remove(base_ / "c/Data/t.db");
    const ToolRun set = Kav({"set", "C:\\Data\\t.db", "Key", v.utf8});
    if (!v.cp1250) {
      EXPECT_EQ(set.code, 2);
      EXPECT_EQ(set.err, "error: invalid-argument: argument 4: " + v.refusal + "\n");
      EXPECT_FALSE(Exists("Data/t.db"));
      continue;
    }
    ASSERT_EQ(set.code, 0) << set.err;
    EXPECT_EQ(Read("Data/t.db"), "Key=" + *v.cp1250 + "\r\n");
    EXPECT_EQ(Kav({"query", "C:\\Data\\t.db", "Key"}).out, v.utf8 + "\n");
    // Another program of the machine writes the code page's bytes.
    Write("Data/other.db", "Key=" + *v.cp1250 + "\r\n");
    EXPECT_EQ(Kav({"query", "C:\\Data\\other.db", "Key"}).out, v.utf8 + "\n");
    // The key is a text of the files too.
    ASSERT_EQ(Kav({"set", "C:\\Data\\t.db", v.utf8, "x"}).code, 0);
    EXPECT_EQ(Kav({"query", "C:\\Data\\t.db", v.utf8}).out, "x\n");
  }
}

TEST_F(TextBoundaries, BatchLinesAndQueueEntries) {
  for (const Value& v : kValues) {
    SCOPED_TRACE(v.name);
    std::filesystem::remove(base_ / "c/Data/b.db");
    std::filesystem::remove(base_ / "c/Data/q.txt");
    const ToolRun batch = Kav({"-"}, "set\tC:\\Data\\b.db\tKey\t" + v.utf8 +
                                         "\nquery\tC:\\Data\\b.db\tKey\n"
                                         "queue write\tC:\\Data\\q.txt\t" +
                                         v.utf8 + "\nqueue read\tC:\\Data\\q.txt\n");
    if (!v.cp1250) {
      EXPECT_EQ(batch.code, 1);
      // Nothing was written: the query finds no value, the queue no file.
      EXPECT_EQ(batch.out, "error: invalid-argument: line 1: " + v.refusal +
                               "\n\nerror: invalid-argument: line 3: " + v.refusal +
                               "\nerror: file-not-found: C:\\Data\\q.txt: No such file "
                               "or directory\n");
      continue;
    }
    EXPECT_EQ(batch.code, 0) << batch.out;
    EXPECT_EQ(batch.out, v.utf8 + "\n" + v.utf8 + "\n");
    EXPECT_EQ(Read("Data/b.db"), "Key=" + *v.cp1250 + "\r\n");
    EXPECT_NE(Read("Data/q.txt").find(*v.cp1250), std::string::npos);
    EXPECT_EQ(Kav({"queue", "take", "C:\\Data\\q.txt"}).out, v.utf8 + "\n");
  }
}

TEST_F(TextBoundaries, FileNamesMadeOnTheHostAndByTheTools) {
  for (const Value& v : kValues) {
    SCOPED_TRACE(v.name);
    const std::string host_name = v.utf8 + ".txt";
    Write(host_name, "ab\xff" "cd");
    Write("two", "xy\xff");
    const std::string windows_name = "C:\\" + v.utf8 + ".txt";
    const ToolRun stamp = Kav({"FileStamp", windows_name});
    const ToolRun cross = Cross({windows_name, "C:\\two", "C:\\" + v.utf8 + "-out",
                                 "--mode", "everything"});
    if (!v.cp1250) {
      EXPECT_EQ(stamp.code, 2);
      EXPECT_EQ(stamp.err, "error: invalid-argument: argument 2: " + v.refusal + "\n");
      EXPECT_EQ(cross.code, 2);
      EXPECT_EQ(cross.err.substr(0, cross.err.find('\n')),
                "vetrix-cross: argument 1: " + v.refusal + "; see 'vetrix-cross --help'");
      EXPECT_FALSE(Exists(v.utf8 + "-out"));
      continue;
    }
    EXPECT_EQ(stamp.code, 0) << stamp.err;
    EXPECT_NE(stamp.out.find(" 5"), std::string::npos) << stamp.out;  // its size
    ASSERT_EQ(cross.code, 0) << cross.err;
    EXPECT_EQ(Read(v.utf8 + "-out"), "xy\xff" "cd");
    // A path the tool says back comes out as it went in.
    EXPECT_EQ(Kav({"ResolveDatabankPath", "C:\\Data\\" + v.utf8}).out,
              "C:\\Data\\" + v.utf8 + "\n");
  }
  // A name in other letter case is the same file, as on Windows.
  const ToolRun lower = Kav({"FileStamp", "C:\\\u017elu\u0165ou\u010dk\u00fd k\u016f\u0148.txt"});
  const ToolRun upper = Kav({"FileStamp", "C:\\\u017dLU\u0164OU\u010cK\u00dd K\u016e\u0147.TXT"});
  EXPECT_EQ(upper.code, 0) << upper.err;
  EXPECT_EQ(upper.out, lower.out);
}

TEST_F(TextBoundaries, BytesPassThroughUnchangedWithTheSwitch) {
  const std::string raw = "\x8e\xff\x81 \xd0\x94";  // the last two: UTF-8 of a Cyrillic letter
  ASSERT_EQ(Kav({"--bytes", "set", "C:\\Data\\r.db", "Key", raw}).code, 0);
  EXPECT_EQ(Read("Data/r.db"), "Key=" + raw + "\r\n");
  EXPECT_EQ(Kav({"--bytes", "query", "C:\\Data\\r.db", "Key"}).out, raw + "\n");
  EXPECT_EQ(Kav({"--bytes", "-"}, "query\tC:\\Data\\r.db\tKey\n").out, raw + "\n");
  // Without the switch the same file reads as its characters.
  EXPECT_EQ(Kav({"query", "C:\\Data\\r.db", "Key"}).out,
            "\u017d\u02d9\u0081 \u0110\u201d\n");
}

}  // namespace
}  // namespace kav
