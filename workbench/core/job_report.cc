#include "workbench/core/job_report.h"

#include <algorithm>

#include "platform/text.h"

namespace kav::workbench {
namespace {

bool Blank(const std::string& field) { return Trim(field).empty(); }

// Why a source stopped the job. A file field left empty is said as such,
// not as the host's error for an empty path.
std::string SourceTrouble(const Error& error, const engine::JobInputs& inputs) {
  if (Blank(inputs.file1)) return "File 1 is empty";
  if (Blank(inputs.file2)) return "File 2 is empty";
  return error.what();
}

std::string DestinationTrouble(const Error& error, const engine::JobInputs& inputs) {
  if (Blank(inputs.destination)) return "Destination is empty";
  return error.what();
}

}  // namespace

JobReport ReportJob(const engine::JobOutcome& outcome, const engine::JobInputs& inputs,
                    int64_t result_size) {
  JobReport report;
  if (outcome.source_error) {
    // The job ended before its lists were complete; the bar stands where
    // reading stopped, which is the truth already.
    report.status =
        "Stopped, nothing written: " + SourceTrouble(*outcome.source_error, inputs);
    return report;
  }
  if (!outcome.destination_error) return report;

  const int64_t written =
      std::clamp<int64_t>(outcome.destination_written, 0, result_size);
  const std::string why = DestinationTrouble(*outcome.destination_error, inputs);
  if (written == 0) {
    report.status = "Result not written: " + why;
  } else if (written < result_size) {
    report.status = "Result written only in part, " + std::to_string(written) + " of " +
                    std::to_string(result_size) + " bytes: " + why;
  } else {
    // Every byte went out, and then the file failed (at its close).
    report.status = "Result written, but the destination failed: " + why;
  }
  // An empty result has a pass of no work; one unit of which none is done
  // shows it as not done.
  report.bar = BarStop{static_cast<double>(std::max<int64_t>(result_size, 1)),
                       static_cast<double>(written)};
  return report;
}

}  // namespace kav::workbench
