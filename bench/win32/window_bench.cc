// The Win32 window's speed, as window/window_bench measures the Qt window's:
// a crossover job of two generated text files through the window (shown, so
// its lists, result box and bar are painted) and the same job through
// vetrix-cross.exe, for each size, both on this system (Wine here), and the
// medians of several runs:
//   - the tool's time and the window's (in this process, from the press of
//     Go to the end of its handler), and the window's over the tool's
//     (target: at most 1.2);
//   - the longest time the message loop went without running during the
//     window's job, as seen by a timer that fires every 10 ms (target: at
//     most 50 ms; the worst run);
// and the machine it ran on.
//
//   win32_window_bench [--sizes MB,MB,...] [--runs N] [--warmups N]
//
// The first run of each size (--warmups) is not counted, as in the Qt bench.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/machine.h"
#include "bench/support/window_runs.h"
#include "platform/host_env.h"
#include "workbench/core/settings_store.h"
#include "workbench/form/form.h"
#include "workbench/win32/form_window.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using kav::form::InputField;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// The tool as this system names it: a path of the building host ("/...") is
// on Wine's drive Z:.
std::wstring ToolPath() {
  std::string path = VETRIX_CROSS;
  if (!path.empty() && path[0] == '/') {
    std::replace(path.begin(), path.end(), '/', '\\');
    path = "Z:" + path;
  }
  return std::wstring(path.begin(), path.end());
}

// The tool inherits this process's drive C: (KAV_DRIVE_C), the bench's folder.
double RunTool() {
  std::wstring command =
      L"\"" + ToolPath() +
      L"\" --split 10 --mode everything --seed 1 C:\\one.txt C:\\two.txt "
      L"C:\\tool.out";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const auto start = Clock::now();
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    std::fprintf(stderr, "cannot start vetrix-cross.exe (error %lu)\n", GetLastError());
    std::exit(1);
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  const double ms = Ms(Clock::now() - start);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (code != 0) {
    std::fprintf(stderr, "vetrix-cross.exe failed\n");
    std::exit(1);
  }
  return ms;
}

int64_t SteadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             Clock::now().time_since_epoch())
      .count();
}

// The timer's view of the message loop: when it last ran, and its longest
// absence.
Clock::time_point last_run;
double longest_gap_ms = 0;

void CALLBACK TimerTick(HWND, UINT, UINT_PTR, DWORD) {
  const auto now = Clock::now();
  longest_gap_ms = std::max(longest_gap_ms, Ms(now - last_run));
  last_run = now;
}

kav::bench::WindowRun RunWindow(kav::Env& env) {
  kav::workbench::MemorySettingsStore store;
  kav::win32::FormWindow window;
  kav::form::Form form(env, store, window, SteadyNanoseconds);
  window.Attach(&form);
  env.SetYieldHandler([&window] { window.PumpMessages(); });
  window.ShowWindow();
  window.PutFieldText(InputField::kFile1, "C:\\one.txt");
  window.PutFieldText(InputField::kFile2, "C:\\two.txt");
  window.PutFieldText(InputField::kDestination, "C:\\window.out");
  window.PutFieldText(InputField::kSplitCode, "10");
  window.SelectOption(/*everything=*/true);
  window.PumpMessages();

  longest_gap_ms = 0;
  const UINT_PTR timer = SetTimer(nullptr, 0, 10, TimerTick);
  const auto start = Clock::now();
  last_run = start;
  form.GoClicked();
  const auto end = Clock::now();
  longest_gap_ms = std::max(longest_gap_ms, Ms(end - last_run));
  KillTimer(nullptr, timer);
  window.PumpMessages();
  env.SetYieldHandler({});
  return {Ms(end - start), longest_gap_ms, std::nullopt};  // memory is not measured here
}

kav::bench::SizeResult RunSize(kav::Env& env, const fs::path& dir, size_t megabytes,
                               int warmups, int runs) {
  const size_t size = megabytes << 20;
  kav::bench::WriteBytes(dir / "one.txt", kav::bench::WordLines(size, 1));
  kav::bench::WriteBytes(dir / "two.txt", kav::bench::WordLines(size, 2));
  // One after the other, the tool first, as the Qt bench runs them.
  return kav::bench::RunSideBySide(dir, warmups, runs, RunTool,
                                   [&] { return RunWindow(env); });
}

}  // namespace

int wmain(int argc, wchar_t** wargv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) {
    args.emplace_back(wargv[i], wargv[i] + std::wcslen(wargv[i]));  // ASCII options
  }
  std::vector<size_t> sizes = {4, 16};
  int runs = 3;
  int warmups = 1;
  for (size_t i = 1; i + 1 < args.size(); i += 2) {
    if (args[i] == "--sizes" || args[i] == "--size")
      sizes = kav::bench::ParseSizes(args[i + 1].c_str());
    if (args[i] == "--runs") runs = std::max(1, std::atoi(args[i + 1].c_str()));
    if (args[i] == "--warmups") warmups = std::max(0, std::atoi(args[i + 1].c_str()));
  }

  const fs::path dir = fs::temp_directory_path() /
                       ("win32_window_bench_" + std::to_string(GetCurrentProcessId()));
  fs::create_directories(dir / "prog");
  SetEnvironmentVariableW(L"KAV_DRIVE_C", dir.wstring().c_str());
  SetEnvironmentVariableW(L"KAV_PROGRAM_DIR", (dir / "prog").wstring().c_str());
  auto env = kav::HostEnvForThisProgram();

  std::printf("%s\n", kav::bench::MachineLine().c_str());
  std::printf("medians of %d runs after %d not counted; the gap: the worst run\n\n", runs,
              warmups);
  std::printf("%-16s %9s %11s %13s %8s %12s %5s\n", "inputs", "tool ms", "window ms",
              "window/tool", "target", "longest gap", "same");
  bool all_same = true;
  for (size_t megabytes : sizes) {
    const kav::bench::SizeResult r = RunSize(*env, dir, megabytes, warmups, runs);
    const std::string name = "2 x " + std::to_string(megabytes) + " MB";
    std::printf("%-16s %9.0f %11.0f %13.2f %8s %9.1f ms %5s\n", name.c_str(),
                kav::bench::Median(r.tool_ms), kav::bench::Median(r.window_ms),
                kav::bench::Median(r.ratio), "<= 1.2", r.longest_gap_ms,
                r.same ? "yes" : "NO");
    std::fflush(stdout);
    all_same = all_same && r.same;
  }
  env.reset();
  std::error_code ec;
  fs::remove_all(dir, ec);
  std::printf("\ntargets: window/tool <= 1.2, longest gap <= 50 ms\n");
  return all_same ? 0 : 1;
}
