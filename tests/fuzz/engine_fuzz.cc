// The crossover engine against the step-by-step reference job on small
// inputs: the split code, the mode and the coins come from the fuzzer's
// bytes; the events, the lists, the result and the destination must be equal.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/workbench/engine/job_fixtures.h"
#include "tests/workbench/engine/reference_job.h"

using namespace kav::engine;
using namespace kav::engine::testing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > 4096) return 0;
  // Byte 0: the split code; byte 1: the mode, whether the work that large
  // inputs share out over two cores is shared out, and the coins' seed; then
  // file 1,
  // a 0xFE byte, file 2 (and after a second 0xFE, the old destination).
  const double split_code = data[0] == 0xFF ? 300 : data[0];
  const CrossMode mode = data[1] & 1 ? CrossMode::kEverything : CrossMode::kRandomly;
  const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
  const size_t cut = rest.find('\xfe');
  const std::string file1 = rest.substr(0, cut);
  const std::string tail = cut == std::string::npos ? "" : rest.substr(cut + 1);
  const size_t cut2 = tail.find('\xfe');
  const std::string file2 = tail.substr(0, cut2);
  const std::string destination = cut2 == std::string::npos ? "" : tail.substr(cut2 + 1);

  JobInputs inputs{"f1", "f2", "dest", split_code, mode};
  MemoryIo engine_io, reference_io;
  for (MemoryIo* io : {&engine_io, &reference_io}) {
    io->files["f1"] = file1;
    io->files["f2"] = file2;
    io->files["dest"] = destination;
    io->generator.seed(data[1]);
  }
  RecordingObserver engine_events, reference_events;
  // One input in 16 shares its work out over two cores: a thread per input
  // would halve the inputs tried (the equivalence tests run every input both
  // ways).
  const bool two_cores = (data[1] & 0x1E) == 0x1E;
  CrossoverJob job(inputs, JobTuning{two_cores ? 0 : JobTuning().two_core_from});
  const JobOutcome outcome = job.Run(engine_io, engine_events);
  ReferenceLists expected;
  RunReferenceJob(inputs, reference_io, reference_events, expected);
  if (!outcome.ok()) __builtin_trap();
  if (Entries(job.list(ListId::kSegList1)) != expected.seg_list1 ||
      Entries(job.list(ListId::kSegList2)) != expected.seg_list2 ||
      Entries(job.list(ListId::kLinkage1)) != expected.linkage1 ||
      Entries(job.list(ListId::kLinkage2)) != expected.linkage2 ||
      job.result() != expected.result ||
      engine_io.files["dest"] != reference_io.files["dest"] ||
      engine_io.draws != reference_io.draws ||
      engine_events.events != reference_events.events) {
    __builtin_trap();
  }
  return 0;
}
