// What both window benches (the Qt window's and the Win32 window's) feed
// their jobs, and how they run a job through the tool and the window side by
// side, so that their figures compare.
#ifndef BENCH_SUPPORT_WINDOW_RUNS_H_
#define BENCH_SUPPORT_WINDOW_RUNS_H_

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace kav::bench {

// Lines of words from a small vocabulary, so that many lines share a length
// and pair up.
inline std::string WordLines(size_t size, uint64_t seed) {
  std::mt19937_64 random(seed);
  std::vector<std::string> words;
  for (int i = 0; i < 5000; ++i) {
    std::string word(2 + random() % 9, ' ');
    for (char& c : word) c = static_cast<char>('a' + random() % 26);
    words.push_back(word);
  }
  std::string text;
  text.reserve(size + 128);
  while (text.size() < size) {
    const int count = 1 + static_cast<int>(random() % 10);
    for (int i = 0; i < count; ++i) {
      if (i > 0) text += ' ';
      text += words[random() % words.size()];
    }
    text += "\r\n";
  }
  text.resize(size);
  return text;
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// "4,16,64": sizes in MB.
inline std::vector<size_t> ParseSizes(const char* text) {
  std::vector<size_t> sizes;
  for (const char* p = text; *p != '\0';) {
    char* end = nullptr;
    sizes.push_back(std::strtoul(p, &end, 10));
    p = *end == ',' ? end + 1 : end;
  }
  return sizes;
}

// One job through the window.
struct WindowRun {
  double job_ms;
  double longest_gap_ms;
  std::optional<double> held_mb;  // resident after the job, over before it
};

// The runs of one size.
struct SizeResult {
  std::vector<double> tool_ms, window_ms, ratio;
  double longest_gap_ms = 0;  // the worst run's
  double held_mb = 0;         // the worst run's
  bool same = true;           // the window wrote what the tool wrote, every time
};

// Runs the job `warmups + runs` times in `dir`, each time through the tool
// (run_tool() -> ms, writing tool.out) and then the window (run_window() ->
// WindowRun, writing window.out), and counts the last `runs`. The first runs
// touch memory that a virtual machine backs only then, in stalls the tool
// shows as much as the window.
template <typename RunTool, typename RunWindow>
SizeResult RunSideBySide(const std::filesystem::path& dir, int warmups, int runs,
                         RunTool run_tool, RunWindow run_window) {
  SizeResult result;
  for (int run = -warmups; run < runs; ++run) {
    std::filesystem::remove(dir / "tool.out");
    std::filesystem::remove(dir / "window.out");
    const double tool = run_tool();
    const WindowRun w = run_window();
    if (run < 0) {
      std::fprintf(stderr, "  warm-up: tool %.0f ms, window %.0f ms, gap %.1f ms\n", tool,
                   w.job_ms, w.longest_gap_ms);
      continue;
    }
    result.tool_ms.push_back(tool);
    result.window_ms.push_back(w.job_ms);
    result.ratio.push_back(w.job_ms / tool);
    result.longest_gap_ms = std::max(result.longest_gap_ms, w.longest_gap_ms);
    result.held_mb = std::max(result.held_mb, w.held_mb.value_or(0));
    result.same =
        result.same && ReadBytes(dir / "tool.out") == ReadBytes(dir / "window.out");
    std::fprintf(stderr, "  run %d: tool %.0f ms, window %.0f ms, gap %.1f ms", run + 1,
                 tool, w.job_ms, w.longest_gap_ms);
    if (w.held_mb) std::fprintf(stderr, ", held %.0f MB", *w.held_mb);
    std::fprintf(stderr, "\n");
  }
  return result;
}

}  // namespace kav::bench

#endif  // BENCH_SUPPORT_WINDOW_RUNS_H_
