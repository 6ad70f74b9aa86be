// Two real programs rewriting one databank through its swap file at the same
// time: every write lands or reports an error, and every landed write is in
// the databank at the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "databank/format.h"
#include "platform/text.h"
#include "tests/support/child_process.h"

namespace kav {
namespace {

constexpr int kWrites = 500;

// A second program rewriting the shared databank with keys PREFIX<i>.
std::unique_ptr<testing::ChildProcess> Start(const std::string& drive_c,
                                             const std::string& prefix) {
  return std::make_unique<testing::ChildProcess>(
      DATABANK_SWAP_WRITER,
      std::vector<std::string>{"C:\\Data\\shared.db", prefix, std::to_string(kWrites)},
      drive_c);
}

// "ok KEY" or "error KEY KIND" lines of a child, by key: true when it landed.
std::map<std::string, bool> Collect(testing::ChildProcess& child) {
  std::map<std::string, bool> landed;
  for (const std::string& line : child.ReadLines()) {
    std::istringstream words(line);
    std::string verdict, key;
    words >> verdict >> key;
    landed[key] = verdict == "ok";
  }
  EXPECT_EQ(child.Wait(), 0);
  return landed;
}

// Where a key stands in the databank, for a failure's message.
std::string Occurrences(const std::string& base, const std::string& key) {
  std::ifstream in(base + "/Data/shared.db", std::ios::binary);
  std::string line, found;
  for (int n = 1; std::getline(in, line); ++n) {
    if (line.rfind(key + "=", 0) == 0)
      found += " line " + std::to_string(n) + ": " + line;
  }
  return found;
}

TEST(DatabankTwoProcesses, EveryLandedRewriteStays) {
  std::string base = (std::filesystem::temp_directory_path() / "kav-2p-XXXXXX").string();
  ASSERT_NE(::mkdtemp(base.data()), nullptr);
  for (const char* dir : {"Prog", "Tmp", "Data"}) {
    std::filesystem::create_directories(base + "/" + dir);
  }
  std::ofstream(base + "/FileLoc", std::ios::binary) << "Temporary path=C:\\Tmp\r\n";
  {
    std::ofstream seed(base + "/Data/shared.db", std::ios::binary);
    for (int i = 0; i < kWrites; ++i) seed << "A" << i << "=x\r\nB" << i << "=x\r\n";
  }

  auto a = Start(base, "A");
  auto b = Start(base, "B");
  std::map<std::string, bool> landed = Collect(*a);
  std::map<std::string, bool> landed_b = Collect(*b);
  landed.insert(landed_b.begin(), landed_b.end());
  ASSERT_EQ(landed.size(), 2u * kWrites) << "a write went unreported";

  std::map<std::string, std::string> entries;  // the first line of each key wins
  std::ifstream in(base + "/Data/shared.db", std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    ASSERT_FALSE(line.empty()) << "blank line in the databank";
    ASSERT_EQ(line.back(), '\r') << "line without CR LF: " << line;
    line.pop_back();
    const std::string key = ToUpper(KeyOfLine(line));
    entries.emplace(key, ValueOfLine(line));
  }
  int landed_count = 0;
  for (const auto& [key, ok] : landed) {
    const auto entry = entries.find(ToUpper(key));
    ASSERT_NE(entry, entries.end()) << key << " was lost";
    if (ok) {
      ++landed_count;
      EXPECT_EQ(entry->second, "rewritten value of " + key) << Occurrences(base, key);
    } else {
      EXPECT_TRUE(entry->second == "x" || entry->second == "rewritten value of " + key)
          << key << " = " << entry->second;
    }
  }
  EXPECT_EQ(entries.size(), 2u * kWrites);
  // The two programs took turns; most writes land.
  EXPECT_GT(landed_count, kWrites);
  std::printf("%d of %d rewrites landed\n", landed_count, 2 * kWrites);
  std::filesystem::remove_all(base);
}

}  // namespace
}  // namespace kav
