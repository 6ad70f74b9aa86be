// The crossover job done step by step, the plain way: sorted lists as
// vectors, linkage by scanning, recombination by searching from the first
// byte after every replacement. Slow, and the yardstick for the engine.
#ifndef TESTS_ENGINE_REFERENCE_JOB_H_
#define TESTS_ENGINE_REFERENCE_JOB_H_

#include <string>
#include <vector>

#include "workbench/engine/crossover.h"

namespace kav::engine::testing {

struct ReferenceLists {
  std::vector<std::string> seg_list1, seg_list2, linkage1, linkage2;
  std::string result;
};

JobOutcome RunReferenceJob(const JobInputs& inputs, JobIo& io, JobObserver& observer,
                           ReferenceLists& lists);

}  // namespace kav::engine::testing

#endif  // TESTS_ENGINE_REFERENCE_JOB_H_
