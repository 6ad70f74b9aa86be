// In-memory files and coins for crossover jobs, and an observer that records
// every event as a line of text so two runs can be compared event by event.
#ifndef TESTS_ENGINE_JOB_FIXTURES_H_
#define TESTS_ENGINE_JOB_FIXTURES_H_

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "workbench/engine/crossover.h"

namespace kav::engine::testing {

class MemoryIo : public JobIo {
 public:
  std::map<std::string, std::string> files;
  std::set<std::string> unopenable;  // opening fails with access denied
  std::set<std::string> unsizeable;  // Size() fails
  // Size() answers this instead of the file's size: a file that another
  // program writes to while the job reads it.
  std::map<std::string, int64_t> reported_sizes;
  std::vector<double> coins;  // drawn first, then `generator`
  std::mt19937_64 generator{1};
  int draws = 0;
  int seeds = 0;

  std::unique_ptr<ByteSource> OpenSource(const std::string& path) override;
  std::unique_ptr<ByteSink> OpenDestination(const std::string& path) override;
  void SeedFromClock() override { ++seeds; }
  double Draw() override;
};

class RecordingObserver : public JobObserver {
 public:
  // With `record_steps` off, fills and yields are only counted. With
  // `follows_lists` off, it tells the job it shows no list.
  explicit RecordingObserver(bool record_steps = true, int64_t report_every = 1,
                             bool follows_lists = true)
      : record_steps_(record_steps),
        report_every_(report_every),
        follows_lists_(follows_lists) {}

  std::vector<std::string> events;
  int64_t yields = 0;
  double last_scale = 0;
  double last_fill = 0;

  void ListCleared(ListId id) override;
  void EntryInserted(ListId id, int64_t position) override;
  void EntryRemoved(ListId id, int64_t position) override;
  void ResultCleared() override;
  void ResultAppended(std::string_view bytes) override;
  void ResultOverwritten(int64_t position, std::string_view bytes) override;
  void ResultShown(std::string_view text) override;
  void BarScale(double total) override;
  void BarFill(double done) override;
  void Yield() override;
  int64_t ReportEvery() const override { return report_every_; }
  bool FollowsLists() const override { return follows_lists_; }

 private:
  bool record_steps_;
  int64_t report_every_;
  bool follows_lists_;
};

// The entries of a list, in list order.
std::vector<std::string> Entries(const ListView& list);

}  // namespace kav::engine::testing

#endif  // TESTS_ENGINE_JOB_FIXTURES_H_
