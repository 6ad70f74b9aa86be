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

#include "workbench/engine/job_interfaces.h"
#include "workbench/engine/large_buffer.h"
#include "workbench/engine/segment_list.h"
#include "workbench/engine/span_table.h"

namespace kav::engine {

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
  // The same, where the job keeps it: a window's result box shows it there
  // as the job writes it, and keeps the job alive to do so.
  const ByteString& result_text() const { return result_; }
  // What has been written to the destination so far reaches the file now
  // (for a program that ends in the middle of a job).
  void FlushDestination();

 private:
  struct State;
  class Stages;  // one run of the job, a stage at a time
  JobInputs inputs_;
  JobTuning tuning_;
  std::unique_ptr<State> state_;
  ByteString result_;
};

}  // namespace kav::engine

#endif  // WORKBENCH_ENGINE_CROSSOVER_H_
