// Real programs on one databank: a writer killed (SIGKILL) at random moments
// of its rewrites, and several writers mixing every kind of write. Nothing
// that a write confirmed is lost, and no value is wrong. CAMPAIGN_SCALE sets
// the length: 1 in the default run, more in the soak run, whose tests are
// named by CAMPAIGN_SUITE apart from the default ones.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "databank/databank.h"
#include "databank/format.h"
#include "platform/text.h"
#include "tests/support/child_process.h"
#include "tests/support/test_env.h"

namespace kav::testing {
namespace {

constexpr const char* kName = "C:\\Data\\shared.db";
constexpr const char* kSwap = "C:\\Tmp\\DSP.Data.shared.db.TMP";

// Drives with a master databank naming C:\Tmp, and a folder for the databank.
void SetUpDrives(TestEnv& env) {
  std::filesystem::create_directories(env.HostPath("C:\\Tmp"));
  std::filesystem::create_directories(env.HostPath("C:\\Data"));
  env.WriteFile("C:\\FileLoc", "Temporary path=C:\\Tmp\r\n");
}

// What a reader gets for each key: the trimmed value of its first line.
std::map<std::string, std::string> Answers(const TestEnv& env) {
  std::map<std::string, std::string> answers;
  if (!env.Exists(kName)) return answers;
  std::istringstream in(env.ReadFile(kName));
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find('=') == std::string::npos) continue;
    answers.emplace(ToUpper(KeyOfLine(line)), ValueOfLine(line));
  }
  return answers;
}

std::string Answer(const std::map<std::string, std::string>& answers,
                   const std::string& key) {
  auto it = answers.find(ToUpper(key));
  return it == answers.end() ? "" : it->second;
}

// A line "ok KEY VALUE" or "error KEY VALUE KIND" of a writer.
struct Report {
  bool ok = false;
  std::string key;
  std::string value;
};

// The reports of a writer, after `first` (a line already read) if given.
std::vector<Report> Reports(testing::ChildProcess& child,
                            std::optional<std::string> first = std::nullopt) {
  std::vector<Report> reports;
  std::vector<std::string> lines = child.ReadLines();
  if (first) lines.insert(lines.begin(), *first);
  for (const std::string& line : lines) {
    std::istringstream words(line);
    std::string verdict;
    Report report;
    words >> verdict >> report.key >> report.value;
    report.ok = verdict == "ok";
    reports.push_back(report);
  }
  return reports;
}

std::string RoundValue(int round) {
  return std::string(static_cast<size_t>(round), 'x') + "#" + std::to_string(round);
}

TEST(CAMPAIGN_SUITE, AWriterKilledDuringItsRewritesLosesNoConfirmedEntry) {
  constexpr int kSeedEntries = 20200;
  constexpr int kKeys = 10;
  const int kills = 20 * CAMPAIGN_SCALE;
  TestEnv env;
  SetUpDrives(env);
  std::string seed;
  for (int i = 0; i < kSeedEntries; ++i) {
    seed += "Entry" + std::to_string(i) + "=value of entry " + std::to_string(i) + "\r\n";
  }
  for (int i = 0; i < kKeys; ++i)
    seed += "K" + std::to_string(i) + "=" + RoundValue(1) + "\r\n";

  std::mt19937 random(20261213);
  int confirmed = 0, swap_left = 0, databank_missing = 0, piece_left = 0, lost = 0;
  for (int kill = 0; kill < kills; ++kill) {
    env.WriteFile(kName, seed);
    testing::ChildProcess child(DATABANK_WRITER,
                                {"rewrite", kName, "K", std::to_string(kKeys), "2"},
                                env.DriveRoot('C'));
    // Once the writer has confirmed its first write it does nothing but
    // rewrite: the kill lands at a random moment of one of its rewrites.
    const std::optional<std::string> first = child.ReadLine();
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
    child.Kill();
    const std::vector<Report> reports = Reports(child, first);
    child.Wait();
    // The writer's writes in order: the first reports.size() landed, the
    // next one was under way.
    std::map<std::string, std::set<std::string>> allowed;
    for (int i = 0; i < kKeys; ++i) allowed["K" + std::to_string(i)] = {RoundValue(1)};
    for (size_t n = 0; n <= reports.size(); ++n) {
      const std::string key = "K" + std::to_string(n % kKeys);
      const std::string value = RoundValue(2 + static_cast<int>(n / kKeys));
      if (n < reports.size()) {
        ASSERT_TRUE(reports[n].ok && reports[n].key == key && reports[n].value == value)
            << "write " << n << " of the writer";
        allowed[key] = {value};
        ++confirmed;
      } else {
        allowed[key].insert(value);
      }
    }
    swap_left += env.Exists(kSwap);
    databank_missing += !env.Exists(kName);
    piece_left += env.Exists(kName) && env.ReadFile(kName).back() != '\n';

    // Another program's rewrite finds what the killed one left, and takes it in.
    {
      Databank other(env);
      other.RemoveEntry(kName, "No such key");
    }
    const auto answers = Answers(env);
    for (int i = 0; i < kSeedEntries; i += 1) {
      const std::string key = "Entry" + std::to_string(i);
      if (Answer(answers, key) != "value of entry " + std::to_string(i)) {
        ++lost;
        ADD_FAILURE() << "kill " << kill << ": " << key << " reads ["
                      << Answer(answers, key) << "]";
        break;
      }
    }
    for (const auto& [key, values] : allowed) {
      if (values.count(Answer(answers, key)) == 0) {
        ++lost;
        ADD_FAILURE() << "kill " << kill << ": " << key << " reads ["
                      << Answer(answers, key) << "]";
      }
    }
    ASSERT_FALSE(env.Exists(kSwap)) << "kill " << kill;
  }
  std::printf(
      "\n| kills | confirmed writes | swap left | databank missing | cut line left "
      "| entries lost |\n|---|---|---|---|---|---|\n| %d | %d | %d | %d | %d | %d |\n\n",
      kills, confirmed, swap_left, databank_missing, piece_left, lost);
  EXPECT_EQ(lost, 0);
  EXPECT_GE(confirmed, kills);
}

