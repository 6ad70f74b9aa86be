// What the window tells of a job once it has ended: why it did not do all it
// should, and where the bar stops. Free of any window system, so that every
// skin of the window says the same.
#ifndef WORKBENCH_CORE_JOB_REPORT_H_
#define WORKBENCH_CORE_JOB_REPORT_H_

#include <cstdint>
#include <optional>
#include <string>

#include "workbench/engine/crossover.h"

namespace kav::workbench {

// The bar's last pass, as the job's fill would have set it.
struct BarStop {
  double scale = 0;  // the pass's total width
  double fill = 0;   // the part of it done
};

struct JobReport {
  // The status line, in the code page; empty after a job that did all it
  // should.
  std::string status;
  // Where the bar stands at the end when not where the job left it: a job
  // that wrote less than its result shows its writing pass only as far as
  // the writing got.
  std::optional<BarStop> bar;
};

// `inputs` are those the job took at its start, `result_size` the length of
// the result it crossed.
JobReport ReportJob(const engine::JobOutcome& outcome, const engine::JobInputs& inputs,
                    int64_t result_size);

}  // namespace kav::workbench

#endif  // WORKBENCH_CORE_JOB_REPORT_H_
