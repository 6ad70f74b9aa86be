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

#include "databank/databank.h"
#include "interface_files/interface_files.h"
#include "platform/host_env.h"
#include "status/status.h"

namespace kav {
namespace {

// Drive C: on a fresh temporary folder and a STATUS databank of `apps`
// registered applications.
class Bench {
 public:
  explicit Bench(int apps) : apps_(apps) {
    std::string base =
        (std::filesystem::temp_directory_path() / "kav-bench-XXXXXX").string();
    if (::mkdtemp(base.data()) == nullptr) throw std::runtime_error("mkdtemp");
    base_ = base;
    for (const char* dir : {"Prog", "Tmp"})
      std::filesystem::create_directories(base_ + "/" + dir);
    std::ofstream(base_ + "/FileLoc", std::ios::binary)
        << "Temporary path=C:\\Tmp\r\nSTATUS=C:\\Tmp\\STATUS\r\n";
    Reset();
    DriveMap drives;
    drives.SetRoot('C', base_);
    env_ = NewHostEnv(drives, base_ + "/Prog", "bench");
    db_ = std::make_unique<Databank>(*env_);
    files_ = std::make_unique<InterfaceFiles>(*env_, *db_);
    status_ = std::make_unique<Status>(*env_, *db_, *files_);
    status_->LocateStatusDatabank();
  }
  ~Bench() {
    status_.reset();
    files_.reset();
    db_.reset();
    env_.reset();
    std::filesystem::remove_all(base_);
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
  std::string HostStatus() const { return base_ + "/Tmp/STATUS"; }
  Status& status() { return *status_; }

 private:
  int apps_;
  std::string base_;
  std::unique_ptr<Env> env_;
  std::unique_ptr<Databank> db_;
  std::unique_ptr<InterfaceFiles> files_;
  std::unique_ptr<Status> status_;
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
