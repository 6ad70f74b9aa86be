// Real programs on one queue: a taker killed (SIGKILL) at random moments of
// its takes while a writer adds entries beside it, on a queue of thousands
// of entries. Every entry the writer was told it wrote is taken exactly once
// or is still in the queue after the next operation; none is glued to
// another or cut. CAMPAIGN_SCALE sets the length: 1 in the default run, more
// in the soak run, whose tests are named by CAMPAIGN_SUITE.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "databank/databank.h"
#include "interface_files/interface_files.h"
#include "tests/support/child_process.h"
#include "tests/support/test_env.h"

namespace kav::testing {
namespace {

constexpr int kKills = 20 * CAMPAIGN_SCALE;
constexpr int kQueued = 3000;  // entries in the queue before the campaign

TEST(CAMPAIGN_SUITE, AKilledTakerLosesNoEntryAndGluesNone) {
  TestEnv env;
  std::filesystem::create_directories(env.HostPath("C:\\Tmp"));
  env.WriteFile("C:\\FileLoc", "Temporary path=C:\\Tmp\r\n");
  std::string queued;
  for (int i = 0; i < kQueued; ++i) {
    queued += "--- Entry by ZOP Default on 12-11-2024 22:17:05.25\r\nQ " +
              std::to_string(i) + "\r\n";
  }
  env.WriteFile("C:\\Prog\\queue.txt", queued);
  const std::string drive_c = env.DriveRoot('C');

  // About 120 entries a second, for as long as the kills take.
  ChildProcess writer(INTERFACE_QUEUE_WORKER,
                      {"write", "queue.txt", "W", std::to_string(kKills * 6), "8"}, drive_c);
  std::mt19937 random(12345);
  std::map<std::string, int> taken;
  std::set<std::string> looked_at_last;  // what each killed taker read last
  for (int kill = 0; kill < kKills; ++kill) {
    ChildProcess taker(INTERFACE_QUEUE_WORKER, {"taker", "queue.txt"}, drive_c);
    std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 40000));
    taker.Kill();
    std::string last_read;
    for (const std::string& line : taker.ReadLines()) {
      if (line.starts_with("R ")) last_read = line.substr(2);
      if (line.starts_with("T ")) ++taken[line.substr(2)];
    }
    looked_at_last.insert(last_read);
  }
  std::set<std::string> written;
  for (const std::string& line : writer.ReadLines()) {
    if (line.starts_with("ok ")) written.insert(line.substr(3));
  }
  EXPECT_EQ(writer.Wait(), 0);

  // The next operation on the queue, by another program.
  Databank db(env);
  InterfaceFiles files(env, db);
  std::map<std::string, int> left;
  for (const std::string& entry : files.ListEntries("queue.txt")) {
    ++left[CleanEntryText(entry)];
  }
  EXPECT_TRUE(env.FindNames("C:\\Tmp\\ZOP.*").empty());

  for (int i = 0; i < kQueued; ++i) written.insert("Q " + std::to_string(i));
  int lost = 0, repeated = 0, unknown = 0, gone_with_a_taker = 0;
  for (const std::string& entry : written) {
    const int count = taken[entry] + left[entry];
    if (count == 0 && looked_at_last.count(entry)) {
      ++gone_with_a_taker;  // taken by a taker killed before it could say so
    } else if (count == 0) {
      ++lost;
      ADD_FAILURE() << "lost: " << entry;
    } else if (count > 1) {
      ++repeated;
      ADD_FAILURE() << "taken or left " << count << " times: " << entry;
    }
  }
  for (const auto& counts : {taken, left}) {
    for (const auto& [entry, count] : counts) {
      if (written.count(entry) == 0) {
        ++unknown;
        ADD_FAILURE() << "an entry nobody wrote (glued or cut): [" << entry << "]";
      }
    }
  }
  int taken_count = 0, left_count = 0;
  for (const auto& [entry, count] : taken) taken_count += count;
  for (const auto& [entry, count] : left) left_count += count;
  std::printf("%d kills: %zu entries written, %d taken, %d left; lost %d, repeated %d, "
              "unknown %d, gone with a killed taker %d\n",
              kKills, written.size(), taken_count, left_count, lost, repeated, unknown,
              gone_with_a_taker);
  EXPECT_GT(taken_count, 0);
}

}  // namespace
}  // namespace kav::testing
