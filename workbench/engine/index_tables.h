// The recombination index's tables: a map from (length, hash) to a
// pattern, filters that answer "surely not" for most keys without the map,
// and positions in a text.
#ifndef WORKBENCH_ENGINE_INDEX_TABLES_H_
#define WORKBENCH_ENGINE_INDEX_TABLES_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "workbench/engine/large_buffer.h"

namespace kav::engine {

// An open-addressing map from (length, hash) to a 32-bit value, at most
// three quarters full. The two fold into one 64-bit key: two keys that fold
// alike are as unlikely as two hashes that collide, and the callers check
// the bytes of what a key finds.
class HashIndex {
 public:
  static constexpr uint32_t kAbsent = UINT32_MAX;
  explicit HashIndex(size_t expected = 0);
  // The value under the key, or kAbsent.
  uint32_t Find(uint32_t length, uint64_t hash) const {
    const uint64_t key = Key(length, hash);
    for (size_t i = Home(key);; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.value_plus_one == 0) return kAbsent;
      if (slot.key == key) return slot.value_plus_one - 1;
    }
  }
  // Asks for the key's first slot to be fetched: a Find or Insert soon after
  // will not wait for it.
  void Prefetch(uint32_t length, uint64_t hash) const {
    __builtin_prefetch(&slots_[Home(Key(length, hash))]);
  }
  // Inserts the key with `value` unless present; returns the value it holds.
  uint32_t Insert(uint32_t length, uint64_t hash, uint32_t value);

 private:
#pragma pack(push, 1)
  struct Slot {  // twelve bytes
    uint64_t key;
    uint32_t value_plus_one;  // 0: empty
  };
#pragma pack(pop)
  static uint64_t Key(uint32_t length, uint64_t hash) {
    return hash + uint64_t{length} * 0x9E3779B97F4A7C15ull;
  }
  // The hashes are already uniform, so the key's low bits index the table.
  size_t Home(uint64_t key) const { return static_cast<size_t>(key & mask_); }
  void Grow();

  ZeroedArray<Slot> slots_;
  size_t mask_ = 0;
  size_t used_ = 0;
};

// The filter a walk back from a split byte asks, at every length from 4 on,
// whether a pattern of that length may end there, and at the levels 4, 8,
// 16 ... whether a longer pattern may go on from there. A blocked Bloom
// filter of about 16 bits per key: the keys of the lengths from one level
// up to the next whose suffixes at that level are the same lie in one cache
// line, chosen by that suffix's hash, so a walk waits on one line per level
// rather than one per length. Two bits in one word of the line per key.
class LevelFilter {
 public:
  // Where one key's bits lie.
  struct Probe {
    size_t word;
    uint64_t bits;
  };

  void Reset(size_t keys);
  // The line of the suffix of length `level` (a level) whose hash is `hash`.
  size_t LineOf(uint32_t level, uint64_t hash) const {
    const uint64_t key = (hash + level) * 0xC2B2AE3D27D4EB4Full;
    return static_cast<size_t>((key >> 32) * lines_ >> 32);
  }
  // A pattern of `length` whose suffix at the last level up to it lies in
  // `line`, and whose hash is `hash`, may end here.
  static Probe End(size_t line, uint32_t length, uint64_t hash) {
    return At(line, Mix(length, hash));
  }
  // A pattern longer than `level` may have the suffix of that length whose
  // hash is `hash` (and whose line is `line`).
  static Probe Longer(size_t line, uint32_t level, uint64_t hash) {
    return At(line, Mix(level, hash ^ kLongerKey));
  }
  bool Has(Probe probe) const { return (words_[probe.word] & probe.bits) == probe.bits; }
  // Asks for `line` to be fetched.
  void FetchLine(size_t line) const { __builtin_prefetch(&words_[line * kWordsPerLine]); }
  void Set(Probe probe) { words_[probe.word] |= probe.bits; }
  // Adds the keys of `other`, which was Reset for as many keys.
  void Merge(const LevelFilter& other);

