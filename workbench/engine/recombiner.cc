#include "workbench/engine/recombiner.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>

namespace kav::engine {

namespace {

// Polynomial hashes modulo the Mersenne prime 2^61 - 1.
constexpr uint64_t kModulus = (uint64_t{1} << 61) - 1;

__extension__ typedef unsigned __int128 Wide;

uint64_t MulMod(uint64_t a, uint64_t b) {
  const Wide product = static_cast<Wide>(a) * b;
  uint64_t r =
      static_cast<uint64_t>(product & kModulus) + static_cast<uint64_t>(product >> 61);
  if (r >= kModulus) r -= kModulus;
  return r;
}

uint64_t AddMod(uint64_t a, uint64_t b) {
  uint64_t r = a + b;
  if (r >= kModulus) r -= kModulus;
  return r;
}

bool IsPowerOfTwo(size_t n) { return n >= 4 && (n & (n - 1)) == 0; }

}  // namespace

Recombiner::Recombiner(
    std::string& text, unsigned char split,
    const std::vector<std::pair<std::string_view, std::string_view>>& pairs)
    : text_(text), split_(split), pairs_(pairs) {
  // A base drawn per job: no input can be built to collide on purpose, and a
  // collision found anyway switches to plain searching, so results never
  // depend on it.
  std::random_device device;
  base_ = (static_cast<uint64_t>(device()) << 21 | device()) % (kModulus - 257) + 257;

  std::unordered_map<std::string_view, uint32_t> pattern_of_bytes;
  pattern_of_pair_.reserve(pairs.size());
  for (size_t k = 0; k < pairs.size(); ++k) {
    auto [it, added] =
        pattern_of_bytes.emplace(pairs[k].first, static_cast<uint32_t>(patterns_.size()));
    if (added) patterns_.push_back(Pattern{pairs[k].first, k, {}});
    patterns_[it->second].last_use = k;
    pattern_of_pair_.push_back(it->second);
    max_length_ = std::max(max_length_, pairs[k].first.size());
  }

  powers_.resize(max_length_ + 1);
  powers_[0] = 1;
  for (size_t i = 1; i <= max_length_; ++i) powers_[i] = MulMod(powers_[i - 1], base_);
  has_length_.assign(max_length_ + 1, false);

  for (uint32_t id = 0; id < patterns_.size(); ++id) {
    const std::string_view bytes = patterns_[id].bytes;
    // Hash from the last byte backwards, as the text is scanned.
    uint64_t hash = 0;
    for (size_t len = 1; len <= bytes.size(); ++len) {
      const auto c = static_cast<unsigned char>(bytes[bytes.size() - len]);
      hash = AddMod(MulMod(c, powers_[len - 1]), hash);
      if (len < bytes.size() && IsPowerOfTwo(len)) {
        suffixes_.insert({static_cast<uint32_t>(len), hash});
      }
    }
    has_length_[bytes.size()] = true;
    auto [it, added] =
        by_hash_.emplace(std::pair{static_cast<uint32_t>(bytes.size()), hash}, id);
    if (!added && it->second != id) brute_force_ = true;
  }
  if (brute_force_) return;

  const int64_t n = static_cast<int64_t>(text_.size());
  const char* data = text_.data();
  for (const char* p = data;
       (p = static_cast<const char*>(
            std::memchr(p, split_, static_cast<size_t>(data + n - p)))) != nullptr;
       ++p) {
    IndexEndingAt(p - data);
  }
  for (Pattern& pattern : patterns_) {
    std::make_heap(pattern.heap.begin(), pattern.heap.end(), std::greater<>());
  }
  building_ = false;
}

void Recombiner::IndexEndingAt(int64_t end) {
  if (static_cast<unsigned char>(text_[end]) != split_) return;
  uint64_t hash = split_;
  size_t len = 1;
  for (int64_t i = end - 1; i >= 0 && len < max_length_; --i) {
    const auto c = static_cast<unsigned char>(text_[i]);
    ++len;
    hash = AddMod(MulMod(c, powers_[len - 1]), hash);
    if (has_length_[len]) {
      auto it = by_hash_.find({static_cast<uint32_t>(len), hash});
      if (it != by_hash_.end()) {
        Pattern& pattern = patterns_[it->second];
        if (pattern.last_use >= current_pair_) {
          pattern.heap.push_back(i);
          if (!building_) {
            std::push_heap(pattern.heap.begin(), pattern.heap.end(), std::greater<>());
          }
        }
      }
    }
    // A second split byte ends every segment-shaped span.
    if (c == split_) break;
    if (IsPowerOfTwo(len) && len < max_length_ &&
        !suffixes_.contains({static_cast<uint32_t>(len), hash})) {
      break;
    }
  }
}

bool Recombiner::Holds(const Pattern& pattern, int64_t position) const {
  const size_t length = pattern.bytes.size();
  return position >= 0 && static_cast<size_t>(position) + length <= text_.size() &&
         std::memcmp(text_.data() + position, pattern.bytes.data(), length) == 0;
}

int64_t Recombiner::FindFirst(size_t k) {
  current_pair_ = k;
  Pattern& pattern = patterns_[pattern_of_pair_[k]];
  if (brute_force_) {
    const size_t found = text_.find(pattern.bytes);
    return found == std::string::npos ? -1 : static_cast<int64_t>(found);
  }
  // Entries go stale when the text changes under them; drop them on the way.
  auto& heap = pattern.heap;
  while (!heap.empty()) {
    if (Holds(pattern, heap.front())) return heap.front();
    std::pop_heap(heap.begin(), heap.end(), std::greater<>());
    heap.pop_back();
  }
  return -1;
}

void Recombiner::Replace(size_t k, int64_t position) {
  const std::string_view partner = pairs_[k].second;
  const bool split_before = static_cast<unsigned char>(text_[position]) == split_;
  std::memcpy(text_.data() + position, partner.data(), partner.size());
  if (brute_force_) return;
  IndexEndingAt(position + static_cast<int64_t>(partner.size()) - 1);
  if (!split_before && static_cast<unsigned char>(text_[position]) == split_) {
    IndexEndingAt(position);
  }
}

}  // namespace kav::engine
