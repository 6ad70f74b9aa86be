#include "workbench/engine/segment_list.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

#include "workbench/engine/large_buffer.h"
#include "workbench/engine/paced_sort.h"

namespace kav::engine {

namespace {

inline unsigned char Fold(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

}  // namespace

int CompareSegments(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  size_t i = 0;
  while (i < n) {
    // Skip equal bytes eight at a time; equal bytes fold alike.
    if (i + 8 <= n) {
      uint64_t x, y;
      std::memcpy(&x, a.data() + i, 8);
      std::memcpy(&y, b.data() + i, 8);
      if (x == y) {
        i += 8;
        continue;
      }
      i += static_cast<size_t>(__builtin_ctzll(x ^ y)) / 8;  // first differing byte
    } else if (a[i] == b[i]) {
      ++i;
      continue;
    }
    const unsigned char x = Fold(static_cast<unsigned char>(a[i]));
    const unsigned char y = Fold(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
    ++i;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

namespace {

// Eight bytes at once, A-Z folded: a byte's high bit marks whether its low
// seven bits are at least 'A', past 'Z', and whether it is ASCII at all.
uint64_t FoldWord(uint64_t x) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  const uint64_t low = x & ~kHigh;
  const uint64_t from_a = low + kOnes * (0x80 - 'A');
  const uint64_t past_z = low + kOnes * (0x80 - 'Z' - 1);
  const uint64_t upper = from_a & ~past_z & ~x & kHigh;
  return x | upper >> 2;  // 0x80 >> 2 is the case bit
}

// Eight bytes of an entry from `from` on, A-Z folded, as a big-endian
// number: comparing two keys compares those bytes in list order.
uint64_t PrefixKey(std::string_view entry, size_t from) {
  if (entry.size() >= from + 8) {
    uint64_t word;
    std::memcpy(&word, entry.data() + from, 8);
    if constexpr (std::endian::native == std::endian::little) {
      return __builtin_bswap64(FoldWord(word));
    } else {
      return FoldWord(word);
    }
  }
  uint64_t key = 0;
  for (size_t i = from; i < from + 8; ++i) {
    key <<= 8;
    if (i < entry.size()) key |= Fold(static_cast<unsigned char>(entry[i]));
  }
  return key;
}

// The first sort keys an entry by its first twelve bytes: eight in `key`,
// four beside its insertion index.
constexpr size_t kFirstKeyBytes = 12;

// An entry as the sort sees it, in sixteen bytes: its key, then a second
// key above its insertion index. The first sort's second key is its bytes
// 8 to 11; a run's sort keys it by eight bytes from an offset on, and by
// its size clamped past them. Sixteen bytes sort faster than the
// twenty-four three fields would take, and take less fresh memory.
struct SortItem {
  uint64_t key;
  uint64_t rest;

  SortItem() = default;
  SortItem(uint64_t key_in, uint32_t key2, uint32_t index)
      : key(key_in), rest(uint64_t{key2} << 32 | index) {}
  uint32_t key2() const { return static_cast<uint32_t>(rest >> 32); }
  uint32_t index() const { return static_cast<uint32_t>(rest); }
};

bool ByKeysThenIndex(const SortItem& x, const SortItem& y) {
  // One comparison of 128 bits: no branch for the sort to mispredict.
  __extension__ using Wide = unsigned __int128;
  return (Wide{x.key} << 64 | x.rest) < (Wide{y.key} << 64 | y.rest);
}

// Fresh memory is slow to touch: a large list of items takes huge pages.
using SortItems = ZeroedArray<SortItem>;

// The end of the run of items from `first` on whose keys equal its keys.
size_t TiedEnd(const SortItems& items, size_t first, size_t last) {
  size_t end = first + 1;
  while (end < last && items[end].key == items[first].key &&
         items[end].key2() == items[first].key2()) {
    ++end;
  }
  return end;
}

// An entry's size as the sort of a run at `offset` keys it: as it is up to
// offset + 8, all alike past that (kLonger). A run past the first holds
// only entries that were longer at the offset before, so every size it
// keys is above its offset; shifted down by offset - 12, the keys fit in
// 32 bits however long the entries.
constexpr uint32_t kLonger = kFirstKeyBytes + 9;
uint32_t ClampedSize(size_t size, size_t offset) {
  return static_cast<uint32_t>(std::min(size, offset + 9) - (offset - kFirstKeyBytes));
}

// Items sorted by their first twelve bytes agree, where those are equal,
// on nothing yet past them. Each such run is sorted on by eight bytes at a
// time: every entry of a run is read once per eight bytes, where comparing
// pairs of them would read two entries from all over the buffer for every
// comparison. Bytes past an entry's end count as zero, and its size,
// clamped past the eight bytes, orders a prefix first; two entries still
// alike after their last byte are equal and stay in insertion order.
void OrderRuns(SortItems& items, const FilledSpanTable& entries,
               const std::function<void()>& breathe) {
  struct Run {
    size_t first, last, offset;
  };
  std::vector<Run> pending;
  // Breathes after about this many entries read or sorted.
  constexpr size_t kWorkPerBreath = size_t{1} << 16;
  size_t work = 0;
  auto done_with = [&](size_t count) {
    work += count;
    if (work >= kWorkPerBreath && breathe) {
      breathe();
      work = 0;
    }
  };
  const size_t n = items.size();
  for (size_t done = 0; done < n;) {
    // One run of the first sort at a time; a run whose entries all go on
    // alike past an offset is sorted again from there.
    const size_t end = TiedEnd(items, done, n);
    if (end - done > 1) pending.push_back(Run{done, end, kFirstKeyBytes});
    while (!pending.empty()) {
      const Run run = pending.back();
      pending.pop_back();
      bool alike = true;
      for (size_t k = run.first; k < run.last; ++k) {
        if (k + 16 < run.last) entries.Prefetch(items[k + 16].index());
        if (k + 8 < run.last) {
          const std::string_view ahead = entries[items[k + 8].index()];
          if (ahead.size() > run.offset) __builtin_prefetch(ahead.data() + run.offset);
        }
        const uint32_t index = items[k].index();
        const std::string_view entry = entries[index];
        items[k] = SortItem(PrefixKey(entry, run.offset),
                            ClampedSize(entry.size(), run.offset), index);
        alike = alike && items[k].key == items[run.first].key &&
                items[k].key2() == items[run.first].key2();
        done_with(1);
      }
      // A run is in insertion order: copies of one entry need no sorting.
      const auto run_items = std::span(items.data() + run.first, run.last - run.first);
      if (!alike && run_items.size() > kPacedSlice) {
        PacedSort(run_items, ByKeysThenIndex, breathe);
      } else if (!alike) {
        std::sort(run_items.begin(), run_items.end(), ByKeysThenIndex);
        done_with(run_items.size());
      }
      for (size_t a = run.first, b; a < run.last; a = b) {
        b = TiedEnd(items, a, run.last);
        if (b - a > 1 && items[a].key2() == kLonger)
          pending.push_back(Run{a, b, run.offset + 8});
      }
    }
    done = end;
  }
}

}  // namespace

SegmentList::SegmentList(const FilledSpanTable& entries,
                         const std::function<void()>& breathe)
    : by_rank_(entries.base()) {
  const size_t n = entries.size();
  // The first twelve bytes sort by their keys alone; only the runs of
  // entries whose keys are equal, lines that start alike, are read again.
  SortItems items(n);
  for (size_t i = 0; i < n; ++i) {
    items[i] = SortItem(PrefixKey(entries[i], 0),
                        static_cast<uint32_t>(PrefixKey(entries[i], 8) >> 32),
                        static_cast<uint32_t>(i));
  }
  // Of equal entries, the one inserted first ranks first, so a new entry
  // goes after the equal ones already in the list.
  if (breathe) breathe();
  PacedSort(std::span(items.data(), n), ByKeysThenIndex, breathe);
  OrderRuns(items, entries, breathe);
  rank_of_ = ZeroedArray<uint32_t>(n);
  for (size_t rank = 0; rank < n; ++rank) {
    rank_of_[items[rank].index()] = static_cast<uint32_t>(rank);
  }
  items = SortItems();
  by_rank_.resize(n);
  for (size_t i = 0; i < n; ++i) by_rank_.Set(rank_of_[i], entries[i]);
  present_.Reset(n);
}

void PresentRanks::Reset(size_t n) {
  bits_.assign((n + 63) / 64, 0);
  tree_.assign(bits_.size() + 1, 0);
}

void PresentRanks::SetAll(size_t n) {
  std::fill(bits_.begin(), bits_.end(), ~uint64_t{0});
  if (n % 64 != 0) bits_.back() = (uint64_t{1} << (n % 64)) - 1;
  // The tree in one pass: each node's sum, once complete, goes to its parent.
  std::fill(tree_.begin(), tree_.end(), 0);
  for (size_t i = 1; i < tree_.size(); ++i) {
    tree_[i] += static_cast<int32_t>(std::popcount(bits_[i - 1]));
    const size_t parent = i + (i & (~i + 1));
    if (parent < tree_.size()) tree_[parent] += tree_[i];
  }
}

void PresentRanks::AddToWord(size_t word, int32_t delta) {
  for (size_t i = word + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += delta;
}

void PresentRanks::Set(size_t rank) {
  bits_[rank / 64] |= uint64_t{1} << (rank % 64);
  AddToWord(rank / 64, +1);
}

void PresentRanks::Clear(size_t rank) {
  bits_[rank / 64] &= ~(uint64_t{1} << (rank % 64));
  AddToWord(rank / 64, -1);
}

int64_t PresentRanks::CountBefore(size_t rank) const {
  const size_t word = rank / 64;
  int64_t sum = 0;
  for (size_t i = word; i > 0; i -= i & (~i + 1)) sum += tree_[i];
  const uint64_t below = (uint64_t{1} << (rank % 64)) - 1;
  return sum + __builtin_popcountll(bits_[word] & below);
}

size_t PresentRanks::Select(int64_t before) const {
  // Down the tree to the word that holds it, then along the word's bits.
  size_t word = 0;
  int64_t remaining = before;
  size_t step = 1;
  while (step * 2 < tree_.size()) step *= 2;
  for (; step > 0; step /= 2) {
    const size_t next = word + step;
    if (next < tree_.size() && tree_[next] <= remaining) {
      word = next;
      remaining -= tree_[next];
    }
  }
  uint64_t bits = bits_[word];
  for (; remaining > 0; --remaining) bits &= bits - 1;
  return word * 64 + static_cast<size_t>(__builtin_ctzll(bits));
}

std::string_view SegmentList::at(int64_t position) const {
  // With every entry in, positions are ranks.
  if (count_ == static_cast<int64_t>(by_rank_.size())) {
    return by_rank_[static_cast<size_t>(position)];
  }
  return by_rank_[present_.Select(position)];
}

int64_t SegmentList::Insert(size_t index) {
  const size_t rank = rank_of_[index];
  const int64_t position = present_.CountBefore(rank);
  present_.Set(rank);
  ++count_;
  return position;
}

void SegmentList::InsertAll() {
  present_.SetAll(by_rank_.size());
  count_ = static_cast<int64_t>(by_rank_.size());
}

int64_t SegmentList::RemoveAtRank(size_t rank) {
  const int64_t position = present_.CountBefore(rank);
  EraseAtRank(rank);
  return position;
}

void SegmentList::EraseAtRank(size_t rank) {
  present_.Clear(rank);
  --count_;
}

int64_t SegmentList::PositionOf(size_t index) const {
  return present_.CountBefore(rank_of_[index]);
}

void SegmentList::Complete() { rank_of_ = ZeroedArray<uint32_t>(); }

void SegmentList::Clear() {
  present_.Reset(by_rank_.size());
  count_ = 0;
}

}  // namespace kav::engine
