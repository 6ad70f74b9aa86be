#include "workbench/engine/crossover.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstring>
#include <functional>
#include <future>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "workbench/engine/length_queues.h"
#include "workbench/engine/recombiner.h"
#include "workbench/engine/report_pacing.h"
#include "workbench/engine/two_cores.h"

namespace kav::engine {

namespace {

constexpr size_t kReadChunk = 1 << 20;
constexpr size_t kWriteChunk = 1 << 16;

// How many bytes of `bytes` equal `byte`. Sixteen at a time where the
// processor compares them so, each lane counting up to 255 matches before
// the lanes are summed: std::count widens every match to a 64-bit count,
// some fifty instructions per sixteen bytes.
size_t CountByte(std::string_view bytes, char byte) {
  size_t count = 0;
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(byte);
  const __m128i zero = _mm_setzero_si128();
  while (i + 16 <= bytes.size()) {
    const size_t stop = std::min(bytes.size() - 15, i + 255 * 16);
    __m128i lanes = zero;
    for (; i < stop; i += 16) {
      const __m128i chunk =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(chunk, wanted));  // a match is -1
    }
    const __m128i sums = _mm_sad_epu8(lanes, zero);
    count += static_cast<size_t>(_mm_cvtsi128_si64(sums)) +
             static_cast<size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
  }
#endif
  return count + static_cast<size_t>(std::count(
                     bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.end(), byte));
}

// Reserves room for `size` bytes in `buffer` and touches it on a second
// core: fresh memory costs about as much to touch as to fill. The future is
// waited for before the buffer is used, and before it goes.
std::future<void> ReserveTouched(ByteString& buffer, size_t size) {
  buffer.reserve(size);
  return std::async(std::launch::async,
                    [&buffer] { TouchPages(buffer.data(), buffer.capacity()); });
}

// Reads a whole source. Throws kav::Error. The buffer is reserved for the
// size hinted at, and the read that finds the end goes to a small buffer of
// its own: a source of that size neither grows the buffer nor touches a page
// beyond it. `bytes` may come empty with room already reserved.
ByteString ReadAll(ByteSource& source, int64_t size_hint, JobObserver& observer,
                   ByteString bytes = {}) {
  const size_t hint = static_cast<size_t>(std::max<int64_t>(size_hint, 0));
  bytes.reserve(hint);
  for (;;) {
    const size_t old_size = bytes.size();
    const size_t room = bytes.capacity() - old_size;
    size_t n = 0;
    if (room > 0) {
      // Pieces of a megabyte at most, for the breaths between them.
      const size_t chunk = std::min(room, kReadChunk);
      bytes.resize(old_size + chunk);
      n = source.Read(bytes.data() + old_size, chunk);
      bytes.resize(old_size + n);
    } else {
      // Full, or the source grew past its size: the buffer grows as it must.
      char probe[1 << 12];
      n = source.Read(probe, sizeof probe);
      bytes.append(probe, n);
    }
    if (n == 0) break;
    observer.Breathe();
  }
  return bytes;
}

}  // namespace

FilledSpanTable Segments(std::string_view bytes, std::optional<unsigned char> split,
                         const std::function<void()>& breathe) {
  FilledSpanTable segments(bytes.data());
  if (!split) return segments;
  // There are no more segments than split bytes: counting them first costs
  // less than growing the list and copying it.
  segments.reserve(CountByte(bytes, static_cast<char>(*split)));
  const char* data = bytes.data();
  const char* end = data + bytes.size();
  const char* start = data;
  for (const char* p = data; (p = static_cast<const char*>(std::memchr(
                                  p, *split, static_cast<size_t>(end - p)))) != nullptr;
       ++p) {
    if (p - start + 1 >= 2) {
      segments.push_back(std::string_view(start, static_cast<size_t>(p - start + 1)));
      start = p + 1;
      if (segments.size() % 65536 == 0 && breathe) breathe();
    }
  }
  return segments;
}

std::optional<unsigned char> SplitByte(double split_code) {
  if (!(split_code >= 0 && split_code <= 255) || std::floor(split_code) != split_code) {
    return std::nullopt;
  }
  return static_cast<unsigned char>(split_code);
}

