// Measures the crossover job on generated and real-world inputs of 1, 4 and
// 16 MB each, in process (the engine, files to destination) and as the
// command-line tool (wall time and peak memory), beside `LC_ALL=C sort -f`
// over the same file 1 in the same run.
//
//   crossover_bench [--sizes 1,4,16] [--data DIR] [--mode everything|random]
//
// Targets, for 2 x 16 MB: the tool within 3 x the sort time, peak memory
// within 8 x the two inputs, and 16 MB costing at most 24 x what 1 MB costs.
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
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host_env.h"
#include "workbench/engine/crossover.h"
#include "workbench/engine/env_job_io.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// --- Inputs ---

// Lines of words drawn with a Zipf-like skew, as prose and logs have them.
std::string GeneratedText(size_t size, uint64_t seed) {
  std::mt19937_64 random(seed);
  std::vector<std::string> words;
  std::mt19937_64 vocabulary(42);
  for (int i = 0; i < 20000; ++i) {
    std::string word(2 + vocabulary() % 10, ' ');
    for (char& c : word) c = static_cast<char>('a' + vocabulary() % 26);
    if (vocabulary() % 8 == 0) word[0] = static_cast<char>(word[0] - 32);
    words.push_back(word);
  }
  std::string text;
  text.reserve(size + 256);
  while (text.size() < size) {
    const int count = 1 + static_cast<int>(random() % 14);
    for (int i = 0; i < count; ++i) {
      // Rank r drawn with probability about 1/r.
      const double u = std::uniform_real_distribution<double>(0, 1)(random);
      const size_t rank = static_cast<size_t>(std::pow(20000.0, u)) - 1;
      if (i > 0) text += ' ';
      text += words[std::min(rank, words.size() - 1)];
    }
    text += '\n';
  }
  text.resize(size);
  return text;
}

std::string GeneratedBinary(size_t size, uint64_t seed) {
  std::mt19937_64 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xff);
  return bytes;
}

// Files of this machine, concatenated in a fixed order until `size`.
std::string RealWorld(const std::vector<std::string>& roots,
                      const std::vector<std::string>& exts, size_t size, size_t skip) {
  std::vector<fs::path> files;
  for (const auto& root : roots) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
      const std::string name = it->path().filename().string();
      for (const auto& ext : exts) {
        if (name.find(ext) != std::string::npos) {
          files.push_back(it->path());
          break;
        }
      }
    }
  }
  std::sort(files.begin(), files.end());
  std::string out;
  size_t skipped = 0;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string content = bytes.str();
    if (skipped < skip) {
      skipped += content.size();
      continue;
    }
    out += content;
    if (out.size() >= size) break;
  }
  // Too little on this machine: repeat what there is.
  if (out.empty()) out = "empty\n";
  while (out.size() < size) out += out.substr(0, size - out.size());
  out.resize(size);
  return out;
}

struct Dataset {
  std::string name;
  unsigned char split;
  std::string (*make)(size_t size, int which);
};

std::string TextOf(size_t size, int which) { return GeneratedText(size, 100 + which); }
std::string BinaryOf(size_t size, int which) {
  return GeneratedBinary(size, 200 + which);
}
std::string RealTextOf(size_t size, int which) {
  return which == 1 ? RealWorld({"/usr/include"}, {".h"}, size, 0)
                    : RealWorld({"/usr/share/perl", "/usr/share/perl5", "/usr/share/doc"},
                                {".pm", ".txt", "README", ".pl"}, size, 0);
}
std::string RealBinaryOf(size_t size, int which) {
  return RealWorld({"/usr/lib/x86_64-linux-gnu"}, {".so"}, size, which == 1 ? 0 : size);
}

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
    return run;
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  waitpid(pid, &status, 0);
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

