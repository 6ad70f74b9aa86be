// What the databank's operations cost on this host's file system: a Query
// answered from a cache beside the stat calls it needs, a Query that reads a
// file, one that misses (and looks for a swap file), and Set by append, by
// inscribing and by the standard method. The
// second argument of each benchmark is the log switch (0 off, 1 on).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/support/temp_drive.h"
#include "databank/databank.h"

namespace kav {
namespace {

constexpr const char* kName = "C:\\Data\\bench.db";

// Drive C: on a fresh temporary folder, a databank of `lines` entries and a
// Databank set up on it.
class Bench {
 public:
  Bench(int lines, bool logging) : lines_(lines) {
    db_ = std::make_unique<Databank>(drive_.env());
    Reset();
    if (logging) db_->StartDatabankLog(true);
    db_->InitDatabank();
  }

  // Writes the databank afresh: Key0=... to Key<lines-1>=..., with "Middle=x"
  // in the middle.
  void Reset() {
    std::ofstream out(HostFile(), std::ios::binary | std::ios::trunc);
    for (int i = 0; i < lines_; ++i) {
      if (i == lines_ / 2) out << "Middle=x\r\n";
      out << "Key" << i << "=Value number " << i << "\r\n";
    }
  }

  std::string HostFile() const { return drive_.HostPath("Data/bench.db"); }
  Databank& db() { return *db_; }
  Env& env() { return drive_.env(); }

 private:
  int lines_;
  TempDrive drive_{"Temporary path=C:\\Tmp\r\n"};
  std::unique_ptr<Databank> db_;
};

void BM_QueryFromReadCache(benchmark::State& state) {
  Bench bench(1000, state.range(0) != 0);
  bench.db().Query(kName, "Key500");
  for (auto _ : state) benchmark::DoNotOptimize(bench.db().Query(kName, "Key500"));
}
BENCHMARK(BM_QueryFromReadCache)->Arg(0)->Arg(1);

// The two stat calls a cached Query needs: is the file there, and its stamp.
void BM_StatCallsOfACachedQuery(benchmark::State& state) {
  Bench bench(1000, false);
  const std::string host = bench.HostFile();
  struct stat st;
  for (auto _ : state) {
    benchmark::DoNotOptimize(::stat(host.c_str(), &st));
    benchmark::DoNotOptimize(::stat(host.c_str(), &st));
  }
}
BENCHMARK(BM_StatCallsOfACachedQuery);

// The same two looks through the Env: existence and the stamp text.
void BM_EnvLooksOfACachedQuery(benchmark::State& state) {
  Bench bench(1000, false);
  for (auto _ : state) {
    benchmark::DoNotOptimize(bench.env().FileExists(kName));
    benchmark::DoNotOptimize(bench.env().FileStamp(kName));
  }
}
BENCHMARK(BM_EnvLooksOfACachedQuery);

void BM_QueryReadingTheFile(benchmark::State& state) {
  Bench bench(1000, state.range(0) != 0);
  for (auto _ : state) {
    bench.db().ClearCaches();
    benchmark::DoNotOptimize(bench.db().Query(kName, "Key999"));  // the last line
  }
}
BENCHMARK(BM_QueryReadingTheFile)->Arg(0)->Arg(1);

// A key the databank lacks: the whole file read, then one look for a swap
// file that would hold the databank.
void BM_QueryOfAMissingKey(benchmark::State& state) {
  Bench bench(1000, state.range(0) != 0);
  for (auto _ : state) {
    bench.db().ClearCaches();
    benchmark::DoNotOptimize(bench.db().Query(kName, "Absent"));
  }
}
BENCHMARK(BM_QueryOfAMissingKey)->Arg(0)->Arg(1);

// A databank that is not there: one look for it, one for its swap file.
void BM_QueryOfAMissingDatabank(benchmark::State& state) {
  Bench bench(10, false);
  for (auto _ : state) {
    benchmark::DoNotOptimize(bench.db().Query("C:\\Data\\none.db", "Key1"));
  }
}
BENCHMARK(BM_QueryOfAMissingDatabank);

void BM_SetByAppending(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  Bench bench(lines, state.range(1) != 0);
  int64_t n = 0;
  for (auto _ : state) {
    bench.db().Set(kName, "New" + std::to_string(n), "appended");
    if (++n % 100 == 0) {  // keep the file near its size
      state.PauseTiming();
      bench.Reset();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_SetByAppending)->ArgsProduct({{1000, 10000}, {0, 1}});

void BM_SetByInscribing(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  Bench bench(lines, state.range(1) != 0);
  int64_t n = 0;
  for (auto _ : state) {
    bench.db().Set(kName, "Key" + std::to_string(lines / 2),
                   ++n % 2 ? "Value NUMBER xx" : "Value number yy");
  }
}
BENCHMARK(BM_SetByInscribing)->ArgsProduct({{1000, 10000}, {0, 1}});

void BM_SetByTheStandardMethod(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  Bench bench(lines, state.range(1) != 0);
  for (auto _ : state) {
    // "Middle=x" has a one-byte value area: a longer value rewrites the file.
    bench.db().Set(kName, "Middle", "a value longer than one byte");
    state.PauseTiming();
    bench.Reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SetByTheStandardMethod)->ArgsProduct({{1000, 10000}, {0, 1}});

// The entry of the middle line: answered from the line cache (hit) or read
// from the file (miss: the cache is cleared first).
void BM_QueryByLineNumber(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const bool hit = state.range(1) != 0;
  Bench bench(lines, false);
  for (auto _ : state) {
    if (!hit) bench.db().ClearCaches();
    benchmark::DoNotOptimize(bench.db().QueryByLineNumber(kName, lines / 2));
  }
}
BENCHMARK(BM_QueryByLineNumber)->ArgsProduct({{1000, 100000}, {1, 0}});

// Appending to a list of 1,000 serials: after the first, the serial cache
// knows the next number, so an append costs about one Set by append.
void BM_AppendSerial(benchmark::State& state) {
  Bench bench(0, false);
  for (int i = 1; i <= 1000; ++i) bench.db().Set(kName, "Item" + std::to_string(i), "v");
  bench.db().AppendSerial(kName, "Item", "first");
  for (auto _ : state) bench.db().AppendSerial(kName, "Item", "appended value");
}
BENCHMARK(BM_AppendSerial)->Iterations(200);

// The Set by append that an append to a list of 1,000 would cost at least.
void BM_SetByAppendingToAList(benchmark::State& state) {
  Bench bench(0, false);
  for (int i = 1; i <= 1000; ++i) bench.db().Set(kName, "Item" + std::to_string(i), "v");
  int n = 2000;
  for (auto _ : state)
    bench.db().Set(kName, "Item" + std::to_string(n++), "appended value");
}
BENCHMARK(BM_SetByAppendingToAList)->Iterations(200);

}  // namespace
}  // namespace kav

BENCHMARK_MAIN();
