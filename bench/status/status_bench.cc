// What STATUS costs on this host's file system: IsRunning answered from the
// databank's caches beside the stat calls it needs, and RegisterApplication
// into a STATUS databank of 1,000 applications.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/support/temp_drive.h"
#include "databank/databank.h"
#include "interface_files/interface_files.h"
#include "status/status.h"

namespace kav {
namespace {

// Drive C: on a fresh temporary folder and a STATUS databank of `apps`
// registered applications.
class Bench {
 public:
  explicit Bench(int apps) : apps_(apps) {
    Reset();
    status_.LocateStatusDatabank();
  }

  void Reset() {
    std::ofstream out(HostStatus(), std::ios::binary | std::ios::trunc);
    for (int i = 0; i < apps_; ++i) {
      const std::string app = "Application " + std::to_string(i);
      out << app << " running=Yes\r\n"
          << app << " last login date=12-13-2026\r\n"
          << app << " last login time=10:00:00\r\n"
          << app << " path=C:\\Programs\\" << i << ".EXE\r\n";
    }
  }
  std::string HostStatus() const { return drive_.HostPath("Tmp/STATUS"); }
  Status& status() { return status_; }

 private:
  int apps_;
  TempDrive drive_{"Temporary path=C:\\Tmp\r\nSTATUS=C:\\Tmp\\STATUS\r\n"};
  Databank db_{drive_.env()};
  InterfaceFiles files_{drive_.env(), db_};
  Status status_{drive_.env(), db_, files_};
};

void BM_IsRunningFromTheCache(benchmark::State& state) {
  Bench bench(1000);
  bench.status().IsRunning("Application 500");  // fills the read cache
  for (auto _ : state)
    benchmark::DoNotOptimize(bench.status().IsRunning("Application 500"));
}
BENCHMARK(BM_IsRunningFromTheCache);

// The two stat calls a cached answer needs: is the file there, and its stamp.
void BM_StatCallsOfACachedAnswer(benchmark::State& state) {
  Bench bench(1000);
  const std::string host = bench.HostStatus();
  struct stat st;
  for (auto _ : state) {
    benchmark::DoNotOptimize(::stat(host.c_str(), &st));
    benchmark::DoNotOptimize(::stat(host.c_str(), &st));
  }
}
BENCHMARK(BM_StatCallsOfACachedAnswer);

void BM_RegisterApplication(benchmark::State& state) {
  Bench bench(1000);
  int64_t n = 0;
  for (auto _ : state) {
    // A new application each time: four appended keys and the read-back.
    bench.status().RegisterApplication("New " + std::to_string(n));
    if (++n % 100 == 0) {  // keep the databank near 1,000 applications
      state.PauseTiming();
      bench.Reset();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_RegisterApplication);

}  // namespace
}  // namespace kav

BENCHMARK_MAIN();