TEST(CAMPAIGN_SUITE, WritersMixingEveryKindOfWriteLeaveEveryValueRight) {
  constexpr int kKeys = 12;
  constexpr int kForeign = 300;
  const int ops = 150 * CAMPAIGN_SCALE;
  std::printf(
      "\n| writers | writes | failed (reported) | values wrong |\n|---|---|---|---|\n");
  for (int writers : {2, 4, 8}) {
    TestEnv env;
    SetUpDrives(env);
    std::string seed;
    for (int i = 0; i < kForeign; ++i) {
      seed += "Foreign" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    }
    env.WriteFile(kName, seed);
    std::vector<std::unique_ptr<testing::ChildProcess>> children;
    for (int w = 0; w < writers; ++w) {
      children.push_back(std::make_unique<testing::ChildProcess>(
          DATABANK_WRITER,
          std::vector<std::string>{"mixed", kName, "W" + std::to_string(w) + "-",
                                   std::to_string(kKeys), std::to_string(ops),
                                   std::to_string(w + 1)},
          env.DriveRoot('C')));
    }
    // Per key: the value of its last landed write ("" for a removal), and
    // the values of failed writes after it, which may have landed too.
    std::map<std::string, std::set<std::string>> allowed;
    int writes = 0, failed = 0;
    for (auto& child : children) {
      for (const Report& r : Reports(*child)) {
        const std::string value = r.value == "-" ? "" : r.value;
        ++writes;
        auto it = allowed.try_emplace(r.key, std::set<std::string>{""}).first;
        if (r.ok) {
          it->second = {value};
        } else {
          ++failed;
          it->second.insert(value);
        }
      }
      EXPECT_EQ(child->Wait(), 0);
    }
    EXPECT_EQ(writes, writers * ops) << "a write went unreported";
    const auto answers = Answers(env);
    int wrong = 0;
    for (const auto& [key, values] : allowed) {
      if (values.count(Answer(answers, key)) == 0) {
        ++wrong;
        ADD_FAILURE() << writers << " writers: " << key << " reads ["
                      << Answer(answers, key) << "]";
      }
    }
    for (int i = 0; i < kForeign; ++i) {
      const std::string key = "Foreign" + std::to_string(i);
      if (Answer(answers, key) != std::to_string(i)) {
        ++wrong;
        ADD_FAILURE() << writers << " writers: " << key << " reads ["
                      << Answer(answers, key) << "]";
      }
    }
    EXPECT_FALSE(env.Exists(kSwap));
    std::printf("| %d | %d | %d | %d |\n", writers, writes, failed, wrong);
  }
  std::printf("\n");
}

}  // namespace
}  // namespace kav::testing
