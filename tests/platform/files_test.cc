// Files through the test Env: the host file system under temporary drives.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/error.h"
#include "tests/support/error_kind.h"
#include "tests/support/test_env.h"

namespace kav {
namespace {

using testing::KindOf;
using testing::TestEnv;

TEST(LineReaderTest, LinesAndWhereTheyStart) {
  const struct {
    const char* bytes;
    std::vector<std::string> lines;
    std::vector<int64_t> starts;
  } cases[] = {
      {"a=1\r\nb=2\r\n", {"a=1", "b=2"}, {0, 5}},
      {"a=1\nb=2", {"a=1", "b=2"}, {0, 4}},
      {"a\r\n\r\nb", {"a", "", "b"}, {0, 3, 5}},
      {"", {}, {}},
      {"\r\n", {""}, {0}},
      {"last", {"last"}, {0}},
      // A lone CR ends a line as a lone LF does.
      {"x\ry\r\n", {"x", "y"}, {0, 2}},
      {"a\r", {"a"}, {0}},
      {"a=1\rb=2\rc=3\r", {"a=1", "b=2", "c=3"}, {0, 4, 8}},
      {"\r", {""}, {0}},
      {"a\r\r\n", {"a", ""}, {0, 2}},
      {"a\r\rb", {"a", "", "b"}, {0, 2, 3}},
      {"a\n\rb", {"a", "", "b"}, {0, 2, 3}},
      {"a\n\r\nb", {"a", "", "b"}, {0, 2, 4}},
  };
  TestEnv env;
  for (const auto& c : cases) {
    env.WriteFile("C:\\lines.txt", c.bytes);
    auto reader = env.OpenForInput("C:\\lines.txt");
    std::vector<std::string> lines;
    std::vector<int64_t> starts;
    while (!reader->AtEnd()) {
      lines.push_back(reader->ReadLine());
      starts.push_back(reader->LineStart());
    }
    EXPECT_EQ(lines, c.lines) << c.bytes;
    EXPECT_EQ(starts, c.starts) << c.bytes;
    EXPECT_EQ(reader->Position(), static_cast<int64_t>(std::string(c.bytes).size()));
    EXPECT_EQ(KindOf([&] { reader->ReadLine(); }), ErrorKind::kIoError);
  }
}

TEST(LineReaderTest, ALineEndAcrossTheReadersReads) {
  // The reader reads the file in pieces: a CR that is the last byte of one
  // piece and the LF that starts the next are one line end. The first line's
  // length is varied around the size of a piece, so that the CR falls on the
  // last byte of one for some of them.
  const struct {
    const char* tail;  // behind the first line's text
    std::vector<std::string> lines_after;
  } cases[] = {
      {"\r\nb", {"b"}},        // CR LF parted between two reads
      {"\rb", {"b"}},          // a lone CR, the next byte in the next read
      {"\r", {}},              // a lone CR, the last byte of the file
      {"\r\r\nb", {"", "b"}},  // a lone CR, then CR LF
      {"\n\rb", {"", "b"}},    // LF, then a lone CR
  };
  TestEnv env;
  for (size_t length : {65534u, 65535u, 65536u, 131071u}) {
    const std::string first(length, 'x');
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(length) + " bytes, then " +
                   ::testing::PrintToString(c.tail));
      const std::string bytes = first + c.tail;
      env.WriteFile("C:\\big.txt", bytes);
      auto reader = env.OpenForInput("C:\\big.txt");
      // Compared by its parts: a failure prints no line of 64 KiB.
      const std::string line = reader->ReadLine();
      EXPECT_EQ(line.size(), length);
      EXPECT_EQ(line.find_first_not_of('x'), std::string::npos);
      std::vector<std::string> lines;
      while (!reader->AtEnd()) lines.push_back(reader->ReadLine());
      EXPECT_EQ(lines, c.lines_after);
      EXPECT_EQ(reader->Position(), static_cast<int64_t>(bytes.size()));
    }
  }
}

TEST(LineReaderTest, LinesLongerThanOneChunk) {
  TestEnv env;
  const std::string long_line(200000, 'x');
  env.WriteFile("C:\\big.txt", "a\r\n" + long_line + "\r\nb");
  auto reader = env.OpenForInput("C:\\big.txt");
  EXPECT_EQ(reader->ReadLine(), "a");
  EXPECT_EQ(reader->ReadLine(), long_line);
  EXPECT_EQ(reader->LineStart(), 3);
  EXPECT_EQ(reader->ReadLine(), "b");
  EXPECT_EQ(reader->LineStart(), 200005);
  EXPECT_TRUE(reader->AtEnd());
}

