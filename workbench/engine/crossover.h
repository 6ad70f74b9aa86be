// The crossover job: cuts two byte sources into segments ending at the split
// byte, pairs segments of equal length, rewrites file 1 with the partners and
// writes the result to the destination. Free of any window system: it reads
// and writes through JobIo and reports every effect through JobObserver, so
// the window and the command-line tool watch the same job.
#ifndef WORKBENCH_ENGINE_CROSSOVER_H_
#define WORKBENCH_ENGINE_CROSSOVER_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "workbench/engine/large_buffer.h"
#include "workbench/engine/segment_list.h"
#include "workbench/engine/span_table.h"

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

// How a job uses the machine; the results never depend on it.
struct JobTuning {
  // Files and texts of at least this many bytes have parts of their work
  // done on a second core.
  size_t two_core_from = size_t{1} << 20;
};

// Which byte the split code picks: none for a fraction or a value outside 0-255.
std::optional<unsigned char> SplitByte(double split_code);

// The segments of `bytes`, in file order: each ends with the split byte and
// is at least two bytes long; the bytes after the last one belong to none.
// `breathe`, when given, is called every 65,536 segments.
FilledSpanTable Segments(std::string_view bytes, std::optional<unsigned char> split,
                         const std::function<void()>& breathe = {});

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
  bool ok() const { return !source_error && !destination_error; }
};

class CrossoverJob {
 public:
  explicit CrossoverJob(JobInputs inputs, JobTuning tuning = {});
  ~CrossoverJob();

  // Runs all passes. Throws nothing: failures are in the outcome.
  JobOutcome Run(JobIo& io, JobObserver& observer);

  // The four lists as they stand now (SegList1/2 sorted, Linkage1/2 in
  // pair order), and the result text. They stay valid until the job is
  // destroyed and change only inside Run().
  const ListView& list(ListId id) const;
  std::string_view result() const { return result_; }
  // Frees the result, for a caller that keeps its own copy (the window's
  // result box); result() is empty afterwards.
  void ReleaseResult() { ByteString().swap(result_); }
  // What has been written to the destination so far reaches the file now
  // (for a program that ends in the middle of a job).
  void FlushDestination();

 private:
  struct State;
  JobInputs inputs_;
  JobTuning tuning_;
  std::unique_ptr<State> state_;
  ByteString result_;
};

}  // namespace kav::engine

#endif  // WORKBENCH_ENGINE_CROSSOVER_H_
