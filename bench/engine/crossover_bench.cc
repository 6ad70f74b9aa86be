// Measures the crossover job against its floor: the work no implementation
// can skip. The floor is reading both files (`cat f1 f2`), writing the result
// (`cp f1`) and ordering the segments of file 1 (`LC_ALL=C sort -f
// --parallel=1` of file 1 cut into records at the split byte), timed in the
// same run. For each input and size it prints the job's phase times, its
// counts, the floor and the ratio, the command-line tool's wall time and
// peak memory, and the job's time per (segment + replacement). Every number
// is the median of the rounds; a size under 16 MB takes 16 / MB times as
// many rounds.
//
//   crossover_bench [--sizes 1,4,16,64] [--inputs NAME,...] [--rounds 3]
//                   [--data DIR] [--mode everything|random]
//
// --inputs keeps the inputs whose name contains one of the words given.
//
// Targets: at 16 MB the job within 1.5 x the floor and the tool's peak within
// 3 x the two inputs; the time per (segment + replacement) at 64 MB within
// 1.2 x its value at 4 MB.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/engine/bench_inputs.h"
#include "bench/support/machine.h"
#include "platform/host_env.h"
#include "workbench/engine/crossover.h"
#include "workbench/engine/env_job_io.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// --- Measuring ---

struct ProcessRun {
  double seconds = 0;
  int status = -1;
};

ProcessRun RunProcess(std::vector<std::string> args, const std::string& output_path) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_storage = {"LC_ALL=C", "PATH=/usr/bin:/bin"};
  if (const char* home = std::getenv("HOME"))
    env_storage.push_back(std::string("HOME=") + home);
  std::vector<char*> envp;
  for (auto& e : env_storage) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ProcessRun run;
  const auto start = Clock::now();
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    std::fprintf(stderr, "cannot start %s\n", argv[0]);
    return run;
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  waitpid(pid, &status, 0);
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (run.status != 0) std::fprintf(stderr, "%s failed\n", argv[0]);
  return run;
}

using kav::bench::MachineLine;
using kav::bench::Median;
using kav::engine::JobPhase;
constexpr int kPhases = static_cast<int>(JobPhase::kWriting) + 1;
constexpr const char* kPhaseNames[kPhases] = {"read", "sort",  "list",    "link",
                                              "copy", "index", "replace", "write"};

// One run of the job in this process: its phase times and counts.
struct EngineRun {
  double seconds = 0;
  double phase[kPhases] = {};
  double segments = 0;  // of both files
  double pairs = 0;
  double replacements = 0;
  double bytes_replaced = 0;
};

class TimingObserver : public kav::engine::JobObserver {
 public:
  explicit TimingObserver(EngineRun& run) : run_(run), last_(Clock::now()) {}
  void PhaseStarted(JobPhase phase) override {
    Close();
    current_ = static_cast<int>(phase);
  }
  void ResultOverwritten(int64_t, std::string_view bytes) override {
    ++run_.replacements;
    run_.bytes_replaced += static_cast<double>(bytes.size());
  }
  int64_t ReportEvery() const override { return int64_t{1} << 40; }
  // As the command-line tool: no list is shown, so none is followed.
  bool FollowsLists() const override { return false; }
  void Close() {
    const auto now = Clock::now();
    if (current_ >= 0)
      run_.phase[current_] += std::chrono::duration<double>(now - last_).count();
    last_ = now;
  }

 private:
  EngineRun& run_;
  Clock::time_point last_;
  int current_ = -1;
};

