// What a crossover job and the programs that run it share: the job's inputs,
// the files and coins it uses (JobIo), what it tells a watcher (JobObserver)
// and how it ended (JobOutcome).
#ifndef WORKBENCH_ENGINE_JOB_INTERFACES_H_
#define WORKBENCH_ENGINE_JOB_INTERFACES_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace kav::engine {

enum class CrossMode { kEverything, kRandomly };

// The job's inputs, taken once when it starts.
struct JobInputs {
  std::string file1;  // paths as the fields hold them
  std::string file2;
  std::string destination;
  double split_code = 255;  // numeric value; a byte matches when equal to it
  CrossMode mode = CrossMode::kRandomly;
};

// A source opened for reading.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual int64_t Size() = 0;
  // Up to `count` bytes at the current position; fewer only at the end.
  virtual size_t Read(char* buffer, size_t count) = 0;
};

// The destination opened for writing from its first byte (not emptied).
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(std::string_view bytes) = 0;
  virtual void Close() = 0;
  // Bytes that have reached the file from its first byte. After a write that
  // failed, those of it that landed count too, as far as the file can tell.
  virtual int64_t Written() const = 0;
};

// Files and coins of a job. Every failure throws kav::Error.
class JobIo {
 public:
  virtual ~JobIo() = default;
  virtual std::unique_ptr<ByteSource> OpenSource(const std::string& path) = 0;
  virtual std::unique_ptr<ByteSink> OpenDestination(const std::string& path) = 0;
  // Seeds the coin from the time of day; called once at the job's start.
  virtual void SeedFromClock() = 0;
  // A number in [0, 1); below one half means cross.
  virtual double Draw() = 0;
};

enum class ListId { kSegList1, kSegList2, kLinkage1, kLinkage2 };

// The stretches of work a job goes through, in this order; reading, sorting
// and listing come once per source file.
enum class JobPhase {
  kReading,    // a source into memory, cut into segments
  kSorting,    // its segments' final order
  kListing,    // the segments entering their list one by one
  kLinking,    // pairs of equal length
  kCopying,    // file 1 into the result
  kIndexing,   // where the segments of file 1 stand in the result
  kReplacing,  // the partners put in place
  kWriting,    // the result to the destination
};

// Everything the window shows of a running job, in the order it happens.
// The lists themselves are readable through CrossoverJob::list() at any time.
class JobObserver {
 public:
  virtual ~JobObserver() = default;
  // For a watcher that times the job or names what it is doing.
  virtual void PhaseStarted(JobPhase) {}
  virtual void ListCleared(ListId) {}
  // An entry now stands at `position` (its sorted place, or the end).
  virtual void EntryInserted(ListId, int64_t /*position*/) {}
  virtual void EntryRemoved(ListId, int64_t /*position*/) {}
  virtual void ResultCleared() {}
  virtual void ResultAppended(std::string_view /*bytes*/) {}
  // Bytes of the result text at `position` were overwritten.
  virtual void ResultOverwritten(int64_t /*position*/, std::string_view /*bytes*/) {}
  // The whole crossed text is shown (after recombination).
  virtual void ResultShown(std::string_view /*text*/) {}
  virtual void BarScale(double /*total*/) {}
  virtual void BarFill(double /*done*/) {}
  // After every byte read or written, segment linked and pair recombined.
  virtual void Yield() {}
  // Called now and then inside long work that is no step of its own
  // (reading, sorting, indexing), so a window can stay responsive there too.
  virtual void Breathe() {}
  // Steps that may pass between two reports of the fill (and two yields):
  // 1, the default, reports every step; a watcher may take more, as many as
  // pass unseen between two of its looks. The last step of a pass is always
  // reported, and appended result bytes arrive together at each report.
  virtual int64_t ReportEvery() const { return 1; }
  // A watcher that shows no list may answer false: the lists then fill and
  // empty without an event for each entry, and no entry's position is
  // worked out. The fills and yields stay as they are.
  virtual bool FollowsLists() const { return true; }
};

struct JobOutcome {
  // Set when a source could not be opened, sized or read: the job ended
  // before writing anything.
  std::optional<Error> source_error;
  // Set when the destination could not be opened or written: the writing
  // pass still ran to its end, and nothing (or only a part) was written.
  std::optional<Error> destination_error;
  // Bytes of the result that reached the destination, from its first byte:
  // all of them after a job that wrote, fewer after one that failed.
  int64_t destination_written = 0;
  bool ok() const { return !source_error && !destination_error; }
};

}  // namespace kav::engine

#endif  // WORKBENCH_ENGINE_JOB_INTERFACES_H_