TEST(FileNumberTest, LowestFreeFromOne) {
  TestEnv env;
  env.WriteFile("C:\\f", "x");
  auto a = env.OpenForInput("C:\\f");
  auto b = env.OpenForAppend("C:\\g");
  auto c = env.OpenForBinary("C:\\f", ByteAccess::kRead);
  EXPECT_EQ(a->number(), 1);
  EXPECT_EQ(b->number(), 2);
  EXPECT_EQ(c->number(), 3);
  EXPECT_EQ(env.OpenFileCount(), 3);
  b->Close();
  EXPECT_EQ(env.OpenForInput("C:\\f")->number(), 2);  // closed again at once
  a.reset();
  EXPECT_EQ(env.OpenFileCount(), 1);
  auto d = env.OpenForInput("C:\\f");
  EXPECT_EQ(d->number(), 1);
}

TEST(WritersTest, AppendOutputAndBytes) {
  TestEnv env;
  {
    auto out = env.OpenForAppend("C:\\log.txt");
    out->WriteLine("one");
    out->Close();
  }
  {
    auto out = env.OpenForAppend("C:\\log.txt");
    out->WriteLine("two");
    out->Close();
  }
  EXPECT_EQ(env.ReadFile("C:\\log.txt"), "one\r\ntwo\r\n");
  {
    auto out = env.OpenForOutput("C:\\log.txt");
    out->Write("new");
    out->Close();
  }
  EXPECT_EQ(env.ReadFile("C:\\log.txt"), "new");

  // Binary writing starts at the first byte and empties nothing.
  env.WriteFile("C:\\dest.bin", "0123456789");
  {
    auto file = env.OpenForBinary("C:\\dest.bin", ByteAccess::kReadWrite);
    file->Write("ab");
    file->Seek(5);
    file->Write("X");
    EXPECT_EQ(file->Position(), 6);
    EXPECT_EQ(file->Size(), 10);
    char buffer[8];
    EXPECT_EQ(file->Read(buffer, 8), 4u);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    file->Close();
  }
  EXPECT_EQ(env.ReadFile("C:\\dest.bin"), "ab234X6789");
  // Opened only for writing, the same; nothing can be read through it.
  {
    auto file = env.OpenForBinary("C:\\dest.bin", ByteAccess::kWrite);
    file->Seek(2);
    file->Write("cd");
    EXPECT_EQ(file->Size(), 10);
    char byte = 0;
    EXPECT_EQ(KindOf([&] { file->Read(&byte, 1); }), ErrorKind::kAccessDenied);
    file->Close();
  }
  EXPECT_EQ(env.ReadFile("C:\\dest.bin"), "abcd4X6789");
  for (const ByteAccess access : {ByteAccess::kReadWrite, ByteAccess::kWrite}) {
    env.OpenForBinary("C:\\new.bin", access)->Close();
    EXPECT_EQ(env.ReadFile("C:\\new.bin"), "");
    env.DeleteFile("C:\\new.bin");
  }
  EXPECT_EQ(env.OpenFileCount(), 0);
}

TEST(WritersTest, AFileMarkedReadOnlyIsNeverWritten) {
  // Without write bits a file is marked read-only, as Windows marks one, and
  // no way of writing may change it, whoever runs the program.
  TestEnv env;
  env.WriteFile("C:\\ro.txt", "kept");
  namespace fs = std::filesystem;
  const fs::path host = env.HostPath("C:\\ro.txt");
  fs::permissions(host, fs::perms::owner_read | fs::perms::group_read);
  ASSERT_TRUE(env.FileReadOnly("C:\\ro.txt"));
  const struct {
    const char* what;
    std::function<void()> call;
  } writes[] = {
      {"append", [&] { env.OpenForAppend("C:\\ro.txt"); }},
      {"output", [&] { env.OpenForOutput("C:\\ro.txt"); }},
      {"output by another case", [&] { env.OpenForOutput("C:\\RO.TXT"); }},
      {"bytes to write", [&] { env.OpenForBinary("C:\\ro.txt", ByteAccess::kWrite); }},
      {"bytes to read and write",
       [&] { env.OpenForBinary("C:\\ro.txt", ByteAccess::kReadWrite); }},
  };
  for (const auto& w : writes) {
    EXPECT_EQ(KindOf(w.call), ErrorKind::kAccessDenied) << w.what;
    EXPECT_EQ(env.ReadFile("C:\\ro.txt"), "kept") << w.what;
  }
  EXPECT_EQ(env.OpenFileCount(), 0);
  EXPECT_EQ(env.OpenForBinary("C:\\ro.txt", ByteAccess::kRead)->Size(), 4);
  fs::permissions(host, fs::perms::owner_write, fs::perm_options::add);
}