struct CrossoverJob::State {
  ByteString file1;
  ByteString file2;
  SegmentList seg_list1;
  SegmentList seg_list2;
  AppendList linkage1;
  AppendList linkage2;
  std::unique_ptr<ByteSink> destination;
  std::string pending;  // written bytes not yet handed to the destination
  std::optional<Error> destination_error;
  int64_t destination_written = 0;

  void WriteOut() {
    if (pending.empty()) return;
    if (destination && !destination_error) {
      try {
        destination->Write(pending);
      } catch (const Error& e) {
        destination_error = e;
      }
      destination_written = destination->Written();
    }
    pending.clear();
  }
};

CrossoverJob::CrossoverJob(JobInputs inputs, JobTuning tuning)
    : inputs_(std::move(inputs)), tuning_(tuning), state_(std::make_unique<State>()) {}

CrossoverJob::~CrossoverJob() = default;

const ListView& CrossoverJob::list(ListId id) const {
  switch (id) {
    case ListId::kSegList1:
      return state_->seg_list1;
    case ListId::kSegList2:
      return state_->seg_list2;
    case ListId::kLinkage1:
      return state_->linkage1;
    case ListId::kLinkage2:
      return state_->linkage2;
  }
  return state_->seg_list1;
}

void CrossoverJob::FlushDestination() {
  State& s = *state_;
  s.WriteOut();
  if (s.destination && !s.destination_error) {
    try {
      s.destination->Close();
    } catch (const Error& e) {
      s.destination_error = e;
    }
  }
  s.destination.reset();
}

// One run of the job: its stages in the order they come, over what they hand
// on to each other. A stage that ends the job early says so by returning
// false; the outcome then holds why.
class CrossoverJob::Stages {
 public:
  Stages(CrossoverJob& job, JobIo& io, JobObserver& observer)
      : job_(job),
        s_(*job.state_),
        io_(io),
        observer_(observer),
        split_(SplitByte(job.inputs_.split_code)),
        reports_(observer.ReportEvery()),
        follows_lists_(observer.FollowsLists()),
        breathe_([&observer] { observer.Breathe(); }) {}

  JobOutcome Run() {
    if (OpenSources() && ReadSources()) {
      ListFile1();
      if (ListFile2()) {
        LinkPairs();
        CopyFile1();
        Recombine();
        WriteDestination();
      }
    }
    return outcome_;
  }

 private:
  bool OpenSources();
  bool ReadSources();
  void ListFile1();
  bool ListFile2();
  void LinkPairs();
  void CopyFile1();
  void Recombine();
  void WriteDestination();

  // A pass over `count` bytes, a reported step at a time: on_step(first,
  // last) takes bytes [first, last], then the bar fills to fill_base + last
  // + 1 and the job yields.
  template <typename OnStep>
  void ByteSteps(size_t count, int64_t fill_base, OnStep on_step);
  // Each segment of `bytes` enters `list` at its sorted place once its last
  // byte has been read.
  void ListPass(ListId id, const ByteString& bytes, SegmentList& list, int64_t fill_base);

  CrossoverJob& job_;
  State& s_;
  JobIo& io_;
  JobObserver& observer_;
  const std::optional<unsigned char> split_;
  const StepReports reports_;
  const bool follows_lists_;
  const std::function<void()> breathe_;
  JobOutcome outcome_;

  // Handed on from stage to stage.
  std::unique_ptr<ByteSource> source1_, source2_;
  int64_t size1_ = 0, size2_ = 0;
  std::optional<Error> file2_error_;    // shown only once file 1 is listed
  std::future<SegmentList> sorted2_;    // file 2's list, sorted on a second core
  ByteString result_buffer_;            // reserved for the result ...
  std::future<void> touched_result_;    // ... and touched while the pairs are linked
};

JobOutcome CrossoverJob::Run(JobIo& io, JobObserver& observer) {
  return Stages(*this, io, observer).Run();
}

