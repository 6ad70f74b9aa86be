// The Windows host's Env on a folder of the test's own: Win32 names in
// UTF-16, the stored name of a found file, a rename that never replaces,
// appends at the end, the read-only mark.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <thread>

#include "platform/error.h"
#include "platform/host_env.h"
#include "tests/support/error_kind.h"

namespace kav {
namespace {

using testing::KindOf;

// Each test gets a fresh temp folder with a random name and a Prog subfolder. Drive C is mapped
// onto that folder, so C:\Prog is the program folder the Env reports.
class WindowsHostEnv : public ::testing::Test {
 protected:
  WindowsHostEnv() {
    folder_ = std::filesystem::temp_directory_path() /
              ("kav-win-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(folder_ / "Prog");
    DriveMap drives;
    drives.SetRoot('C', folder_.string());
    env_ = NewHostEnv(drives, (folder_ / "Prog").string(), "tool");
  }
  // env_ is released first so the Env lets go of its handles before the folder is removed. Removal
  // errors go to ec and are ignored.
  ~WindowsHostEnv() override {
    env_.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  void Write(const std::string& path, const std::string& bytes) {
    auto out = env_->OpenForOutput(path);
    out->Write(bytes);
    out->Close();
  }
  std::string Read(const std::string& path) {
    auto in = env_->OpenForBinary(path, ByteAccess::kRead);
    // The buffer is sized from Size, then cut to the byte count Read returns.
    std::string bytes(static_cast<size_t>(in->Size()), '\0');
    bytes.resize(in->Read(bytes.data(), bytes.size()));
    in->Close();
    return bytes;
  }

  std::filesystem::path folder_;
  std::unique_ptr<Env> env_;
};

TEST_F(WindowsHostEnv, TheProgramFolderIsAWindowsPathOnTheMappedDrive) {
  EXPECT_EQ(env_->ProgramDir(), "C:\\Prog");
  EXPECT_EQ(env_->ProgramName(), "tool");
}

TEST_F(WindowsHostEnv, FindsTheStoredNameWithAndWithoutWildcards) {
  Write("C:\\Prog\\Mixed.Case.TXT", "x");
  // A match that ignores case answers with the name as stored on disk.
  EXPECT_EQ(env_->FindFile("C:\\PROG\\mixed.case.txt"), "Mixed.Case.TXT");
  EXPECT_EQ(env_->FindFile("C:\\Prog\\*.txt"), "Mixed.Case.TXT");
  EXPECT_EQ(env_->FindFile("C:\\Prog\\nothing*"), std::nullopt);
  // A missing folder gives nullopt rather than an error.
  EXPECT_EQ(env_->FindFile("C:\\Missing\\x"), std::nullopt);
  // A folder whose name matches is skipped, so FindFile gives nullopt.
  std::filesystem::create_directories(folder_ / "Prog" / "folder.txt");
  EXPECT_EQ(env_->FindFile("C:\\Prog\\folder.txt"),
            std::nullopt);  // folders are not found
}

// The system's names are Windows-1250; Windows names files in UTF-16.
TEST_F(WindowsHostEnv, NamesCrossToWindowsInUtf16) {
  const std::string czech = "\x8elu\x9d k\xf9\xf2.h";  // "Žluť kůň.h"
  // The name is passed in the code page. It must land on disk as the UTF-16 name checked next, and
  // come back byte for byte from FindFile, also through a wildcard pattern holding a code-page
  // byte.
  Write("C:\\" + czech, "12345");
  EXPECT_TRUE(std::filesystem::exists(folder_ / L"\u017dlu\u0165 k\u016f\u0148.h"));
  EXPECT_EQ(env_->FindFile("C:\\" + czech), czech);
  EXPECT_EQ(env_->FindFile("C:\\*lu\x9d*"), czech);
  EXPECT_EQ(Read("C:\\" + czech), "12345");
  // A name the code page cannot hold is found by no pattern.
  std::ofstream(folder_ / L"\u0434\u043e\u043c.h") << "x";
  // FindNames lists only the name the code page can hold.
  EXPECT_EQ(env_->FindNames("C:\\*.h"), std::vector<std::string>{czech});
  EXPECT_EQ(env_->FindFile("C:\\???.h"), std::nullopt);
}

TEST_F(WindowsHostEnv, FilesReadWriteAppendAndRename) {
  Write("C:\\Prog\\a.txt", "one\r\ntwo");
  auto in = env_->OpenForInput("C:\\Prog\\a.txt");
  // ReadLine splits on CRLF and still returns the last line, which has none.
  EXPECT_EQ(in->ReadLine(), "one");
  EXPECT_EQ(in->ReadLine(), "two");
  EXPECT_TRUE(in->AtEnd());
  in->Close();
  // Both appenders are open at once, and each writes at the current end. Their text therefore
  // lands in write order after the existing bytes: 8 + 4 = 12 bytes.
  auto first = env_->OpenForAppend("C:\\Prog\\a.txt");
  auto second = env_->OpenForAppend("C:\\Prog\\a.txt");
  first->Write("|1");
  second->Write("|2");
  first->Close();
  second->Close();
  EXPECT_EQ(Read("C:\\Prog\\a.txt"), "one\r\ntwo|1|2");
  EXPECT_EQ(env_->FileSize("C:\\Prog\\a.txt"), 12);
  EXPECT_EQ(env_->OpenFileCount(), 0);

  Write("C:\\Prog\\b.txt", "b");
  // A rename never replaces an existing target. It throws kFileExists and a.txt stays, so the next
  // rename to a free name still finds it.
  EXPECT_EQ(KindOf([&] { env_->RenameFile("C:\\Prog\\a.txt", "C:\\Prog\\b.txt"); }),
            ErrorKind::kFileExists);
  env_->RenameFile("C:\\Prog\\a.txt", "C:\\Prog\\c.txt");
  EXPECT_FALSE(env_->FileExists("C:\\Prog\\a.txt"));
  EXPECT_EQ(KindOf([&] { env_->OpenForInput("C:\\Prog\\a.txt"); }),
            ErrorKind::kFileNotFound);
  // '|' is not allowed in a Windows name, so the system refuses it as kInvalidArgument.
  EXPECT_EQ(KindOf([&] { env_->FileSize("C:\\Prog\\bad|name"); }),
            ErrorKind::kInvalidArgument);
  env_->DeleteFile("C:\\Prog\\c.txt");
  EXPECT_FALSE(env_->FileExists("C:\\Prog\\c.txt"));
}

TEST_F(WindowsHostEnv, ByteFilesWriteAtPositionsAndTruncate) {
  Write("C:\\Prog\\d.bin", "abcdef");
  auto file = env_->OpenForBinary("C:\\Prog\\d.bin", ByteAccess::kReadWrite);
  // Writing at offset 2 overwrites "cd" to give "abXYef", and truncating to 5 drops the final "f".
  file->Seek(2);
  file->Write("XY");
  file->Truncate(5);
  file->Close();
  EXPECT_EQ(Read("C:\\Prog\\d.bin"), "abXYe");
}

TEST_F(WindowsHostEnv, TheReadOnlyMarkIsSeen) {
  Write("C:\\Prog\\ro.txt", "x");
  Write("C:\\Prog\\rw.txt", "y");
  EXPECT_FALSE(env_->FileReadOnly("C:\\Prog\\ro.txt"));
  // Removing the owner's write permission sets the read-only mark that FileReadOnly reports. The
  // other file is unaffected, and a missing file throws.
  std::filesystem::permissions(folder_ / "Prog" / "ro.txt",
                               std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  EXPECT_TRUE(env_->FileReadOnly("C:\\Prog\\ro.txt"));
  EXPECT_FALSE(env_->FileReadOnly("C:\\Prog\\rw.txt"));
  EXPECT_EQ(KindOf([&] { env_->FileReadOnly("C:\\Prog\\none"); }),
            ErrorKind::kFileNotFound);
}

TEST_F(WindowsHostEnv, StartsAProgramWithoutWaitingForIt) {
  // Without a drive map, as a program on Windows has it.
  auto plain = NewHostEnv(DriveMap(), folder_.string(), "tool");
  const std::filesystem::path out = folder_ / "started.txt";
  // StartProgram returns before the command finishes. The test therefore polls until the output
  // file exists and is non-empty, up to 400 times 25 ms, ten seconds.
  plain->StartProgram("cmd.exe /c echo started> \"" + out.string() + "\"", 0);
  const auto written = [&] {
    std::error_code ec;
    const auto size = std::filesystem::file_size(out, ec);
    return !ec && size > 0;
  };
  for (int i = 0; i < 400 && !written(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  std::ifstream in(out, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)),
                   std::istreambuf_iterator<char>());
  // Only the first seven characters are compared, since echo ends the file with a line end.
  EXPECT_EQ(text.substr(0, 7), "started");
  EXPECT_EQ(KindOf([&] { plain->StartProgram("C:\\no\\such\\program.exe", 1); }),
            ErrorKind::kFileNotFound);
  // A command line of only blanks is refused as kInvalidArgument.
  EXPECT_EQ(KindOf([&] { plain->StartProgram("  ", 1); }), ErrorKind::kInvalidArgument);
}

// A failure says what the system says of it, on one line as the logs and
// the tools' answers need it, whatever kind it maps to.
TEST_F(WindowsHostEnv, AFailureCarriesTheSystemsOwnText) {
  Write("C:\\Prog\\here.txt", "x");
  Write("C:\\Prog\\there.txt", "y");
  const struct {
    const char* name;
    std::function<void()> call;
    ErrorKind kind;
  } cases[] = {
      {"a missing file", [&] { env_->OpenForInput("C:\\Prog\\none.txt"); },
       ErrorKind::kFileNotFound},
      {"a missing folder", [&] { env_->OpenForInput("C:\\None\\a.txt"); },
       ErrorKind::kPathNotFound},
      {"a name the system refuses", [&] { env_->FileSize("C:\\Prog\\bad|name"); },
       ErrorKind::kInvalidArgument},
      {"a rename onto a file",
       [&] { env_->RenameFile("C:\\Prog\\here.txt", "C:\\Prog\\there.txt"); },
       ErrorKind::kFileExists},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.call();
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), c.kind);
      const std::string message = e.what();
      // "<path>: <the system's text>"
      const size_t colon = message.find(": ");
      ASSERT_NE(colon, std::string::npos) << message;
      // The message starts with the Windows path as given, not the host path it maps to.
      EXPECT_EQ(message.rfind("C:\\", 0), 0u) << message;
      const std::string text = message.substr(colon + 2);
      EXPECT_FALSE(text.empty());
      // The system's own text is wanted, not a generic text naming a Windows error.
      EXPECT_EQ(text.find("Windows error"), std::string::npos) << message;
      EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << message;
      EXPECT_NE(text.front(), ' ');
      EXPECT_NE(text.back(), ' ');
      EXPECT_NE(text.back(), '.');
    }
  }
}

}  // namespace
}  // namespace kav