double EngineSeconds(kav::Env& env, const std::string& f1, const std::string& f2,
                     const std::string& dest, unsigned char split,
                     kav::engine::CrossMode mode) {
  struct Quiet : kav::engine::JobObserver {
    int64_t ReportEvery() const override { return int64_t{1} << 40; }
  } quiet;
  kav::engine::EnvJobIo io(env);
  const auto start = Clock::now();
  kav::engine::CrossoverJob job(
      kav::engine::JobInputs{f1, f2, dest, static_cast<double>(split), mode});
  const auto outcome = job.Run(io, quiet);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!outcome.ok()) std::fprintf(stderr, "engine run failed\n");
  return seconds;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<size_t> sizes_mb = {1, 4, 16};
  std::string data_dir;
  std::string mode_name = "everything";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--sizes") {
      sizes_mb.clear();
      std::stringstream list(argv[i + 1]);
      for (std::string item; std::getline(list, item, ',');)
        sizes_mb.push_back(std::stoul(item));
    } else if (arg == "--data") {
      data_dir = argv[i + 1];
    } else if (arg == "--mode") {
      mode_name = argv[i + 1];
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

  const std::vector<Dataset> datasets = {
      {"generated text", '\n', TextOf},
      {"generated binary", 255, BinaryOf},
      {"real-world text", '\n', RealTextOf},
      {"real-world binary", 255, RealBinaryOf},
  };
  std::printf("%-18s %5s %9s %9s %9s %7s %9s %8s\n", "input", "MB", "engine s", "tool s",
              "sort s", "tool/sort", "peak MB", "peak/in");
  std::map<std::string, std::map<size_t, double>> tool_times;
  for (const Dataset& dataset : datasets) {
    for (size_t mb : sizes_mb) {
      const size_t size = mb << 20;
      const std::string f1 = data_dir + "/in1", f2 = data_dir + "/in2",
                        dest = data_dir + "/out";
      WriteFile(f1, dataset.make(size, 1));
      WriteFile(f2, dataset.make(size, 2));
      const int repeats = mb >= 16 ? 1 : 3;
      double engine = 1e9, tool = 1e9, sort = 1e9;
      long peak = 0;
      for (int r = 0; r < repeats; ++r) {
        fs::remove(dest);
        engine = std::min(engine, EngineSeconds(*env, f1, f2, dest, dataset.split, mode));
        fs::remove(dest);
        // GNU time reports the tool's own peak; a child's rusage would count
        // the pages it shared with this process before it ran the tool.
        const std::string peak_file = data_dir + "/peak";
        const ProcessRun run =
            RunProcess({"/usr/bin/time", "-f", "%M", "-o", peak_file, VETRIX_CROSS, f1,
                        f2, dest, "--split", std::to_string(dataset.split), "--mode",
                        mode_name, "--seed", "1"},
                       "/dev/null");
        tool = std::min(tool, run.seconds);
        long peak_kb = 0;
        std::ifstream(peak_file) >> peak_kb;
        peak = std::max(peak, peak_kb);
        sort = std::min(sort, RunProcess({"sort", "-f", f1}, "/dev/null").seconds);
      }
      tool_times[dataset.name][mb] = tool;
      std::printf("%-18s %5zu %9.3f %9.3f %9.3f %9.2f %9.1f %8.2f\n",
                  dataset.name.c_str(), mb, engine, tool, sort, tool / sort,
                  static_cast<double>(peak) / 1024.0,
                  static_cast<double>(peak) * 1024.0 / static_cast<double>(2 * size));
      std::fflush(stdout);
    }
  }
  if (std::find(sizes_mb.begin(), sizes_mb.end(), 1) != sizes_mb.end() &&
      std::find(sizes_mb.begin(), sizes_mb.end(), 16) != sizes_mb.end()) {
    std::printf("\nscaling, tool time 16 MB / 1 MB (target at most 24):\n");
    for (const auto& [name, times] : tool_times) {
      std::printf("  %-18s %6.1f\n", name.c_str(), times.at(16) / times.at(1));
    }
  }
  if (own_dir) fs::remove_all(data_dir);
  return 0;
}