template <typename OnStep>
void CrossoverJob::Stages::ByteSteps(size_t count, int64_t fill_base, OnStep on_step) {
  for (size_t i = 0; i < count;) {
    const size_t step = reports_.NextDue(i, count);
    on_step(i, step);
    observer_.BarFill(static_cast<double>(fill_base + static_cast<int64_t>(step) + 1));
    observer_.Yield();
    i = step + 1;
  }
}

void CrossoverJob::Stages::ListPass(ListId id, const ByteString& bytes, SegmentList& list,
                                    int64_t fill_base) {
  observer_.PhaseStarted(JobPhase::kListing);
  const size_t count = bytes.size();
  if (!follows_lists_) {
    // Every entry goes in at once; the bar still fills as the bytes pass.
    list.InsertAll();
    ByteSteps(count, fill_base, [](size_t, size_t) {});
    return;
  }
  const size_t segments = list.entry_count();
  size_t next = 0;
  for (size_t i = 0; i < count;) {
    if (next + 8 < segments) list.PrefetchEntry(next + 8);
    const std::string_view segment = next < segments ? list.Entry(next) : std::string_view();
    const size_t segment_end =
        next < segments
            ? static_cast<size_t>(segment.data() - bytes.data()) + segment.size() - 1
            : count;
    const size_t report = reports_.NextDue(i, count);
    const size_t step = std::min(segment_end, report);
    if (step == segment_end) {
      observer_.EntryInserted(id, list.Insert(next));
      ++next;
    }
    if (step == report) {
      observer_.BarFill(static_cast<double>(fill_base + static_cast<int64_t>(step) + 1));
      observer_.Yield();
    }
    i = step + 1;
  }
  // Every segment ends inside its file, so each has entered by its last byte.
  assert(next == segments);
}

// Steps 1-3: seed, open both sources, size the bar.
bool CrossoverJob::Stages::OpenSources() {
  try {
    io_.SeedFromClock();
    source1_ = io_.OpenSource(job_.inputs_.file1);
    source2_ = io_.OpenSource(job_.inputs_.file2);
    size1_ = source1_->Size();
    size2_ = source2_->Size();
  } catch (const Error& e) {
    outcome_.source_error = e;
    return false;
  }
  observer_.BarScale(static_cast<double>(size1_ + size2_));
  return true;
}

// Step 4, for both files at once: both are read first, and file 2's
// segments are sorted on a second core while file 1's are sorted and listed
// here. The observer sees the passes as before: file 2's list is cleared
// after file 1's is complete, and a failure to read file 2 shows only then.
bool CrossoverJob::Stages::ReadSources() {
  s_.seg_list1 = SegmentList();
  observer_.ListCleared(ListId::kSegList1);
  observer_.PhaseStarted(JobPhase::kReading);
  // File 2's buffer is touched while file 1 is read.
  ByteString buffer2;
  std::future<void> touched2;
  if (static_cast<size_t>(std::max<int64_t>(size2_, 0)) >= job_.tuning_.two_core_from) {
    touched2 = ReserveTouched(buffer2, static_cast<size_t>(size2_));
  }
  try {
    s_.file1 = ReadAll(*source1_, size1_, observer_);
    if (touched2.valid()) touched2.wait();
    try {
      s_.file2 = ReadAll(*source2_, size2_, observer_, std::move(buffer2));
    } catch (const Error& e) {
      file2_error_ = e;
    }
  } catch (const Error& e) {
    outcome_.source_error = e;
    return false;
  }
  source2_.reset();
  source1_.reset();
  if (!file2_error_ && s_.file2.size() >= job_.tuning_.two_core_from) {
    sorted2_ = StartOnSecondCore([this] {
      return SegmentList(Segments(s_.file2, split_, {}));
    });
  }
  return true;
}

// Steps 4-5 for file 1: its segments, sorted, enter SegList1.
void CrossoverJob::Stages::ListFile1() {
  FilledSpanTable segments1 = Segments(s_.file1, split_, breathe_);
  observer_.PhaseStarted(JobPhase::kSorting);
  s_.seg_list1 = SegmentList(segments1, breathe_);
  segments1 = FilledSpanTable();
  ListPass(ListId::kSegList1, s_.file1, s_.seg_list1, 0);
  s_.seg_list1.Complete();
}

