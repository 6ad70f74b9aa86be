// What the queue operations cost on this host's file system: WriteEntry and
// ReadTopEntry beside a plain append and a plain read of the same bytes
// (open, one write or read, close), and DeleteTopEntry on queues of 10, 1,000
// and 100,000 entries (it copies the whole rest of the queue each time).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/support/temp_drive.h"
#include "databank/databank.h"
#include "interface_files/interface_files.h"

namespace kav {
namespace {

constexpr const char* kQueue = "C:\\Data\\queue.txt";
constexpr const char* kBanner = "--- Entry by ZOP Default on 12-13-2026 10:00:00.5\r\n";
constexpr const char* kText =
    "a message of some sixty bytes, as programs pass them around";

// Drive C: on a fresh temporary folder with the interface files set up.
class Bench {
 public:
  Bench() { files_.InitInterfaceFiles(); }

  // The queue afresh with `entries` entries.
  void Fill(int64_t entries) {
    std::ofstream out(HostQueue(), std::ios::binary | std::ios::trunc);
    for (int64_t i = 0; i < entries; ++i) out << kBanner << kText << "\r\n";
  }
  std::string HostQueue() const { return drive_.HostPath("Data/queue.txt"); }
  InterfaceFiles& files() { return files_; }

 private:
  TempDrive drive_{"Temporary path=C:\\Tmp\r\n"};
  Databank db_{drive_.env()};
  InterfaceFiles files_{drive_.env(), db_};
};

void BM_WriteEntry(benchmark::State& state) {
  Bench bench;
  int64_t n = 0;
  for (auto _ : state) {
    bench.files().WriteEntry(kQueue, kText);
    if (++n % 1000 == 0) {  // keep the file small
      state.PauseTiming();
      bench.Fill(0);
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_WriteEntry);

void BM_PlainAppendOfAnEntry(benchmark::State& state) {
  Bench bench;
  const std::string entry = std::string(kBanner) + kText + "\r\n";
  const std::string path = bench.HostQueue();
  int64_t n = 0;
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    benchmark::DoNotOptimize(::write(fd, entry.data(), entry.size()));
    ::close(fd);
    if (++n % 1000 == 0) {
      state.PauseTiming();
      bench.Fill(0);
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_PlainAppendOfAnEntry);

void BM_ReadTopEntry(benchmark::State& state) {
  Bench bench;
  bench.Fill(1000);
  for (auto _ : state) benchmark::DoNotOptimize(bench.files().ReadTopEntry(kQueue));
}
BENCHMARK(BM_ReadTopEntry);

// The bytes ReadTopEntry reads: the file's first block.
void BM_PlainReadOfTheTop(benchmark::State& state) {
  Bench bench;
  bench.Fill(1000);
  const std::string path = bench.HostQueue();
  char buffer[1 << 16];
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    benchmark::DoNotOptimize(::read(fd, buffer, sizeof buffer));
    ::close(fd);
  }
}
BENCHMARK(BM_PlainReadOfTheTop);

void BM_DeleteTopEntry(benchmark::State& state) {
  Bench bench;
  const int64_t entries = state.range(0);
  bench.Fill(entries);
  int64_t left = entries;
  for (auto _ : state) {
    bench.files().DeleteTopEntry(kQueue);
    if (--left == entries / 2) {  // keep the queue near its size
      state.PauseTiming();
      bench.Fill(entries);
      left = entries;
      state.ResumeTiming();
    }
  }
  state.SetComplexityN(entries);
}
BENCHMARK(BM_DeleteTopEntry)->Arg(10)->Arg(1000)->Arg(100000)->Complexity(benchmark::oN);

}  // namespace
}  // namespace kav

BENCHMARK_MAIN();
