// The entries of a sorted list queued by length, each queue in rank order:
// the linking takes, for each file-1 segment, the first file-2 segment of
// its length not yet taken. Built by counting, in time linear in the list.
#ifndef WORKBENCH_ENGINE_LENGTH_QUEUES_H_
#define WORKBENCH_ENGINE_LENGTH_QUEUES_H_

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "workbench/engine/large_buffer.h"

namespace kav::engine {

class LengthQueues {
 public:
  // `length_of(rank)` for ranks 0 to count - 1. Lengths below `direct` find
  // their queue by index, longer ones through a map.
  template <typename LengthOf>
  LengthQueues(size_t count, LengthOf length_of, size_t direct = size_t{1} << 16) {
    size_t longest = 0;
    for (size_t rank = 0; rank < count; ++rank)
      longest = std::max(longest, length_of(rank));
    direct_ = std::min(direct, longest + 1);
    std::vector<uint32_t, GrowingAllocator<uint32_t>> sizes(direct_);
    auto queue_of = [&](size_t length) -> size_t {
      if (length < direct_) return length;
      const auto [it, added] =
          long_queues_.try_emplace(length, direct_ + long_queues_.size());
      if (added) sizes.push_back(0);
      return it->second;
    };
    for (size_t rank = 0; rank < count; ++rank) ++sizes[queue_of(length_of(rank))];
    next_.resize(sizes.size());
    end_.resize(sizes.size());
    uint32_t start = 0;
    for (size_t q = 0; q < sizes.size(); ++q) {
      next_[q] = end_[q] = start;
      start += sizes[q];
    }
    ranks_.resize(count);
    for (size_t rank = 0; rank < count; ++rank) {
      ranks_[end_[queue_of(length_of(rank))]++] = static_cast<uint32_t>(rank);
    }
  }

  // Takes the lowest rank of this length still queued.
  std::optional<uint32_t> Take(size_t length) {
    const std::optional<size_t> q = QueueOf(length);
    if (!q || next_[*q] == end_[*q]) return std::nullopt;
    return ranks_[next_[*q]++];
  }

 private:
  std::optional<size_t> QueueOf(size_t length) const {
    if (length < direct_) return length;
    const auto it = long_queues_.find(length);
    if (it == long_queues_.end()) return std::nullopt;
    return it->second;
  }

  size_t direct_ = 0;
  std::unordered_map<size_t, size_t> long_queues_;  // length -> queue
  using Table = std::vector<uint32_t, GrowingAllocator<uint32_t>>;
  Table ranks_;       // queue after queue
  Table next_, end_;  // each queue's part of ranks_
};

}  // namespace kav::engine

#endif  // WORKBENCH_ENGINE_LENGTH_QUEUES_H_