  // Sets probes a few dozen probes late: each probe's word is asked for
  // when it comes and written once it has arrived, so a stream of sets in a
  // filter larger than the caches does not wait on each.
  class LateSets {
   public:
    explicit LateSets(LevelFilter& filter) : filter_(filter) {}
    LateSets(const LateSets&) = delete;
    LateSets& operator=(const LateSets&) = delete;
    ~LateSets() { Flush(); }
    void Set(Probe probe) {
      __builtin_prefetch(&filter_.words_[probe.word], 1);
      Probe& slot = pending_[next_];
      if (slot.bits != 0) filter_.Set(slot);
      slot = probe;
      next_ = (next_ + 1) % kDepth;
    }
    void Flush() {
      for (Probe& slot : pending_) {
        if (slot.bits != 0) filter_.Set(slot);
        slot = Probe{0, 0};
      }
    }

   private:
    static constexpr size_t kDepth = 32;
    LevelFilter& filter_;
    Probe pending_[kDepth] = {};
    size_t next_ = 0;
  };

 private:
  static constexpr size_t kWordsPerLine = 8;
  static constexpr uint64_t kLongerKey = 0x5BD1E9955BD1E995ull;
  static uint64_t Mix(uint32_t length, uint64_t hash) {
    return (hash + length) * 0x9E3779B97F4A7C15ull;
  }
  // The top bits pick the word in the line, the middle ones the two bits.
  static Probe At(size_t line, uint64_t key) {
    return Probe{line * kWordsPerLine + static_cast<size_t>(key >> 61),
                 uint64_t{1} << (key >> 20 & 63) | uint64_t{1} << (key >> 26 & 63)};
  }
  ZeroedArray<uint64_t> words_;
  size_t lines_ = 0;
};

// One bit per key.
class KeyBits {
 public:
  void Reset(size_t keys) { words_ = ZeroedArray<uint64_t>((keys + 63) / 64); }
  void Set(uint32_t key) { words_[key / 64] |= uint64_t{1} << (key % 64); }
  bool Has(uint32_t key) const { return words_[key / 64] >> (key % 64) & 1; }

 private:
  ZeroedArray<uint64_t> words_;
};

// Positions in a text: four bytes each while the text is under 4 GiB.
class TextPositions {
 public:
  TextPositions() = default;
  TextPositions(size_t count, size_t text_size) {
    if (text_size > UINT32_MAX) {
      wide_ = ZeroedArray<int64_t>(count);
    } else {
      narrow_ = ZeroedArray<uint32_t>(count);
    }
  }
  int64_t operator[](size_t i) const {
    return wide_.size() != 0 ? wide_[i] : int64_t{narrow_[i]};
  }
  void Prefetch(size_t i) const {
    if (wide_.size() != 0) {
      __builtin_prefetch(&wide_[i]);
    } else {
      __builtin_prefetch(&narrow_[i]);
    }
  }
  void Set(size_t i, int64_t position) {
    if (wide_.size() != 0) {
      wide_[i] = position;
    } else {
      narrow_[i] = static_cast<uint32_t>(position);
    }
  }

 private:
  ZeroedArray<uint32_t> narrow_;
  ZeroedArray<int64_t> wide_;
};

// Sorts `items`, all in [0, 2^bits), ascending. From a few thousand on, by
// digits of up to 11 bits from the lowest up: a few passes over them, where
// comparing would cost log n passes' worth. `spare` is room it may keep.
template <typename Items>
void SortPositions(Items& items, Items& spare, unsigned bits) {
  constexpr size_t kFromSize = 4096;
  constexpr unsigned kMaxDigit = 11;
  const size_t n = items.size();
  if (n < kFromSize || bits == 0) {
    std::sort(items.begin(), items.end());
    return;
  }
  const unsigned passes = (bits + kMaxDigit - 1) / kMaxDigit;
  const unsigned digit = (bits + passes - 1) / passes;
  const uint64_t mask = (uint64_t{1} << digit) - 1;
  std::vector<size_t> counts(size_t{passes} << digit);
  for (const auto item : items) {
    const auto value = static_cast<uint64_t>(item);
    for (unsigned p = 0; p < passes; ++p) {
      ++counts[(size_t{p} << digit) + (value >> (p * digit) & mask)];
    }
  }
  spare.resize(n);
  for (unsigned p = 0; p < passes; ++p) {
    size_t* const starts = counts.data() + (size_t{p} << digit);
    size_t total = 0;
    for (size_t d = 0; d <= mask; ++d) total += std::exchange(starts[d], total);
    for (const auto item : items) {
      spare[starts[static_cast<uint64_t>(item) >> (p * digit) & mask]++] = item;
    }
    items.swap(spare);
  }
}

