// The job's lists: a read-only view for the window, and the sorted list of
// segments whose inserts and removals at a position cost O(log n).
#ifndef WORKBENCH_ENGINE_SEGMENT_LIST_H_
#define WORKBENCH_ENGINE_SEGMENT_LIST_H_

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "workbench/engine/large_buffer.h"
#include "workbench/engine/span_table.h"

namespace kav::engine {

// The order of the sorted lists: byte by byte after mapping A-Z to a-z, as
// unsigned bytes; a prefix comes before the longer entry. Negative, 0 or
// positive like memcmp.
int CompareSegments(std::string_view a, std::string_view b);

class ListView {
 public:
  virtual ~ListView() = default;
  virtual int64_t size() const = 0;
  // REQUIRES: 0 <= position < size().
  virtual std::string_view at(int64_t position) const = 0;
};

// Which of the ranks 0 .. n-1 are present, how many lie before a rank and
// which rank holds the k-th present one, each in O(log n). A bit per rank
// and a Fenwick tree over the bits' 64-rank words: an eighth of a byte and
// a sixteenth of a counter per rank stay in the caches, where a tree with a
// counter per rank would wait on memory at every level.
class PresentRanks {
 public:
  // n ranks, none present.
  void Reset(size_t n);
  // Makes every one of the n ranks present (n as given to Reset).
  void SetAll(size_t n);
  void Set(size_t rank);    // REQUIRES: absent
  void Clear(size_t rank);  // REQUIRES: present
  int64_t CountBefore(size_t rank) const;
  // The rank of the present entry with `before` present ones before it.
  // REQUIRES: 0 <= before < the number present.
  size_t Select(int64_t before) const;
  void Prefetch(size_t rank) const { __builtin_prefetch(&bits_[rank / 64]); }

 private:
  void AddToWord(size_t word, int32_t delta);

  std::vector<uint64_t> bits_;
  // tree_[i]: the present ranks of a range of words that ends with word i - 1
  std::vector<int32_t> tree_;
};

// A list kept in sorted order, where an entry equal to entries already in it
// goes after them. All entries that will ever be inserted are known up front
// (their final rank decides every position), so inserting, removing and
// reading at a position all cost O(log n).
class SegmentList : public ListView {
 public:
  SegmentList() = default;
  // `entries`, in the order they will be inserted.
  // `breathe`, when given, is called every few milliseconds of the sorting.
  explicit SegmentList(const FilledSpanTable& entries,
                       const std::function<void()>& breathe = {});

  int64_t size() const override { return count_; }
  std::string_view at(int64_t position) const override;

  // Inserts entries[index] (of the constructor's table) at its sorted place
  // and returns that position.
  int64_t Insert(size_t index);
  // Puts every entry in the list at once.
  void InsertAll();
  // Removes entries[index], which must be in the list; returns where it stood.
  int64_t Remove(size_t index) { return RemoveAtRank(rank_of_[index]); }
  // The same, for the entry of this final rank.
  int64_t RemoveAtRank(size_t rank);
  // The same, without working out where it stood.
  void EraseAtRank(size_t rank);
  // The position entries[index] holds now. REQUIRES: it is in the list.
  int64_t PositionOf(size_t index) const;
  // How many entries the list was made for, and entries[index] itself.
  size_t entry_count() const { return by_rank_.size(); }
  std::string_view Entry(size_t index) const { return by_rank_[rank_of_[index]]; }
  // The entry of this final rank, whether in the list or not.
  std::string_view AtRank(size_t rank) const { return by_rank_[rank]; }
  // Asks for what AtRank(rank) and RemoveAtRank(rank) first read to be
  // fetched.
  void Prefetch(size_t rank) const {
    by_rank_.Prefetch(rank);
    present_.Prefetch(rank);
  }
  // The same for Entry(index) and Insert(index).
  void PrefetchEntry(size_t index) const { Prefetch(rank_of_[index]); }
  // Final sorted rank of entries[index]: the order entries would have once
  // all are in.
  size_t RankOf(size_t index) const { return rank_of_[index]; }
  // Removes everything.
  void Clear();
  // Once every entry is in: the insertion order is no longer kept. Insert,
  // Remove, PositionOf, Entry and RankOf are no longer available.
  void Complete();

 private:
  FilledSpanTable by_rank_;        // entries in final sorted order
  ZeroedArray<uint32_t> rank_of_;  // insertion index -> rank
  PresentRanks present_;
  int64_t count_ = 0;
};

// A list in the order entries were appended.
class AppendList : public ListView {
 public:
  int64_t size() const override { return static_cast<int64_t>(entries_.size()); }
  std::string_view at(int64_t position) const override {
    return entries_[static_cast<size_t>(position)];
  }
  // REQUIRES: `entry` lies in the buffer given to the last Clear().
  int64_t Append(std::string_view entry) {
    entries_.push_back(entry);
    return size() - 1;
  }
  // Empties the list for entries that will lie in `buffer`.
  void Clear(std::string_view buffer = {}) { entries_ = SpanTable(buffer.data()); }
  void Reserve(size_t count) { entries_.reserve(count); }
  const SpanTable& entries() const { return entries_; }

 private:
  SpanTable entries_;
};

}  // namespace kav::engine

#endif  // WORKBENCH_ENGINE_SEGMENT_LIST_H_
