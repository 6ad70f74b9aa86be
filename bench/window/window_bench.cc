// Runs a crossover job of two generated text files through the window
// (offscreen, shown, so its lists, result box and bar are painted) and the
// same job through the command-line tool, for each size, and prints the
// medians of several runs:
//   - the tool's time and the window's (in this process, from the press of
//     Go to the end of its handler), and the window's over the tool's
//     (target: at most 1.1);
//   - the longest time the event loop went without running during the
//     window's job, as seen by a timer that fires every 10 ms (target: at
//     most 50 ms; the worst run);
//   - the memory the window holds after the job (resident, over what it held
//     before it), against the two inputs (target: at most 3 times);
// and the machine it ran on.
//
//   window_bench [--sizes MB,MB,...] [--runs N] [--warmups N] [--entries N]
//
// The first run of each size (--warmups) is not counted: it is the first to
// touch much of the memory since the machine started, which a virtual
// machine backs only then, in stalls of up to 100 ms that the tool's run
// shows as much as the window's.
//
// With --entries, each file is N short lines instead (a list entry each), to
// watch the lists with a million entries.
#include <spawn.h>
#include <sys/wait.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/support/machine.h"
#include "bench/support/window_runs.h"
#include "platform/host_env.h"
#include "workbench/core/settings_store.h"
#include "workbench/window/window.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// `count` lines of three random letters: as many list entries.
std::string ShortLines(size_t count, uint64_t seed) {
  std::mt19937_64 random(seed);
  std::string text;
  text.reserve(count * 4);
  for (size_t i = 0; i < count; ++i) {
    for (int j = 0; j < 3; ++j) text += static_cast<char>('a' + random() % 26);
    text += '\n';
  }
  return text;
}

double RunTool(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    std::perror("posix_spawn");
    std::exit(1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double ms = Ms(Clock::now() - start);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "vetrix-cross failed\n");
    std::exit(1);
  }
  return ms;
}

// This process's resident memory in MB.
double ResidentMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0)
      return std::strtod(line.c_str() + 6, nullptr) / 1024;
  }
  return 0;
}

kav::bench::WindowRun RunWindow(kav::Env& env) {
  kav::workbench::MemorySettingsStore store;
  kav::window::Window window(env, store);
  window.show();
  QCoreApplication::processEvents();
  window.findChild<QLineEdit*>("File1")->setText("C:\\one.txt");
  window.findChild<QLineEdit*>("File2")->setText("C:\\two.txt");
  window.findChild<QLineEdit*>("Destination")->setText("C:\\window.out");
  window.findChild<QLineEdit*>("SplitCode")->setText("10");
  window.findChild<QRadioButton*>("xEverything")->setChecked(true);
  QCoreApplication::processEvents();

  Clock::time_point last;
  double longest = 0;
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    const auto now = Clock::now();
    longest = std::max(longest, Ms(now - last));
    last = now;
  });
  const double before_mb = ResidentMb();
  timer.start(10);
  const auto start = Clock::now();
  last = start;
  window.findChild<QPushButton*>("xGo")->click();
  const auto end = Clock::now();
  longest = std::max(longest, Ms(end - last));
  timer.stop();
  QCoreApplication::processEvents();
  return {Ms(end - start), longest, ResidentMb() - before_mb};
}

kav::bench::SizeResult RunSize(kav::Env& env, const fs::path& dir, size_t megabytes,
                               size_t entries, int warmups, int runs) {
  const size_t size = megabytes << 20;
  for (const int file : {1, 2}) {
    kav::bench::WriteBytes(
        dir / (file == 1 ? "one.txt" : "two.txt"),
        entries > 0 ? ShortLines(entries, file) : kav::bench::WordLines(size, file));
  }
  return kav::bench::RunSideBySide(
      dir, warmups, runs,
      [&] {
        return RunTool({VETRIX_CROSS, (dir / "one.txt").string(),
                        (dir / "two.txt").string(), (dir / "tool.out").string(),
                        "--split", "10", "--mode", "everything", "--seed", "1"});
      },
      [&] { return RunWindow(env); });
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<size_t> sizes = {4, 16, 64};
  int runs = 3;
  int warmups = 1;
  size_t entries = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--sizes") == 0 || std::strcmp(argv[i], "--size") == 0) {
      sizes = kav::bench::ParseSizes(argv[i + 1]);
    }
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--warmups") == 0)
      warmups = std::max(0, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--entries") == 0) {
      entries = std::strtoul(argv[i + 1], nullptr, 10);
    }
  }
  if (entries > 0) sizes = {0};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");

  const fs::path dir = fs::temp_directory_path() /
                       ("window_bench_" + std::to_string(static_cast<long>(getpid())));
  fs::create_directories(dir / "prog");
  setenv("KAV_DRIVE_C", dir.c_str(), 1);
  setenv("KAV_PROGRAM_DIR", (dir / "prog").c_str(), 1);
  QApplication app(argc, argv);
  auto env = kav::HostEnvForThisProgram();

  std::printf("%s\n", kav::bench::MachineLine().c_str());
  std::printf(
      "medians of %d runs after %d not counted; the gap and the memory held: the "
      "worst run\n\n",
      runs, warmups);
  std::printf("%-16s %9s %11s %13s %8s %12s %14s %5s\n", "inputs", "tool ms", "window ms",
              "window/tool", "target", "longest gap", "held / inputs", "same");
  bool all_same = true;
  for (size_t megabytes : sizes) {
    const kav::bench::SizeResult r =
        RunSize(*env, dir, megabytes, entries, warmups, runs);
    const double inputs_mb = static_cast<double>(fs::file_size(dir / "one.txt") +
                                                 fs::file_size(dir / "two.txt")) /
                             (1 << 20);
    const std::string name = entries > 0 ? "2 x " + std::to_string(entries) + " lines"
                                         : "2 x " + std::to_string(megabytes) + " MB";
    std::printf("%-16s %9.0f %11.0f %13.2f %8s %9.1f ms %12.1f x %5s\n", name.c_str(),
                kav::bench::Median(r.tool_ms), kav::bench::Median(r.window_ms),
                kav::bench::Median(r.ratio), "<= 1.1", r.longest_gap_ms,
                r.held_mb / inputs_mb, r.same ? "yes" : "NO");
    std::fflush(stdout);
    all_same = all_same && r.same;
  }
  fs::remove_all(dir);
  std::printf(
      "\ntargets: window/tool <= 1.1, longest gap <= 50 ms, held <= 3 x the inputs\n");
  return all_same ? 0 : 1;
}
