// Finds and replaces occurrences of the linked segments in the working text.
//
// Searching the whole text from its first byte for every pair, and again
// after every replacement, costs O(n) each time. This index answers "first
// occurrence" from per-pattern queues instead, using what segments are: every
// pattern ends with the split byte and holds no other split byte except,
// perhaps, its first. So every occurrence ends at a split byte of the text,
// and one replacement can only create or destroy occurrences that end at
// its own last byte or, when its first byte turns into a split byte, there.
#ifndef WORKBENCH_ENGINE_RECOMBINER_H_
#define WORKBENCH_ENGINE_RECOMBINER_H_

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "workbench/engine/index_tables.h"
#include "workbench/engine/large_buffer.h"
#include "workbench/engine/span_table.h"

namespace kav::engine {

// Products of two 64-bit numbers, and sums of byte * base^i terms that are
// reduced only where a hash is wanted.
__extension__ using Wide = unsigned __int128;

class Recombiner {
 public:
  // `text` is overwritten in place; pair k is (segments[k], partners[k]),
  // a segment of file 1 and its partner: of equal length, different, both
  // ending with `split`. All outlive this object. `breathe`, when given, is
  // called every few milliseconds of building the index. `hash_base` 0
  // draws one; tests pass a poor one to force collisions. From
  // `two_core_from` bytes of text or of segments on, hashing the segments
  // and the first walk over the text take two cores. Starts found after a
  // replacement take four bytes in a text of at most `narrow_up_to` bytes,
  // eight in a longer one.
  Recombiner(ByteString& text, unsigned char split, const SpanTable& segments,
             const SpanTable& partners, const std::function<void()>& breathe = {},
             uint64_t hash_base = 0, size_t two_core_from = size_t{1} << 20,
             size_t narrow_up_to = UINT32_MAX);

  // The position of the first occurrence of pair k's file-1 segment in the
  // text as it is now, or -1. Pairs are asked for in order, k never falls.
  int64_t FindFirst(size_t k);
  // Overwrites the occurrence at `position` with pair k's partner.
  void Replace(size_t k, int64_t position);