EngineRun RunEngine(kav::Env& env, const std::string& f1, const std::string& f2,
                    const std::string& dest, unsigned char split,
                    kav::engine::CrossMode mode) {
  EngineRun run;
  TimingObserver observer(run);
  kav::engine::EnvJobIo io(env);
  const auto start = Clock::now();
  {
    kav::engine::CrossoverJob job(
        kav::engine::JobInputs{f1, f2, dest, static_cast<double>(split), mode});
    const auto outcome = job.Run(io, observer);
    observer.Close();
    if (!outcome.ok()) std::fprintf(stderr, "engine run failed\n");
    run.pairs = static_cast<double>(job.list(kav::engine::ListId::kLinkage1).size());
  }
  // The job's time includes freeing what it held, as the tool's does.
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return run;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// File 1 as records for sort: the split byte and the newline trade places,
// so sort's records are the job's segments.
std::string AsRecords(std::string bytes, unsigned char split) {
  if (split == '\n') return bytes;
  for (char& c : bytes) {
    if (static_cast<unsigned char>(c) == split) {
      c = '\n';
    } else if (c == '\n') {
      c = static_cast<char>(split);
    }
  }
  return bytes;
}

struct Row {
  std::string input;
  size_t mb = 0;
  EngineRun job;  // medians
  double floor = 0, cat = 0, cp = 0, sort = 0;
  double tool = 0;
  double peak_mb = 0;
  double ns_per_unit() const {
    return job.seconds * 1e9 / std::max(1.0, job.segments + job.replacements);
  }
};

}  // namespace

