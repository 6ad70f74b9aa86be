// The engine benchmarks' inputs: generated text and binary, and files of
// this machine (headers against documentation, shared libraries against
// shared libraries), each made as file 1 or file 2 of a job.
#ifndef BENCH_ENGINE_BENCH_INPUTS_H_
#define BENCH_ENGINE_BENCH_INPUTS_H_

#include <cstddef>
#include <string>
#include <vector>

namespace kav::bench {

struct Dataset {
  std::string name;
  unsigned char split;
  // The bytes of file `which` (1 or 2), `size` long.
  std::string (*make)(size_t size, int which);
};

// The inputs whose name contains one of the words in `wanted`; all of them
// when it is empty.
std::vector<Dataset> Datasets(const std::vector<std::string>& wanted);

// "a,b,c" as its items.
std::vector<std::string> SplitList(const std::string& text);

// The options both engine benchmarks take: --sizes 1,4 (MB), --inputs
// WORD,... and --rounds N.
struct RunOptions {
  std::vector<size_t> sizes_mb;
  std::vector<std::string> wanted;
  int rounds;
};
// Takes `option value` into `options` when it is one of them.
bool TakeRunOption(const std::string& option, const std::string& value,
                   RunOptions& options);

}  // namespace kav::bench

#endif  // BENCH_ENGINE_BENCH_INPUTS_H_