// The starts of one pattern's candidates found after its index was built,
// smallest first. Until the pattern is first searched for they are only
// gathered; Open() sorts them once, and from then on they are taken from
// the front of that sorted run, while starts added later form a min-heap
// behind it. A pattern's candidates are mostly taken in one go: a heap of
// them all would sift through every level for each one taken. Starts are
// kept as `Position`, four bytes wide in a text under 4 GiB.
template <typename Position>
class StartQueue {
 public:
  using Items = std::vector<Position, GrowingAllocator<Position>>;

  bool is_open() const { return open_; }
  bool empty() const { return front_ == items_.size(); }
  size_t size() const { return items_.size() - front_; }

  void Add(int64_t start) {
    items_.push_back(static_cast<Position>(start));
    if (open_) std::push_heap(items_.begin() + Offset(run_end_), items_.end(), Later());
  }
  // Sorts what was gathered; every start is below 2^bits.
  void Open(Items& spare, unsigned bits) {
    open_ = true;
    SortPositions(items_, spare, bits);
    run_end_ = items_.size();
  }
  // The smallest start; not empty, and open.
  int64_t Front() const {
    if (front_ == run_end_) return items_[run_end_];
    if (run_end_ == items_.size()) return items_[front_];
    return std::min<int64_t>(items_[front_], items_[run_end_]);
  }
  // Drops Front().
  void Pop() {
    if (front_ < run_end_ &&
        (run_end_ == items_.size() || items_[front_] <= items_[run_end_])) {
      ++front_;
    } else {
      std::pop_heap(items_.begin() + Offset(run_end_), items_.end(), Later());
      items_.pop_back();
    }
    if (empty()) {
      items_.clear();
      front_ = run_end_ = 0;
    }
  }
  // Calls fetch(start) for the starts that may follow Front().
  template <typename Fetch>
  void AheadOfFront(Fetch fetch) const {
    if (front_ + 1 < run_end_) fetch(items_[front_ + 1]);
    if (front_ + 2 < run_end_) fetch(items_[front_ + 2]);
    if (run_end_ + 1 < items_.size()) fetch(items_[run_end_ + 1]);
    if (run_end_ + 2 < items_.size()) fetch(items_[run_end_ + 2]);
  }
  // Keeps one of each start for which keep(start) holds, as one sorted run.
  // fetch(start) is called a few starts before keep(start), for what keep
  // will read.
  template <typename Keep, typename Fetch>
  void Sweep(Keep keep, Fetch fetch, Items& spare, unsigned bits) {
    constexpr size_t kAhead = 8;
    items_.erase(items_.begin(), items_.begin() + Offset(front_));
    SortPositions(items_, spare, bits);
    items_.erase(std::unique(items_.begin(), items_.end()), items_.end());
    const size_t count = items_.size();
    for (size_t i = 0; i < std::min(count, kAhead); ++i) fetch(items_[i]);
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
      if (i + kAhead < count) fetch(items_[i + kAhead]);
      if (keep(items_[i])) items_[kept++] = items_[i];
    }
    items_.resize(kept);
    if (items_.capacity() > 4 * items_.size() + 16) items_.shrink_to_fit();
    front_ = 0;
    run_end_ = open_ ? items_.size() : 0;
  }

 private:
  using Later = std::greater<>;
  static std::ptrdiff_t Offset(size_t i) { return static_cast<std::ptrdiff_t>(i); }

  Items items_;
  size_t front_ = 0;    // the sorted run: [front_, run_end_)
  size_t run_end_ = 0;  // the heap: [run_end_, size)
  bool open_ = false;
};

}  // namespace kav::engine

#endif  // WORKBENCH_ENGINE_INDEX_TABLES_H_