// Steps 4-5 for file 2, or the failure to read it.
bool CrossoverJob::Stages::ListFile2() {
  s_.seg_list2 = SegmentList();
  observer_.ListCleared(ListId::kSegList2);
  if (file2_error_) {
    outcome_.source_error = file2_error_;
    return false;
  }
  observer_.PhaseStarted(JobPhase::kSorting);
  if (sorted2_.valid()) {
    s_.seg_list2 = AwaitBreathing(sorted2_, breathe_);
  } else {
    s_.seg_list2 = SegmentList(Segments(s_.file2, split_, breathe_), breathe_);
  }
  ListPass(ListId::kSegList2, s_.file2, s_.seg_list2, size1_);
  s_.seg_list2.Complete();
  return true;
}

// Steps 6-7: link each file-1 segment, in sorted order, with the first
// file-2 segment of its length still in SegList2.
void CrossoverJob::Stages::LinkPairs() {
  observer_.PhaseStarted(JobPhase::kLinking);
  // The result's buffer is touched while the pairs are linked.
  if (s_.file1.size() >= job_.tuning_.two_core_from) {
    touched_result_ = ReserveTouched(result_buffer_, s_.file1.size());
  }
  s_.linkage1.Clear(s_.file1);
  s_.linkage2.Clear(s_.file2);
  observer_.ListCleared(ListId::kLinkage1);
  observer_.ListCleared(ListId::kLinkage2);
  const int64_t count1 = s_.seg_list1.size();
  observer_.BarScale(static_cast<double>(count1 - 1));
  const size_t count2 = s_.seg_list2.entry_count();
  LengthQueues by_length(count2,
                         [&](size_t rank) { return s_.seg_list2.AtRank(rank).size(); });
  // Pair k is (linkage1[k], linkage2[k]). Room for the most pairs there can
  // be: what goes unused is never touched.
  s_.linkage1.Reserve(std::min(s_.seg_list1.entry_count(), count2));
  s_.linkage2.Reserve(std::min(s_.seg_list1.entry_count(), count2));
  // The segments lie all over their files, and comparing a segment with its
  // partner waits on both. Each segment's partner is taken kTakeAhead
  // segments early: the takes still come in list order, so each segment gets
  // the partner it would have got, and both segments' ends are fetched
  // kFetchAhead segments before they are compared.
  constexpr int64_t kTakeAhead = 16, kFetchAhead = 8;
  std::array<std::optional<uint32_t>, kTakeAhead> taken;  // by i % kTakeAhead
  auto take = [&](int64_t i) {
    const std::optional<uint32_t> rank = by_length.Take(s_.seg_list1.at(i).size());
    if (rank) s_.seg_list2.Prefetch(*rank);
    taken[static_cast<size_t>(i % kTakeAhead)] = rank;
  };
  for (int64_t i = 0; i < std::min(count1, kTakeAhead); ++i) take(i);
  for (int64_t i = 0; i < count1; ++i) {
    const std::optional<uint32_t> rank = taken[static_cast<size_t>(i % kTakeAhead)];
    if (i + kTakeAhead < count1) take(i + kTakeAhead);
    if (i + kFetchAhead < count1) {
      FetchEnds(s_.seg_list1.at(i + kFetchAhead));
      if (const auto ahead = taken[static_cast<size_t>((i + kFetchAhead) % kTakeAhead)]) {
        FetchEnds(s_.seg_list2.AtRank(*ahead));
      }
    }
    const std::string_view a = s_.seg_list1.at(i);
    if (rank) {
      const std::string_view partner = s_.seg_list2.AtRank(*rank);
      assert(partner.size() == a.size());
      if (partner != a) {
        const int64_t at1 = s_.linkage1.Append(a);
        const int64_t at2 = s_.linkage2.Append(partner);
        if (follows_lists_) {
          observer_.EntryInserted(ListId::kLinkage1, at1);
          observer_.EntryInserted(ListId::kLinkage2, at2);
        }
      }
      if (follows_lists_) {
        observer_.EntryRemoved(ListId::kSegList2, s_.seg_list2.RemoveAtRank(*rank));
      } else {
        s_.seg_list2.EraseAtRank(*rank);
      }
    }
    if (reports_.Due(static_cast<size_t>(i), static_cast<size_t>(count1))) {
      observer_.BarFill(static_cast<double>(i));
      observer_.Yield();
    }
  }
  assert(s_.linkage1.size() == s_.linkage2.size());
}

