// Finds and replaces occurrences of the linked segments in the working text.
//
// Searching the whole text from its first byte for every pair, and again
// after every replacement, costs O(n) each time. This index answers "first
// occurrence" from per-pattern heaps instead, using what segments are: every
// pattern ends with the split byte and holds no other split byte except,
// perhaps, its first. So every occurrence ends at a split byte of the text,
// and one replacement can only create or destroy occurrences that end at
// its own last byte or, when its first byte turns into a split byte, there.
#ifndef WORKBENCH_ENGINE_RECOMBINER_H_
#define WORKBENCH_ENGINE_RECOMBINER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kav::engine {

class Recombiner {
 public:
  // `text` is overwritten in place; `pairs` are (segment of file 1, partner)
  // of equal length, both ending with `split`. Both outlive this object.
  Recombiner(std::string& text, unsigned char split,
             const std::vector<std::pair<std::string_view, std::string_view>>& pairs);

  // The position of the first occurrence of pair k's file-1 segment in the
  // text as it is now, or -1. Pairs are asked for in order, k never falls.
  int64_t FindFirst(size_t k);
  // Overwrites the occurrence at `position` with pair k's partner.
  void Replace(size_t k, int64_t position);

 private:
  struct Pattern {
    std::string_view bytes;
    size_t last_use = 0;        // the last pair that searches for it
    std::vector<int64_t> heap;  // candidate starts, min-heap; checked on use
  };
  struct KeyHash {
    size_t operator()(const std::pair<uint32_t, uint64_t>& key) const {
      return static_cast<size_t>(key.second * 0x9E3779B97F4A7C15ull) ^ key.first;
    }
  };

  // Pushes every occurrence of a still-needed pattern that ends at `end`.
  void IndexEndingAt(int64_t end);
  bool Holds(const Pattern& pattern, int64_t position) const;

  std::string& text_;
  const unsigned char split_;
  const std::vector<std::pair<std::string_view, std::string_view>>& pairs_;
  size_t current_pair_ = 0;
  bool brute_force_ = false;  // two patterns share a hash: search plainly
  bool building_ = true;      // heaps are made once the first index is complete

  std::vector<Pattern> patterns_;
  std::vector<uint32_t> pattern_of_pair_;
  // (length, hash of the bytes) -> pattern.
  std::unordered_map<std::pair<uint32_t, uint64_t>, uint32_t, KeyHash> by_hash_;
  // (length, hash of the last `length` bytes) of every pattern, for lengths
  // 4, 8, 16 ...: when the text's suffix of such a length is not in here, no
  // longer pattern can end where the scan started.
  std::unordered_set<std::pair<uint32_t, uint64_t>, KeyHash> suffixes_;
  std::vector<bool> has_length_;
  std::vector<uint64_t> powers_;
  uint64_t base_;
  size_t max_length_ = 0;
};

}  // namespace kav::engine

#endif  // WORKBENCH_ENGINE_RECOMBINER_H_
