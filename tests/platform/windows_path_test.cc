/*
 * Tests DriveMap, which turns Windows paths into host paths through a root per drive letter and
 * back, and LastPart, which picks a path's file name. Map() gives C a root without a trailing
 * slash, D one with, and Z the host root, so the cases show how separators at the joins are
 * handled. FromEnvironment builds roots from environment lookups, with defaults.
 */
#include "platform/windows_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/error.h"

namespace kav {
namespace {

DriveMap Map() {
  DriveMap map;
  map.SetRoot('C', "/data/drive_c");
  map.SetRoot('D', "/data/drive_d/");
  map.SetRoot('Z', "/");
  return map;
}

TEST(DriveMapTest, WindowsToHost) {
  const struct {
    const char* windows;
    const char* host;
  } cases[] = {
      {"C:\\FileLoc", "/data/drive_c/FileLoc"},
      {"c:\\x\\y.txt", "/data/drive_c/x/y.txt"},
      {"C:\\", "/data/drive_c/"},
      {"C:", "/data/drive_c"},
      {"name.txt", "name.txt"},
      {"sub\\name.txt", "sub/name.txt"},
      {"Z:\\tmp", "/tmp"},
      {"C:/a/b", "/data/drive_c/a/b"},
      {"C:\\Prog\\\\STATUS", "/data/drive_c/Prog/STATUS"},
      {"D:\\dir\\", "/data/drive_d/dir/"},
      {"\\tmp\\x", "/tmp/x"},
      {"/tmp/x", "/tmp/x"},
      // ".." never climbs above a drive's root; "." is dropped.
      {"C:\\..\\..\\etc\\passwd", "/data/drive_c/etc/passwd"},
      {"C:\\a\\..\\..\\x", "/data/drive_c/x"},
      {"C:\\a\\.\\b\\..\\c", "/data/drive_c/a/c"},
      {"D:\\..", "/data/drive_d"},
      {"..\\up", "../up"},
      {"a\\..\\..\\b", "../b"},
      {"..\\..\\x", "../../x"},
      {"\\a\\..\\..\\b", "/b"},
  };
  const DriveMap map = Map();
  // Drive letters match in either case, and both separators become "/". Doubled separators
  // collapse, a trailing one is kept, and a path without a drive stays relative, or starts at the
  // host root after a leading separator. ".." stops at a drive's root and at "/", but a relative
  // path keeps its leading "..".
  for (const auto& c : cases) EXPECT_EQ(map.ToHost(c.windows), c.host) << c.windows;
}

TEST(DriveMapTest, DriveWithoutRootIsPathNotFound) {
  const DriveMap map = Map();
  // An unmapped letter in either case, a digit, and a longer name before the colon all give
  // kPathNotFound.
  for (const char* path : {"Q:\\x", "q:\\", "1:\\x", "ab:c"}) {
    try {
      map.ToHost(path);
      ADD_FAILURE() << path;
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), ErrorKind::kPathNotFound) << path;
    }
  }
}

// The file's name, as the Env finds files: after either separator, or
// after a drive that no separator follows.
TEST(WindowsPathTest, LastPartIsTheNameOfTheFile) {
  const struct {
    const char* path;
    const char* last;
  } cases[] = {
      {"C:\\Prog\\queue.txt", "queue.txt"},
      {"C:/Prog/queue.txt", "queue.txt"},
      {"C:\\Prog/sub\\x.db", "x.db"},
      {"C:\\Prog\\", ""},
      {"C:queue.txt", "queue.txt"},
      {"C:", ""},
      {"queue.txt", "queue.txt"},
      {"\\STATUS", "STATUS"},
      {"C:\\a\\name:with colon", "name:with colon"},
      {"", ""},
  };
  // Only a drive's colon ends the prefix; a later colon belongs to the name. A trailing separator
  // leaves an empty name.
  for (const auto& c : cases) EXPECT_EQ(LastPart(c.path), c.last) << c.path;
}

TEST(DriveMapTest, HostToWindows) {
  const DriveMap map = Map();
  // The deepest root that holds the path wins over Z, and a root matches only at a whole path
  // part, so /data/drive_cx falls to Z. A drive's own root gives "C:\", while other trailing
  // separators are dropped.
  EXPECT_EQ(map.ToWindows("/data/drive_c/FileLoc"), "C:\\FileLoc");
  EXPECT_EQ(map.ToWindows("/data/drive_c"), "C:\\");
  EXPECT_EQ(map.ToWindows("/data/drive_d/a/b"), "D:\\a\\b");
  EXPECT_EQ(map.ToWindows("/data/drive_cx"), "Z:\\data\\drive_cx");
  EXPECT_EQ(map.ToWindows("/usr/bin/"), "Z:\\usr\\bin");
  DriveMap no_z;
  no_z.SetRoot('C', "/data/drive_c");
  // No root holds /usr and there is no Z, so ToWindows throws.
  EXPECT_THROW(no_z.ToWindows("/usr"), Error);
}

TEST(DriveMapTest, RunningBinaryRoundTrips) {
  // /proc/self/exe gives the host path of the running test binary, a Linux feature.
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  DriveMap map = Map();
  const std::string windows = map.ToWindows(exe);
  EXPECT_EQ(windows.substr(0, 3), "Z:\\");
  EXPECT_EQ(map.ToHost(windows), exe);

  // Under a drive's root it takes that drive's name.
  const std::string dir = std::filesystem::path(exe).parent_path().string();
  map.SetRoot('E', dir);
  // A drive rooted at the binary's own folder is deeper than Z, so E is chosen.
  EXPECT_EQ(map.ToWindows(exe), "E:\\" + std::filesystem::path(exe).filename().string());
}

TEST(DriveMapTest, EnvironmentSetsRootsAndDefaults) {
  const std::string data = ::testing::TempDir() + "kav-drive-map-test";
  auto lookup = [&](const std::string& name) -> std::optional<std::string> {
    if (name == "XDG_DATA_HOME") return data;
    if (name == "KAV_DRIVE_D") return std::string("/srv/d");
    return std::nullopt;
  };
  // C defaults to kav/drive_c under XDG_DATA_HOME, and that folder is created. KAV_DRIVE_D sets D,
  // Root matches letters in either case, Z defaults to "/", and an unset letter gives nullopt.
  const DriveMap map = DriveMap::FromEnvironment(lookup);
  EXPECT_EQ(map.Root('C'), data + "/kav/drive_c");
  EXPECT_TRUE(std::filesystem::is_directory(data + "/kav/drive_c"));
  EXPECT_EQ(map.Root('d'), "/srv/d");
  EXPECT_EQ(map.Root('Z'), "/");
  EXPECT_EQ(map.Root('E'), std::nullopt);
  // The created folder is removed so later runs start empty.
  std::filesystem::remove_all(data);
}

}  // namespace
}  // namespace kav
