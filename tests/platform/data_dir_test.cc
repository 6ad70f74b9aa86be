// Where a program's own files go: the program folder when a file can be made
// there, else the user's own folder; and where that folder lies on each host.
#include "platform/data_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>

#include "platform/user_folder.h"
#include "tests/support/read_only_folder_env.h"
#include "tests/support/test_env.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace kav::testing {
namespace {

namespace fs = std::filesystem;

constexpr char kUserFolder[] = "C:\\Users\\me\\State\\vetrix";

// The host folder that is kUserFolder on `env`.
std::string UserHostFolder(TestEnv& env) {
  return (fs::path(env.DriveRoot('C')) / "Users" / "me" / "State" / "vetrix").string();
}

TEST(DataDir, TheProgramFolderWhenAFileCanBeMadeThereElseTheUserFolder) {
  enum class Program { kWritable, kReadOnly, kMissing };
  const struct {
    const char* what;
    Program program;
    bool user_folder;                // the host names one
    bool user_blocked;               // a file stands where it would be made
    bool user_read_only;             // made, but no file can be made in it
    std::optional<FileOp> failing;   // fails once, access denied
    const char* chosen;
  } cases[] = {
      {"writable", Program::kWritable, true, false, false, std::nullopt, "C:\\Prog"},
      {"read-only", Program::kReadOnly, true, false, false, std::nullopt, kUserFolder},
      {"gone", Program::kMissing, true, false, false, std::nullopt, kUserFolder},
      {"read-only, no user folder", Program::kReadOnly, false, false, false,
       std::nullopt, "C:\\Prog"},
      {"read-only, user folder cannot be made", Program::kReadOnly, true, true, false,
       std::nullopt, "C:\\Prog"},
      {"read-only, user folder read-only too", Program::kReadOnly, true, false, true,
       std::nullopt, "C:\\Prog"},
      // Made but not deleted: files can still be made there.
      {"probe not deleted", Program::kWritable, true, false, false, FileOp::kDelete,
       "C:\\Prog"},
      {"probe not made", Program::kWritable, true, false, false, FileOp::kOpen,
       kUserFolder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestEnv env;
    if (c.program == Program::kMissing) fs::remove_all(env.HostPath("C:\\Prog"));
    if (c.user_blocked) env.WriteFile("C:\\Users\\me\\State", "a file");
    if (c.failing) env.FailAt(*c.failing, 1, ErrorKind::kAccessDenied);
    ReadOnlyFolderEnv read_only(env, "C:\\Prog");
    ReadOnlyFolderEnv user_read_only(read_only, kUserFolder);
    Env& below = c.user_read_only                 ? static_cast<Env&>(user_read_only)
                 : c.program == Program::kReadOnly ? static_cast<Env&>(read_only)
                                                   : env;
    DataDirEnv data(&below, c.user_folder ? std::optional(UserHostFolder(env))
                                          : std::nullopt);

    EXPECT_EQ(data.DataDir(), c.chosen);
    EXPECT_EQ(data.ProgramDir(), "C:\\Prog");
    EXPECT_EQ(fs::is_directory(UserHostFolder(env)),
              c.chosen == kUserFolder || c.user_read_only);
    // The probe is gone, but for the one that could not be deleted.
    if (c.program != Program::kMissing) {
      const auto left = std::distance(fs::directory_iterator(env.HostPath("C:\\Prog")),
                                      fs::directory_iterator());
      EXPECT_EQ(left, c.failing == FileOp::kDelete ? 1 : 0);
    }
  }
}

TEST(DataDir, ChosenOnceForTheRun) {
  TestEnv env;
  // The program folder refuses the first file only: asked again, it would be
  // taken, and the logs would move in the middle of the run.
  env.FailAt(FileOp::kOpen, 1, ErrorKind::kAccessDenied);
  DataDirEnv data(&env, UserHostFolder(env));
  EXPECT_EQ(data.DataDir(), kUserFolder);
  const int opens = env.CallCount(FileOp::kOpen);
  EXPECT_EQ(data.DataDir(), kUserFolder);
  EXPECT_EQ(env.CallCount(FileOp::kOpen), opens);
}

TEST(DataDir, AnEnvWithoutAUserFolderKeepsItsFilesInTheProgramFolder) {
  TestEnv env;
  ReadOnlyFolderEnv read_only(env, "C:\\Prog");
  EXPECT_EQ(read_only.DataDir(), "C:\\Prog");
  EXPECT_EQ(env.CallCount(FileOp::kOpen), 0);
}

TEST(UserFolder, NamedByTheEnvironment) {
  using Variables = std::map<std::string, std::string>;
  const struct {
    const char* what;
    Variables variables;
    std::optional<std::string> folder;
  } cases[] = {
#ifdef _WIN32
      {"local application data", {{"LOCALAPPDATA", "C:\\Users\\me\\AppData\\Local"},
                                  {"APPDATA", "C:\\Users\\me\\AppData\\Roaming"}},
       "C:\\Users\\me\\AppData\\Local\\vetrix"},
      {"roaming when no local one", {{"LOCALAPPDATA", ""},
                                     {"APPDATA", "C:\\Users\\me\\AppData\\Roaming"}},
       "C:\\Users\\me\\AppData\\Roaming\\vetrix"},
#else
      {"state home", {{"XDG_STATE_HOME", "/s/state"}, {"HOME", "/home/me"}},
       "/s/state/vetrix"},
      {"relative state home ignored", {{"XDG_STATE_HOME", "state"}, {"HOME", "/home/me"}},
       "/home/me/.local/state/vetrix"},
      {"empty state home", {{"XDG_STATE_HOME", ""}, {"HOME", "/home/me"}},
       "/home/me/.local/state/vetrix"},
      {"home only", {{"HOME", "/home/me"}}, "/home/me/.local/state/vetrix"},
      {"neither", {{"HOME", ""}}, std::nullopt},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Variables& variables = c.variables;
    EXPECT_EQ(UserDataHostDir([&](const std::string& name) -> std::optional<std::string> {
                auto found = variables.find(name);
                if (found == variables.end()) return std::nullopt;
                return found->second;
              }),
              c.folder);
  }
}

#ifdef _WIN32
TEST(UserFolder, TheKnownFolderWhenTheEnvironmentNamesNone) {
  const auto folder = UserDataHostDir([](const std::string&) { return std::nullopt; });
  ASSERT_TRUE(folder.has_value());
  EXPECT_TRUE(folder->ends_with("\\vetrix")) << *folder;
}
#endif

TEST(UserFolder, MadeWithTheFoldersAboveIt) {
  TestEnv env;
  const fs::path root(env.DriveRoot('D'));
  fs::create_directories(root / "home");
  const fs::path folder = root / "home" / ".local" / "state" / "vetrix";
  ASSERT_TRUE(MakeHostFolders(folder.string()));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(MakeHostFolders(folder.string()));  // already there
#ifndef _WIN32
  // What is made is the user's alone; what was there is left as it was.
  for (const fs::path& made : {root / "home" / ".local", folder}) {
    struct stat st;
    ASSERT_EQ(::stat(made.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
  }
#endif
  env.WriteFile("D:\\file", "not a folder");
  EXPECT_FALSE(MakeHostFolders((root / "file" / "vetrix").string()));
  EXPECT_FALSE(MakeHostFolders((root / "file").string()));
}

}  // namespace
}  // namespace kav::testing
