// The report of an ended job, for the ends a window job rarely reaches.
#include "workbench/core/job_report.h"

#include <gtest/gtest.h>

namespace kav::workbench {
namespace {

using engine::JobInputs;
using engine::JobOutcome;

// Each case holds the outcome, inputs and result size given to ReportJob, the expected status text
// and, when the progress bar must stop, its scale and fill.
TEST(JobReportTest, WhatTheStatusSaysAndWhereTheBarStops) {
  const Error denied(ErrorKind::kAccessDenied, "C:\\out: Permission denied");
  const Error missing(ErrorKind::kFileNotFound, "C:\\one: No such file or directory");
  const Error full(ErrorKind::kIoError, "C:\\out: No space left on device");
  const JobInputs inputs{"C:\\one", "C:\\two", "C:\\out", 59,
                         engine::CrossMode::kEverything};
  // A destination of spaces only: the status names the empty field instead of the write error's
  // message, and the bar's scale is the result size, 15.
  JobInputs blank_destination = inputs;
  blank_destination.destination = "  ";
  // The outcome's third value is the byte count written, quoted as "6 of 15" in the partial case.
  // An empty result that cannot be written still stops the bar, at scale 1 and fill 0. A clean
  // write or a read error gives no bar stop.
  const struct {
    const char* what;
    JobOutcome outcome;
    // A reference: the cases refer to inputs and blank_destination, which outlive the array.
    const JobInputs& inputs;
    int64_t result_size;
    std::string says;
    std::optional<BarStop> bar;
  } cases[] = {
      {"a job that wrote all",
       {std::nullopt, std::nullopt, 15},
       inputs,
       15,
       "",
       std::nullopt},
      {"an empty result written",
       {std::nullopt, std::nullopt, 0},
       inputs,
       0,
       "",
       std::nullopt},
      {"a source that cannot be read",
       {missing, std::nullopt, 0},
       inputs,
       0,
       "Stopped, nothing written: C:\\one: No such file or directory",
       std::nullopt},
      {"an empty result that cannot be written",
       {std::nullopt, denied, 0},
       inputs,
       0,
       "Result not written: C:\\out: Permission denied",
       BarStop{1, 0}},
      {"a blank destination field",
       {std::nullopt, denied, 0},
       blank_destination,
       15,
       "Result not written: Destination is empty",
       BarStop{15, 0}},
      {"part of the result written",
       {std::nullopt, full, 6},
       inputs,
       15,
       "Result written only in part, 6 of 15 bytes: C:\\out: No space left on device",
       BarStop{15, 6}},
      {"every byte written, then the close failed",
       {std::nullopt, full, 15},
       inputs,
       15,
       "Result written, but the destination failed: C:\\out: No space left on device",
       BarStop{15, 15}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const JobReport report = ReportJob(c.outcome, c.inputs, c.result_size);
    EXPECT_EQ(report.status, c.says);
    // ASSERT ends the case before bar-> is read when only one side has a stop.
    ASSERT_EQ(report.bar.has_value(), c.bar.has_value());
    if (c.bar) {
      EXPECT_EQ(report.bar->scale, c.bar->scale);
      EXPECT_EQ(report.bar->fill, c.bar->fill);
    }
  }
}

}  // namespace
}  // namespace kav::workbench