int main(int argc, char** argv) {
  kav::bench::RunOptions options{{1, 4, 16, 64}, {}, 3};
  std::string data_dir;
  std::string mode_name = "everything";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (kav::bench::TakeRunOption(arg, argv[i + 1], options)) continue;
    if (arg == "--data") {
      data_dir = argv[i + 1];
    } else if (arg == "--mode") {
      mode_name = argv[i + 1];
    } else {
      std::fprintf(stderr, "unknown option %s\n", arg.c_str());
      return 2;
    }
  }
  const auto mode = mode_name == "random" ? kav::engine::CrossMode::kRandomly
                                          : kav::engine::CrossMode::kEverything;
  const bool own_dir = data_dir.empty();
  if (own_dir) {
    data_dir =
        (fs::temp_directory_path() / ("crossover-bench-" + std::to_string(getpid())))
            .string();
  }
  fs::create_directories(data_dir);
  std::unique_ptr<kav::Env> env = kav::HostEnvForThisProgram();

  const std::string f1 = data_dir + "/in1", f2 = data_dir + "/in2",
                    records = data_dir + "/records", dest = data_dir + "/out",
                    peak_file = data_dir + "/peak";
  std::vector<Row> rows;
  std::printf("%s\n\n", MachineLine().c_str());
  std::printf("%-18s %4s %8s %8s %8s %8s %8s %8s %10s\n", "input", "MB", "job s",
              "floor s", "job/floor", "tool s", "peak/in", "ns/unit", "");
  for (const kav::bench::Dataset& dataset : kav::bench::Datasets(options.wanted)) {
    for (size_t mb : options.sizes_mb) {
      const size_t size = mb << 20;
      double segments = 0;  // of both files, counted as they are written
      {
        const std::string bytes1 = dataset.make(size, 1);
        WriteFile(f1, bytes1);
        WriteFile(records, AsRecords(bytes1, dataset.split));
        const std::string bytes2 = dataset.make(size, 2);
        WriteFile(f2, bytes2);
        for (const std::string* bytes : {&bytes1, &bytes2}) {
          segments += static_cast<double>(
              kav::engine::Segments(*bytes, dataset.split, {}).size());
        }
      }
      std::vector<EngineRun> jobs;
      std::vector<double> cat, cp, sort, floor, tool, peak;
      // A short job's time moves more from round to round: sizes under 16 MB
      // take proportionally more rounds, so that each size's median rests on
      // about as many seconds.
      const int rounds =
          options.rounds * (mb > 0 && mb < 16 ? static_cast<int>(16 / mb) : 1);
      for (int r = 0; r < rounds; ++r) {
        fs::remove(dest);
        jobs.push_back(RunEngine(*env, f1, f2, dest, dataset.split, mode));
        fs::remove(dest);
        // GNU time reports the tool's own peak; a child's rusage would count
        // the pages it shared with this process before it ran the tool.
        const ProcessRun run =
            RunProcess({"/usr/bin/time", "-f", "%M", "-o", peak_file, VETRIX_CROSS, f1,
                        f2, dest, "--split", std::to_string(dataset.split), "--mode",
                        mode_name, "--seed", "1"},
                       "/dev/null");
        tool.push_back(run.seconds);
        long peak_kb = 0;
        std::ifstream(peak_file) >> peak_kb;
        peak.push_back(static_cast<double>(peak_kb) / 1024.0);
        fs::remove(dest);
        cat.push_back(RunProcess({"cat", f1, f2}, "/dev/null").seconds);
        cp.push_back(RunProcess({"cp", f1, dest}, "/dev/null").seconds);
        sort.push_back(
            RunProcess({"sort", "-f", "--parallel=1", records}, "/dev/null").seconds);
        floor.push_back(cat.back() + cp.back() + sort.back());
      }
      Row row{dataset.name, mb,           {},           Median(floor), Median(cat),
              Median(cp),   Median(sort), Median(tool), Median(peak)};
      auto median_of = [&](auto field) {
        std::vector<double> values;
        for (const EngineRun& job : jobs) values.push_back(field(job));
        return Median(values);
      };
      row.job.seconds = median_of([](const EngineRun& j) { return j.seconds; });
      for (int p = 0; p < kPhases; ++p)
        row.job.phase[p] = median_of([p](const EngineRun& j) { return j.phase[p]; });
      row.job.segments = segments;
      row.job.pairs = jobs[0].pairs;
      row.job.replacements = jobs[0].replacements;
      row.job.bytes_replaced = jobs[0].bytes_replaced;
      std::printf("%-18s %4zu %8.3f %8.3f %8.2f %8.3f %8.2f %8.0f\n", row.input.c_str(),
                  mb, row.job.seconds, row.floor, row.job.seconds / row.floor, row.tool,
                  row.peak_mb * (1 << 20) / static_cast<double>(2 * size),
                  row.ns_per_unit());
      std::fflush(stdout);
      rows.push_back(row);
    }
  }

  std::printf("\nphases (s) and the floor's parts (s):\n%-18s %4s", "input", "MB");
  for (const char* name : kPhaseNames) std::printf(" %7s", name);
  std::printf(" %7s %7s %7s\n", "cat", "cp", "sort");
  for (const Row& row : rows) {
    std::printf("%-18s %4zu", row.input.c_str(), row.mb);
    for (double seconds : row.job.phase) std::printf(" %7.3f", seconds);
    std::printf(" %7.3f %7.3f %7.3f\n", row.cat, row.cp, row.sort);
  }
  std::printf("\ncounts:\n%-18s %4s %10s %10s %12s %14s %8s\n", "input", "MB", "segments",
              "pairs", "replacements", "bytes replaced", "peak MB");
  for (const Row& row : rows) {
    std::printf("%-18s %4zu %10.0f %10.0f %12.0f %14.0f %8.1f\n", row.input.c_str(),
                row.mb, row.job.segments, row.job.pairs, row.job.replacements,
                row.job.bytes_replaced, row.peak_mb);
  }
  // Time per (segment + replacement), largest size against 4 MB.
  const std::vector<size_t>& sizes_mb = options.sizes_mb;
  const size_t largest = *std::max_element(sizes_mb.begin(), sizes_mb.end());
  if (largest > 4 && std::find(sizes_mb.begin(), sizes_mb.end(), 4) != sizes_mb.end()) {
    std::printf("\nns per (segment + replacement), %zu MB / 4 MB (target at most 1.2):\n",
                largest);
    for (const Row& big : rows) {
      if (big.mb != largest) continue;
      for (const Row& small : rows) {
        if (small.input == big.input && small.mb == 4) {
          std::printf("  %-18s %6.2f\n", big.input.c_str(),
                      big.ns_per_unit() / small.ns_per_unit());
        }
      }
    }
  }
  if (own_dir) fs::remove_all(data_dir);
  return 0;
}
