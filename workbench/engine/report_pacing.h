// How often a running job is heard. The job reports a step of a pass (the
// bar's fill and a yield) every so many steps; a window, told of every such
// yield, lets its events run and shows its lists only every so many
// milliseconds, reading its clock only every so many yields. Both halves are
// here so that the job and every window pace alike.
#ifndef WORKBENCH_ENGINE_REPORT_PACING_H_
#define WORKBENCH_ENGINE_REPORT_PACING_H_

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

namespace kav::engine {

// The reported steps of a pass of `count` steps: every `every`-th, and the
// last.
class StepReports {
 public:
  explicit StepReports(int64_t every)
      : every_(static_cast<size_t>(std::max<int64_t>(1, every))) {}

  // Whether step `i` (from 0) is reported.
  bool Due(size_t i, size_t count) const {
    return (i + 1) % every_ == 0 || i + 1 == count;
  }
  // The first reported step at or after step `i`.
  size_t NextDue(size_t i, size_t count) const {
    assert(i < count);
    return std::min(count - 1, (i / every_ + 1) * every_ - 1);
  }

 private:
  size_t every_;
};

// What a window does at a yield of the job.
enum class YieldAction {
  kNothing,         // too soon since its events last ran
  kRunEvents,       // show the bar and the result box, run the events
  kRunEventsLists,  // the same, and show the lists too
};

// How long a window lets pass between the things it does during a job.
struct YieldSlices {
  // The events run once this much has passed since they last ran: a person
  // cannot tell the difference, and a job of a million steps does not pay
  // for a million passes of the event loop.
  int64_t events_ns = 5'000'000;
  // Where running them costs more (a slow window system: a pass under Wine
  // takes milliseconds), the wait is `cost_factor` times what a pass costs,
  // so that the window takes no more than a twelfth of the time; but the wait
  // and the pass after it together stay within `events_max_ns`, so that the
  // job never holds the window up for long.
  int cost_factor = 12;
  int64_t events_max_ns = 30'000'000;
  // A list box of many entries takes milliseconds to take a new count (under
  // Wine), so the lists catch up less often than the bar and the result box.
  int64_t lists_ns = 100'000'000;
  // Reading the clock at every step would cost more than many steps do;
  // the stride between readings adapts so that one falls about every
  // quarter to whole millisecond.
  int64_t clock_min_ns = 250'000;
  int64_t clock_max_ns = 1'000'000;
  int max_stride = 1 << 16;
};

// A window's pacing of the yields it is told of, on a clock in nanoseconds.
class YieldPacer {
 public:
  explicit YieldPacer(std::function<int64_t()> clock_ns, YieldSlices slices = {})
      : clock_ns_(std::move(clock_ns)), slices_(slices) {}

  // A job starts: everything was shown just now.
  void JobStarted() {
    // What a pass costs is the window's, not the job's: it is kept.
    stride_ = countdown_ = 1;
    events_ran_ns_ = lists_shown_ns_ = clock_read_ns_ = pass_started_ns_ = clock_ns_();
  }
  // A step of the next phase may cost a thousand times what one of the last
  // did: the stride between clock readings starts again from one.
  void PhaseStarted() { stride_ = countdown_ = 1; }
  // Long work inside the job that is no step (sorting, indexing) reads the
  // clock at once rather than waiting out the stride.
  YieldAction Breathe() {
    countdown_ = 1;
    return Yield();
  }
  YieldAction Yield();
  // The window ran its events: the next slice starts now.
  void EventsRan() {
    events_ran_ns_ = clock_read_ns_ = clock_ns_();
    // What a pass costs, with the lists and without, smoothed: one slow
    // pass does not slow the window down for long.
    const int64_t pass = events_ran_ns_ - pass_started_ns_;
    const int kind = pass_showed_lists_ ? 1 : 0;
    pass_ns_[kind] = passes_[kind]++ == 0 ? pass : (3 * pass_ns_[kind] + pass) / 4;
    // The costliest pass of late, for keeping the window's waits short: a
    // list that took long to show may take long again, though the passes
    // between found nothing to show.
    peak_ns_[kind] = std::max(pass, peak_ns_[kind] - peak_ns_[kind] / 8);
  }
  // How long the window lets the job run before a pass of its events (one
  // that shows the lists too when `lists`).
  int64_t events_wait_ns(bool lists) const {
    return std::clamp(
        slices_.cost_factor * pass_ns_[0], slices_.events_ns,
        std::max(slices_.events_ns, slices_.events_max_ns - peak_ns_[lists]));
  }

  int stride() const { return stride_; }

 private:
  std::function<int64_t()> clock_ns_;
  YieldSlices slices_;
  int64_t events_ran_ns_ = 0;
  int64_t lists_shown_ns_ = 0;
  int64_t clock_read_ns_ = 0;
  int64_t pass_started_ns_ = 0;  // when the last pass of the events began
  bool pass_showed_lists_ = false;
  // What a pass costs, smoothed, and how many there were: without the lists
  // and with them. The lists are the costly part under Wine.
  int64_t pass_ns_[2] = {0, 0};
  int64_t passes_[2] = {0, 0};
  int64_t peak_ns_[2] = {0, 0};
  int stride_ = 1;     // yields between two clock readings
  int countdown_ = 1;  // yields until the next reading
};

inline YieldAction YieldPacer::Yield() {
  if (--countdown_ > 0) return YieldAction::kNothing;
  const int64_t now = clock_ns_();
  const int64_t since_reading = now - clock_read_ns_;
  clock_read_ns_ = now;
  if (since_reading < slices_.clock_min_ns && stride_ < slices_.max_stride) stride_ *= 2;
  if (since_reading > slices_.clock_max_ns && stride_ > 1) stride_ /= 2;
  countdown_ = stride_;
  const bool lists = now - lists_shown_ns_ >= slices_.lists_ns;
  if (now - events_ran_ns_ < events_wait_ns(lists)) return YieldAction::kNothing;
  pass_started_ns_ = now;
  pass_showed_lists_ = lists;
  if (!lists) return YieldAction::kRunEvents;
  lists_shown_ns_ = now;
  return YieldAction::kRunEventsLists;
}

}  // namespace kav::engine

#endif  // WORKBENCH_ENGINE_REPORT_PACING_H_