// Step 8: the result text starts as a copy of file 1: of the bytes read in
// step 4, not a second read of the file. The lists and pairs point into
// those bytes; a file that another program changed meanwhile would be
// crossed with segments it no longer holds, or be gone.
void CrossoverJob::Stages::CopyFile1() {
  observer_.PhaseStarted(JobPhase::kCopying);
  ByteString& result = job_.result_;
  if (touched_result_.valid()) touched_result_.wait();
  result = std::move(result_buffer_);
  result.clear();
  observer_.ResultCleared();
  observer_.BarScale(static_cast<double>(s_.file1.size()));
  // Copied a megabyte at a time: fresh memory is slow to touch, and the
  // window breathes between the pieces.
  result.reserve(s_.file1.size());
  for (size_t at = 0; at < s_.file1.size(); at += kReadChunk) {
    result.append(s_.file1, at, kReadChunk);
    observer_.Breathe();
  }
  ByteSteps(result.size(), 0, [&](size_t first, size_t last) {
    observer_.ResultAppended(std::string_view(result).substr(first, last + 1 - first));
  });
}

// Steps 9-10: put each partner in place of occurrences of its segment, then
// show the whole crossed text.
void CrossoverJob::Stages::Recombine() {
  const SpanTable& segments = s_.linkage1.entries();
  const SpanTable& partners = s_.linkage2.entries();
  observer_.BarScale(static_cast<double>(static_cast<int64_t>(segments.size()) - 1));
  if (!segments.empty()) {
    // Pairs come only from segments, which need a split byte.
    assert(split_.has_value());
    observer_.PhaseStarted(JobPhase::kIndexing);
    Recombiner recombiner(job_.result_, *split_, segments, partners, breathe_, 0,
                          job_.tuning_.two_core_from);
    observer_.PhaseStarted(JobPhase::kReplacing);
    size_t replacements = 0;
    for (size_t k = 0; k < segments.size(); ++k) {
      for (;;) {
        const int64_t position = recombiner.FindFirst(k);
        if (position < 0) break;
        if (job_.inputs_.mode != CrossMode::kEverything && !(io_.Draw() < 0.5)) break;
        recombiner.Replace(k, position);
        observer_.ResultOverwritten(position, partners[k]);
        if (++replacements % 1024 == 0) observer_.Breathe();
      }
      if (reports_.Due(k, segments.size())) {
        observer_.BarFill(static_cast<double>(k));
        observer_.Yield();
      }
    }
  }
  observer_.ResultShown(job_.result_);
  observer_.Yield();
}

// Steps 11-12: write from the destination's first byte; a destination that
// cannot be opened or written gets nothing more, the pass goes on.
void CrossoverJob::Stages::WriteDestination() {
  observer_.PhaseStarted(JobPhase::kWriting);
  try {
    s_.destination = io_.OpenDestination(job_.inputs_.destination);
  } catch (const Error& e) {
    s_.destination_error = e;
  }
  const ByteString& result = job_.result_;
  observer_.BarScale(static_cast<double>(result.size()));
  s_.pending.reserve(kWriteChunk);
  ByteSteps(result.size(), 0, [&](size_t first, size_t last) {
    // A long step goes out in pieces: `pending` never holds more than one.
    for (size_t at = first; at <= last;) {
      const size_t piece = std::min(last + 1 - at, kWriteChunk - s_.pending.size());
      s_.pending.append(result, at, piece);
      at += piece;
      if (s_.pending.size() >= kWriteChunk) s_.WriteOut();
    }
  });
  job_.FlushDestination();
  outcome_.destination_error = s_.destination_error;
  outcome_.destination_written = s_.destination_written;
}

}  // namespace kav::engine
