#include "workbench/engine/report_pacing.h"

#include <gtest/gtest.h>

#include <vector>

namespace kav::engine {
namespace {

TEST(StepReportsTest, EveryNthStepAndTheLast) {
  const struct {
    int64_t every;
    size_t count;
    std::vector<size_t> due;
  } cases[] = {
      {1, 4, {0, 1, 2, 3}}, {0, 3, {0, 1, 2}},  // taken as 1
      {-7, 2, {0, 1}},                          // taken as 1
      {4, 10, {3, 7, 9}},                       // the last step though it is no 4th
      {4, 8, {3, 7}},       {256, 3, {2}},     {5, 1, {0}},
  };
  for (const auto& c : cases) {
    const StepReports reports(c.every);
    std::vector<size_t> due;
    for (size_t i = 0; i < c.count; ++i) {
      if (reports.Due(i, c.count)) due.push_back(i);
    }
    EXPECT_EQ(due, c.due) << "every " << c.every << " of " << c.count;
    // NextDue from each step lands on the first due step at or after it.
    for (size_t i = 0; i < c.count; ++i) {
      size_t expected = i;
      while (!reports.Due(expected, c.count)) ++expected;
      EXPECT_EQ(reports.NextDue(i, c.count), expected) << i;
    }
  }
}

// A clock the test moves; it counts how often it is read.
struct FakeClock {
  int64_t now = 0;
  int reads = 0;
  std::function<int64_t()> Reader() {
    return [this] {
      ++reads;
      return now;
    };
  }
};

constexpr int64_t kMs = 1'000'000;

TEST(YieldPacerTest, EventsRunEveryFewMillisecondsAndListsLessOften) {
  FakeClock clock;
  YieldPacer pacer(clock.Reader());
  pacer.JobStarted();
  // One yield a millisecond: slow steps, so every yield reads the clock.
  std::vector<int64_t> events, lists;
  for (int ms = 1; ms <= 210; ++ms) {
    clock.now = ms * kMs;
    const YieldAction action = pacer.Yield();
    if (action != YieldAction::kNothing) {
      events.push_back(ms);
      pacer.EventsRan();
    }
    if (action == YieldAction::kRunEventsLists) lists.push_back(ms);
  }
  ASSERT_EQ(events.size(), 42u);
  EXPECT_EQ(events.front(), 5);
  EXPECT_EQ(events[1], 10);
  EXPECT_EQ(lists, (std::vector<int64_t>{100, 200}));
  EXPECT_EQ(pacer.stride(), 1);
}

// A window whose passes are slow (a window system under Wine) runs them less
// often, so that they take no more than a twelfth of the time, but a wait and
// the pass after it together stay within 30 ms, a pass that shows the lists
// (the costly part there) too; a quick window keeps its 5 ms.
TEST(YieldPacerTest, SlowPassesRunLessOftenButNeverLeaveTheWindowLong) {
  const struct {
    int64_t pass_ns, lists_pass_ns;  // what a pass costs, without and with the lists
    int64_t wait_ms, lists_wait_ms;  // before each kind of pass, once settled
    int64_t most_percent;            // of the time in passes
  } cases[] = {
      {200'000, 200'000, 5, 5, 5},     // 0.2 ms a pass: every 5 ms as ever
      {2 * kMs, 2 * kMs, 24, 24, 8},   // 2 ms: twelve times that
      {4 * kMs, 4 * kMs, 26, 26, 14},  // 4 ms: twelve times would hold it too long
      {10 * kMs, 10 * kMs, 20, 20, 34},
      {2 * kMs, 12 * kMs, 24, 18, 18},  // the lists cost more: a shorter wait first
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.pass_ns << " " << c.lists_pass_ns);
    FakeClock clock;
    YieldPacer pacer(clock.Reader());
    pacer.JobStarted();
    int64_t in_passes = 0, last_pass_end = 0;
    std::vector<int64_t> waits, lists_waits;
    // One yield every 0.1 ms of the job's own work, for two seconds.
    const int64_t start = clock.now;
    while (clock.now - start < 2000 * kMs) {
      clock.now += 100'000;
      const YieldAction action = pacer.Yield();
      if (action == YieldAction::kNothing) continue;
      const bool lists = action == YieldAction::kRunEventsLists;
      (lists ? lists_waits : waits).push_back(clock.now - last_pass_end);
      const int64_t pass = lists ? c.lists_pass_ns : c.pass_ns;  // the window's pass
      clock.now += pass;
      in_passes += pass;
      last_pass_end = clock.now;
      pacer.EventsRan();
    }
    ASSERT_GT(waits.size(), 20u);
    ASSERT_GT(lists_waits.size(), 5u);
    // A clock reading may come up to a millisecond late.
    for (size_t i = waits.size() - 10; i < waits.size(); ++i) {
      EXPECT_GE(waits[i], c.wait_ms * kMs) << i;
      EXPECT_LE(waits[i], (c.wait_ms + 1) * kMs) << i;
    }
    for (size_t i = lists_waits.size() - 3; i < lists_waits.size(); ++i) {
      EXPECT_GE(lists_waits[i], c.lists_wait_ms * kMs) << i;
      EXPECT_LE(lists_waits[i], (c.lists_wait_ms + 1) * kMs) << i;
    }
    EXPECT_LE(in_passes * 100 / (clock.now - start), c.most_percent);
    // The next job starts with what the window's passes are known to cost.
    pacer.JobStarted();
    const int64_t job_start = clock.now;
    do {
      clock.now += 100'000;
    } while (pacer.Yield() == YieldAction::kNothing);
    EXPECT_GE(clock.now - job_start, c.wait_ms * kMs);
    EXPECT_LE(clock.now - job_start, (c.wait_ms + 1) * kMs);
  }
}

TEST(YieldPacerTest, QuickStepsReadTheClockSeldomUntilAPhaseOrABreathStarts) {
  const struct {
    int64_t step_ns;
    int yields;
    int most_reads;  // clock readings allowed for that many yields, those
                     // after each run of the events included
    int stride_at_least;
    int stride_at_most;
  } cases[] = {
      {1'000, 100'000, 450, 256, 1024},  // 1 us steps: a reading every 256 or so
      {100'000, 1'000, 400, 2, 8},       // 0.1 ms: a reading every few steps
      {2'000'000, 100, 140, 1, 1},       // 2 ms: every step
  };
  for (const auto& c : cases) {
    FakeClock clock;
    YieldPacer pacer(clock.Reader());
    pacer.JobStarted();
    clock.reads = 0;
    for (int i = 0; i < c.yields; ++i) {
      clock.now += c.step_ns;
      if (pacer.Yield() != YieldAction::kNothing) pacer.EventsRan();
    }
    EXPECT_LE(clock.reads, c.most_reads) << c.step_ns;
    EXPECT_GE(pacer.stride(), c.stride_at_least) << c.step_ns;
    EXPECT_LE(pacer.stride(), c.stride_at_most) << c.step_ns;
  }
  // A new phase, and a breath, read the clock at the next call.
  FakeClock clock;
  YieldPacer pacer(clock.Reader());
  pacer.JobStarted();
  for (int i = 0; i < 10'000; ++i) pacer.Yield();
  ASSERT_GT(pacer.stride(), 1);
  clock.now = 10 * kMs;
  int before = clock.reads;
  EXPECT_EQ(pacer.Breathe(), YieldAction::kRunEvents);
  EXPECT_EQ(clock.reads, before + 1);
  pacer.EventsRan();
  pacer.PhaseStarted();
  EXPECT_EQ(pacer.stride(), 1);
  clock.now = 20 * kMs;
  before = clock.reads;
  EXPECT_EQ(pacer.Yield(), YieldAction::kRunEvents);
  EXPECT_EQ(clock.reads, before + 1);
}

}  // namespace
}  // namespace kav::engine