TEST(FindFileTest, PlainFilesWithWildcards) {
  TestEnv env;
  env.WriteFile("C:\\report.txt", "x");
  env.WriteFile("C:\\.hidden", "x");
  std::filesystem::create_directories(env.HostPath("C:\\folder"));
  env.WriteFile("C:\\folder\\inner.dat", "x");
  std::filesystem::create_directories(env.HostPath("C:\\empty"));
  env.WriteFile("C:\\docs\\readme", "x");
  const struct {
    const char* pattern;
    std::optional<std::string> found;
  } cases[] = {
      {"C:\\report.txt", "report.txt"},
      {"C:\\REPORT.*", "report.txt"},
      {"C:\\rep?rt.txt", "report.txt"},
      {"C:\\*.txt", "report.txt"},
      {"C:\\report.txt\\*", std::nullopt},
      {"C:\\folder", std::nullopt},
      {"C:\\folder\\*", "inner.dat"},
      {"C:\\empty\\*", std::nullopt},
      {"C:\\.hidden", std::nullopt},
      {"C:\\.h*", std::nullopt},
      // Letter case counts for nothing, as on Windows.
      {"C:\\REPORT.TXT", "report.txt"},
      {"C:\\FOLDER\\Inner.Dat", "inner.dat"},
      {"C:\\Folder\\*", "inner.dat"},
      // "*.*" finds names without an extension too.
      {"C:\\docs\\*.*", "readme"},
      {"C:\\docs\\read*.*", "readme"},
      {"C:\\missing.txt", std::nullopt},
      {"C:\\nofolder\\x.txt", std::nullopt},
      {"C:\\nofolder\\*", std::nullopt},
      {"C:\\", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(env.FindFile(c.pattern), c.found) << c.pattern;
  EXPECT_EQ(KindOf([&] { env.FindFile("Q:\\x"); }), ErrorKind::kPathNotFound);
  EXPECT_EQ(KindOf([&] { env.FindFile("Q:\\*"); }), ErrorKind::kPathNotFound);
  // A name the file system refuses is a failed search, not "nothing found".
  EXPECT_EQ(KindOf([&] { env.FindFile("C:\\" + std::string(5000, 'x')); }),
            ErrorKind::kPathNotFound);
  EXPECT_EQ(KindOf([&] { env.FindFile(std::string(5000, 'x') + "\\*"); }),
            ErrorKind::kPathNotFound);
}

TEST(FileOpsTest, NamesIgnoreLetterCase) {
  TestEnv env;
  env.WriteFile("C:\\Data\\Report.txt", "old");
  EXPECT_EQ(env.OpenForInput("C:\\DATA\\REPORT.TXT")->ReadLine(), "old");
  EXPECT_EQ(env.FileSize("c:\\data\\report.TXT"), 3);
  {
    // Writing under another case writes the same file, not a second one.
    auto out = env.OpenForAppend("C:\\data\\REPORT.txt");
    out->Write("er");
    out->Close();
  }
  EXPECT_EQ(env.ReadFile("C:\\Data\\Report.txt"), "older");
  {
    // A new file goes into the folder that exists under another case.
    auto out = env.OpenForAppend("C:\\DATA\\new.txt");
    out->Close();
  }
  EXPECT_TRUE(env.Exists("C:\\Data\\new.txt"));
  // A rename onto a name that exists under another case fails.
  env.WriteFile("C:\\other", "o");
  EXPECT_THROW(env.RenameFile("C:\\other", "C:\\data\\REPORT.TXT"), Error);
  EXPECT_EQ(env.ReadFile("C:\\Data\\Report.txt"), "older");
}

TEST(FileOpsTest, RenameNeverReplaces) {
  TestEnv env;
  env.WriteFile("C:\\a", "A");
  env.WriteFile("C:\\b", "B");
  EXPECT_EQ(KindOf([&] { env.RenameFile("C:\\a", "C:\\b"); }), ErrorKind::kFileExists);
  EXPECT_EQ(env.ReadFile("C:\\a"), "A");
  EXPECT_EQ(env.ReadFile("C:\\b"), "B");
  env.RenameFile("C:\\a", "D:\\moved");
  EXPECT_FALSE(env.Exists("C:\\a"));
  EXPECT_EQ(env.ReadFile("D:\\moved"), "A");
  EXPECT_EQ(KindOf([&] { env.RenameFile("C:\\a", "C:\\c"); }), ErrorKind::kFileNotFound);
}

TEST(FileOpsTest, FailuresCarryTheirKind) {
  TestEnv env;
  std::filesystem::create_directories(env.HostPath("C:\\dir"));
  const struct {
    const char* what;
    std::function<void()> call;
    ErrorKind kind;
  } cases[] = {
      {"size of missing", [&] { env.FileSize("C:\\nope"); }, ErrorKind::kFileNotFound},
      {"stamp of missing", [&] { env.FileStamp("C:\\nope"); }, ErrorKind::kFileNotFound},
      {"delete missing", [&] { env.DeleteFile("C:\\nope"); }, ErrorKind::kFileNotFound},
      {"open missing", [&] { env.OpenForInput("C:\\nope"); }, ErrorKind::kFileNotFound},
      {"open in missing folder", [&] { env.OpenForInput("C:\\no\\x"); },
       ErrorKind::kPathNotFound},
      {"append in missing folder", [&] { env.OpenForAppend("C:\\no\\x"); },
       ErrorKind::kPathNotFound},
      {"open a folder", [&] { env.OpenForInput("C:\\dir"); }, ErrorKind::kAccessDenied},
      {"write a folder", [&] { env.OpenForBinary("C:\\dir", ByteAccess::kReadWrite); },
       ErrorKind::kAccessDenied},
      {"delete a folder", [&] { env.DeleteFile("C:\\dir"); }, ErrorKind::kAccessDenied},
      {"unmapped drive", [&] { env.OpenForInput("Q:\\x"); }, ErrorKind::kPathNotFound},
      {"size on unmapped drive", [&] { env.FileSize("Q:\\x"); },
       ErrorKind::kPathNotFound},
      {"create a wildcard name", [&] { env.OpenForAppend("C:\\out*.txt"); },
       ErrorKind::kInvalidArgument},
      {"open a name with <",
       [&] { env.OpenForBinary("C:\\a<b", ByteAccess::kReadWrite); },
       ErrorKind::kInvalidArgument},
      {"rename to a name with |", [&] { env.RenameFile("C:\\dir", "C:\\a|b"); },
       ErrorKind::kInvalidArgument},
      {"delete by wildcard", [&] { env.DeleteFile("C:\\*"); },
       ErrorKind::kInvalidArgument},
  };
  for (const auto& c : cases) EXPECT_EQ(KindOf(c.call), c.kind) << c.what;
  EXPECT_EQ(env.OpenFileCount(), 0);
  EXPECT_FALSE(std::filesystem::exists(env.HostPath("C:\\out*.txt")));
}

TEST(FileOpsTest, SizeDeleteAndStamp) {
  TestEnv env;
  env.WriteFile("C:\\f.txt", "hello");
  EXPECT_EQ(env.FileSize("C:\\f.txt"), 5);
  const std::string stamp = env.FileStamp("C:\\f.txt");
  // "MM/DD/YYYY HH:MM:SS 5", then the count of this program's changes.
  ASSERT_GE(stamp.size(), 21u);
  EXPECT_EQ(stamp[2], '/');
  EXPECT_EQ(stamp.substr(19, 3), " 5 ");

  // Every change this program makes gives a new stamp, even within one second
  // and at the same size.
  auto file = env.OpenForBinary("C:\\f.txt", ByteAccess::kReadWrite);
  const std::string opened = env.FileStamp("C:\\f.txt");
  file->Write("j");
  file->Close();
  const std::string written = env.FileStamp("C:\\f.txt");
  EXPECT_NE(stamp, written);
  EXPECT_NE(opened, written);
  EXPECT_EQ(env.FileSize("C:\\f.txt"), 5);
  EXPECT_EQ(env.FileStamp("C:\\f.txt"), written);  // reading changes nothing

  env.DeleteFile("C:\\f.txt");
  EXPECT_FALSE(env.Exists("C:\\f.txt"));
}

}  // namespace
}  // namespace kav
