// Times the recombination alone: building its index and the replacements of
// mode "everything", for the pairs the job links, on one core and on two.
// Every number is the least of the rounds: on a shared machine the least is
// steady within a few per cent where a whole job's median moves by fifteen,
// so a change to the index shows here first.
//
//   recombiner_bench [--sizes 16] [--inputs NAME,...] [--rounds 5]
//
// --inputs keeps the inputs whose name contains one of the words given.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/engine/bench_inputs.h"
#include "workbench/engine/crossover.h"
#include "workbench/engine/length_queues.h"
#include "workbench/engine/recombiner.h"
#include "workbench/engine/segment_list.h"
#include "workbench/engine/span_table.h"

namespace {

using Clock = std::chrono::steady_clock;
using kav::engine::ByteString;

double Milliseconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// The pairs as the job links them: each file-1 segment in sorted order with
// the first file-2 segment of its length not yet taken, unless the two are
// equal.
struct Pairs {
  kav::engine::SpanTable segments, partners;
};
Pairs Link(const ByteString& file1, const ByteString& file2, unsigned char split) {
  using kav::engine::SegmentList;
  SegmentList list1(kav::engine::Segments(file1, split));
  SegmentList list2(kav::engine::Segments(file2, split));
  kav::engine::LengthQueues by_length(
      list2.entry_count(), [&](size_t rank) { return list2.AtRank(rank).size(); });
  Pairs pairs{kav::engine::SpanTable(file1.data()), kav::engine::SpanTable(file2.data())};
  for (size_t rank = 0; rank < list1.entry_count(); ++rank) {
    const std::string_view segment = list1.AtRank(rank);
    if (const auto taken = by_length.Take(segment.size())) {
      const std::string_view partner = list2.AtRank(*taken);
      if (partner != segment) {
        pairs.segments.push_back(segment);
        pairs.partners.push_back(partner);
      }
    }
  }
  return pairs;
}

struct Times {
  double index_ms = 1e300;
  double replace_ms = 1e300;
  size_t replacements = 0;
};

Times Recombine(const ByteString& file1, unsigned char split, const Pairs& pairs,
                size_t two_core_from, int rounds) {
  Times best;
  for (int round = 0; round < rounds; ++round) {
    ByteString text = file1;
    const auto start = Clock::now();
    kav::engine::Recombiner recombiner(text, split, pairs.segments, pairs.partners, {}, 0,
                                       two_core_from);
    const auto indexed = Clock::now();
    size_t replacements = 0;
    for (size_t k = 0; k < pairs.segments.size(); ++k) {
      for (int64_t at; (at = recombiner.FindFirst(k)) >= 0; ++replacements) {
        recombiner.Replace(k, at);
      }
    }
    const auto done = Clock::now();
    best.index_ms = std::min(best.index_ms, Milliseconds(start, indexed));
    best.replace_ms = std::min(best.replace_ms, Milliseconds(indexed, done));
    best.replacements = replacements;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  kav::bench::RunOptions options{{16}, {}, 5};
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!kav::bench::TakeRunOption(argv[i], argv[i + 1], options)) {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }
  std::printf("%-18s %4s %5s %9s %12s %9s %9s %8s\n", "input", "MB", "cores", "pairs",
              "replacements", "index ms", "repl. ms", "ns/repl.");
  for (const kav::bench::Dataset& dataset : kav::bench::Datasets(options.wanted)) {
    for (const size_t mb : options.sizes_mb) {
      const size_t size = mb << 20;
      const std::string bytes1 = dataset.make(size, 1), bytes2 = dataset.make(size, 2);
      const ByteString file1(bytes1.data(), bytes1.size());
      const ByteString file2(bytes2.data(), bytes2.size());
      const Pairs pairs = Link(file1, file2, dataset.split);
      for (const int cores : {1, 2}) {
        const size_t two_core_from =
            cores == 1 ? SIZE_MAX : kav::engine::JobTuning{}.two_core_from;
        const Times t =
            Recombine(file1, dataset.split, pairs, two_core_from, options.rounds);
        std::printf("%-18s %4zu %5d %9zu %12zu %9.1f %9.1f %8.0f\n", dataset.name.c_str(),
                    mb, cores, pairs.segments.size(), t.replacements, t.index_ms,
                    t.replace_ms,
                    t.replace_ms * 1e6 /
                        static_cast<double>(std::max<size_t>(1, t.replacements)));
        std::fflush(stdout);
      }
    }
  }
  return 0;
}