 private:
  // A distinct segment that pairs search for. Its candidate starts are
  // checked on use: those found while the index was built lie in
  // `first_starts_`, ascending, from `next` to `end`; those found after a
  // replacement in queue number `queue` - 1, when `queue` is not 0.
  struct Pattern {
    uint32_t pair;      // the first pair that searches for it: its bytes
    uint32_t last_use;  // the last pair that searches for it
    uint32_t next = 0;
    uint32_t end = 0;
    uint32_t queue = 0;
  };
  // Runs here(breathe) and, when `two_cores`, there() on a second core at
  // the same time, breathing while it waits for the second.
  static void OnTwoCores(const std::function<void(const std::function<void()>&)>& here,
                         const std::function<void()>& there, bool two_cores,
                         const std::function<void()>& breathe);
  // The hashes of pairs [from, to)'s segments, which with their suffixes of
  // 4, 8, 16 ... bytes go to `filter`.
  void HashSegments(size_t from, size_t to, ZeroedArray<uint64_t>& hashes,
                    LevelFilter& filter, const std::function<void()>& breathe) const;
  // Fills the pattern tables from the pairs' segments.
  void AddPatterns(size_t two_core_from, const std::function<void()>& breathe);
  // Walks the text for every candidate and groups them by pattern.
  void FindFirstStarts(size_t two_core_from, const std::function<void()>& breathe);
  // The pattern of pair k's segment, whose hash is `hash`, added when new.
  uint32_t AddPattern(uint32_t k, uint64_t hash);
  // A walk back from a split byte: the suffix seen so far, which bytes
  // before it may lengthen while `open`. Its hash is built from the last
  // byte backwards, as patterns' hashes are, and kept unreduced: the walk
  // filter's keys are its low 64 bits, and the pattern table's the reduced
  // hash, computed only for the keys the filter lets through. `powers_`
  // holds base^i for the common lengths, `beyond` the last power past them.
  struct Walk {
    Wide sum = 0;
    uint64_t beyond = 0;
    uint32_t key = 0;     // the bytes before the split byte, while length <= 3
    uint32_t length = 1;  // the split byte alone
    size_t line = 0;      // walk_filter_'s line of the last level passed
    bool open = true;
  };
  Walk StartWalk() const { return Walk{split_}; }
  // The walk filter's key of a suffix whose unreduced sum is `sum`.
  static uint64_t FilterKey(Wide sum) { return static_cast<uint64_t>(sum); }
  // Goes on with `walk` over data[from], data[from - 1] ... data[0], and
  // calls on_key(length, hash) for every suffix the filters let through:
  // a pattern may end the walk's span with it.
  template <typename OnKey>
  void WalkBack(const char* data, int64_t from, Walk& walk, OnKey on_key) const;
  // Asks for the walk filter's lines that a walk going on from `walk` over
  // data[from], data[from - 1] ... asks at its levels, up to a few dozen bytes:
  // a walk waits on each level's line before it can tell whether to go on,
  // while this pass needs none of them.
  void FetchLevelLines(const char* data, int64_t from, const Walk& walk) const;
  // Keys of a walk, (length, hash), to be looked up once it is done.
  using WalkKeys = std::vector<std::pair<uint32_t, uint64_t>>;
  // An on_key for WalkBack that asks for each key's table slot to be fetched
  // and keeps the key in `keys`.
  auto Gather(WalkKeys& keys) const {
    return [this, &keys](uint32_t length, uint64_t hash) {
      by_hash_.Prefetch(length, hash);
      keys.emplace_back(length, hash);
    };
  }
  // An on_key for WalkBack that calls on_found(pattern, length) for each
  // key the pattern table holds.
  template <typename OnFound>
  auto LookUp(OnFound on_found) const {
    return [this, on_found](uint32_t length, uint64_t hash) mutable {
      const uint32_t id = by_hash_.Find(length, hash);
      if (id != HashIndex::kAbsent) on_found(id, length);
    };
  }
  // Fills `found` with (pattern, length) for each of `keys` the pattern
  // table holds of a pattern pairs from k on still need. The patterns are
  // found first, each one's last use asked for meanwhile, and read after.
  using PatternEnds = std::vector<std::pair<uint32_t, uint32_t>>;
  void KeepNeeded(size_t k, const WalkKeys& keys, PatternEnds& found) const;
  // Calls on_found(pattern, start) for every pattern that may occur ending
  // at `end`.
  template <typename OnFound>
  void WalkEndingAt(int64_t end, OnFound on_found) const;
  // Pushes every occurrence of a still-needed pattern that ends at `end`.
  void IndexEndingAt(int64_t end);
  void Push(uint32_t id, int64_t start);
  // Candidates of the first walk, (pattern, start) in text order.
  class FoundList;
  // The candidates that end at a split byte in [from, to), in text order.
  void FindInRange(size_t from, size_t to, FoundList& found,
                   const std::function<void()>& breathe) const;
  // Moves the candidates of the first walk's halves into `first_starts_`,
  // grouped by pattern, each group in text order.
  void GroupFirstStarts(FoundList& first_half, FoundList& second_half,
                        const std::function<void()>& breathe);
  std::string_view BytesOf(const Pattern& pattern) const {
    return segments_[pattern.pair];
  }
  bool Holds(const Pattern& pattern, int64_t position) const;
  // The pattern's first candidate, unchecked: start -1 when none is left.
  // Its queue, if any, is `queue`, and open.
  struct Candidate {
    int64_t start;
    bool from_queue;
  };
  template <typename Queue>
  Candidate FirstCandidate(const Pattern& pattern, const Queue* queue) const;
  // Asks for the text a pattern of `size` bytes at `start` would take to be
  // fetched: most patterns of a few dozen bytes cross a cache line.
  void FetchText(int64_t start, size_t size) const {
    const auto from = static_cast<size_t>(start);
    if (from >= text_.size()) return;
    FetchEnds({text_.data() + from, std::min(size, text_.size() - from)});
  }
  // Drops the pattern's first candidate: its queue's front, or its next
  // first start.
  void DropCandidate(Pattern& pattern, bool from_queue);
  // Asks for what the pairs after k will read to be fetched.
  void FetchAhead(size_t k) const;
  // Drops every queued start that no longer holds, and the queues of patterns
  // no pair will search again: stale entries would otherwise grow with the
  // number of replacements rather than with the text.
  void Compact();

  ByteString& text_;
  const unsigned char split_;
  const SpanTable& segments_;
  const SpanTable& partners_;
  size_t current_pair_ = 0;
  // What a walk back over the current pair's partner alone finds: the same
  // for each of its replacements. Patterns no later pair needs are left out.
  // And what the walk's next step finds when it is over a split byte, as
  // it is where the text held a whole segment: that step is the last.
  struct PartnerWalk {
    size_t pair = SIZE_MAX;
    Walk walk;
    PatternEnds found;
    WalkKeys keys;  // a walk's, until they are looked up
    bool split_step_known = false;
    PatternEnds split_step;
  };
  PartnerWalk partner_walk_;
  // The candidate FindFirst last gave, and where it lies.
  struct Found {
    size_t pair = SIZE_MAX;
    int64_t start = -1;
    bool from_queue = false;
  };
  Found found_;
  bool brute_force_ = false;  // two patterns share a hash: search plainly

  std::vector<Pattern, LargeAllocator<Pattern>> patterns_;
  ZeroedArray<uint32_t> pattern_of_pair_;
  // The queues, and room for sorting a large one. Their starts take four
  // bytes in a text under 4 GiB, and eight in a larger one.
  template <typename Position>
  struct Queues {
    std::vector<StartQueue<Position>> queues;
    typename StartQueue<Position>::Items spare;
  };
  Queues<uint32_t> narrow_queues_;
  Queues<int64_t> wide_queues_;
  bool wide_text_ = false;
  // Returns f(the queues this text takes).
  template <typename F>
  decltype(auto) OnQueues(F f) {
    return wide_text_ ? f(wide_queues_) : f(narrow_queues_);
  }
  std::vector<uint32_t> queue_owners_;  // the pattern of each queue
  TextPositions first_starts_;
  HashIndex by_hash_;  // (length, hash of the bytes) -> pattern
  // Every pattern of 4 bytes or more, and its suffixes of 4, 8, 16 ...
  // bytes shorter than itself.
  LevelFilter walk_filter_;
  size_t suffix_keys_ = 0;  // the suffixes' keys at most; equal ones share
  // Patterns of 2 and 3 bytes by the bytes before their last: most split
  // bytes end no such pattern, and a bit answers that without a lookup. Four
  // bytes would take a table of 2 MB, as large as the filter and as slow to
  // ask, so longer patterns go to the filter.
  static constexpr size_t kShortLengths = 2;
  KeyBits short_patterns_[kShortLengths];
  uint64_t base_;
  std::vector<uint64_t> powers_;
  size_t max_length_ = 0;
  size_t queued_ = 0;  // starts in all queues together (not the first starts)
  // Queued starts below which compacting is not worth a pass: they take a
  // small part of the memory the text does.
  size_t compact_base_ = 0;
  size_t compact_at_ = 0;       // queued_ that starts a Compact()
  size_t compact_growth_ = 2;   // queued starts per live one that start it
  unsigned position_bits_ = 0;  // every position in the text is below 2^bits
};

}  // namespace kav::engine

#endif  // WORKBENCH_ENGINE_RECOMBINER_H_
