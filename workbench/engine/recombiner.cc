#include "workbench/engine/recombiner.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>

namespace kav::engine {

namespace {

// Polynomial hashes modulo the Mersenne prime 2^61 - 1, built from the last
// byte backwards: hash(c + s) = c * base^|s| + hash(s).
constexpr uint64_t kModulus = (uint64_t{1} << 61) - 1;
constexpr uint32_t kFirstLevel = 4;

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

bool IsLevel(size_t n) { return n >= kFirstLevel && (n & (n - 1)) == 0; }

}  // namespace

HashIndex::HashIndex(size_t expected) {
  size_t capacity = 16;
  while (capacity < expected * 2) capacity *= 2;
  slots_.assign(capacity, Slot{0, 0, 0});
  mask_ = capacity - 1;
}

uint32_t HashIndex::Find(uint32_t length, uint64_t hash) const {
  for (size_t i = Home(length, hash);; i = (i + 1) & mask_) {
    const Slot& slot = slots_[i];
    if (slot.length == 0) return kAbsent;
    if (slot.length == length && slot.hash == hash) return slot.value;
  }
}

uint32_t HashIndex::Insert(uint32_t length, uint64_t hash, uint32_t value) {
  if ((used_ + 1) * 2 > slots_.size()) Grow();
  for (size_t i = Home(length, hash);; i = (i + 1) & mask_) {
    Slot& slot = slots_[i];
    if (slot.length == 0) {
      slot = Slot{hash, length, value};
      ++used_;
      return value;
    }
    if (slot.length == length && slot.hash == hash) return slot.value;
  }
}

void HashIndex::Grow() {
  std::vector<Slot, LargeAllocator<Slot>> old;
  old.swap(slots_);
  slots_.assign(old.size() * 2, Slot{0, 0, 0});
  mask_ = slots_.size() - 1;
  used_ = 0;
  for (const Slot& slot : old) {
    if (slot.length != 0) Insert(slot.length, slot.hash, slot.value);
  }
}

Recombiner::Recombiner(
    ByteString& text, unsigned char split,
    const std::vector<std::pair<std::string_view, std::string_view>>& pairs,
    const std::function<void()>& breathe, uint64_t hash_base)
    : text_(text), split_(split), pairs_(pairs) {
  // A base drawn per job: no input can be built to collide on purpose, and a
  // collision found anyway switches to plain searching, so results never
  // depend on it.
  base_ = hash_base;
  if (base_ == 0) {
    std::random_device device;
    base_ = (static_cast<uint64_t>(device()) << 21 ^ device()) % (kModulus - 257) + 257;
  }

  for (const auto& pair : pairs) max_length_ = std::max(max_length_, pair.first.size());

  size_t level_count = 0;  // at most; equal segments share theirs
  for (const auto& pair : pairs) {
    for (size_t d = kFirstLevel; d < pair.first.size(); d *= 2) ++level_count;
  }
  // Large tables are cleared one at a time, with a breath after each.
  by_hash_ = HashIndex(pairs.size());
  if (breathe) breathe();
  levels_ = HashIndex(level_count);
  if (breathe) breathe();
  level_info_.reserve(level_count);
  for (size_t i = 0; i < 3; ++i) {
    short_patterns_[i].Reset(size_t{1} << (8 * (i + 1)));
  }

  if (breathe) breathe();  // the tables above can be large to clear
  pattern_of_pair_.reserve(pairs.size());
  constexpr size_t kBytesPerBreath = size_t{1} << 19;
  size_t since_breath = 0;
  for (size_t k = 0; k < pairs.size() && !brute_force_; ++k) {
    pattern_of_pair_.push_back(AddPattern(pairs[k].first));
    patterns_[pattern_of_pair_.back()].last_use = k;
    since_breath += pairs[k].first.size() + 64;
    if (since_breath >= kBytesPerBreath && breathe) {
      breathe();
      since_breath = 0;
    }
  }
  if (brute_force_) return;

  since_breath = 0;
  const char* data = text_.data();
  const char* end = data + text_.size();
  for (const char* p = data; (p = static_cast<const char*>(std::memchr(
                                  p, split_, static_cast<size_t>(end - p)))) != nullptr;
       ++p) {
    IndexEndingAt(p - data);
    if (p - data >= static_cast<std::ptrdiff_t>(since_breath + kBytesPerBreath) &&
        breathe) {
      breathe();
      since_breath = static_cast<size_t>(p - data);
    }
  }
  for (size_t id = 0; id < patterns_.size(); ++id) {
    std::make_heap(patterns_[id].heap.begin(), patterns_[id].heap.end(),
                   std::greater<>());
    if (id % 65536 == 65535 && breathe) breathe();
  }
  building_ = false;
  compact_base_ = std::max<size_t>(64, 2 * (text_.size() + patterns_.size()));
  compact_at_ = std::max(compact_base_, 2 * heap_entries_);
}

void Recombiner::Level::Add(uint32_t length) {
  if (first == 0 || first == length) {
    first = length;
  } else if (second == 0 || second == length) {
    second = length;
  } else {
    many = true;
  }
}

uint32_t Recombiner::AddPattern(std::string_view bytes) {
  const auto length = static_cast<uint32_t>(bytes.size());
  // Hash from the last byte backwards, as the text is scanned, keeping the
  // hashes of the level suffixes on the way.
  uint64_t level_hashes[64];
  size_t levels = 0;
  uint64_t hash = 0;
  uint64_t power = 1;  // base^(len - 1), kept as it goes: a table would be as long as the
                       // longest segment
  for (uint32_t len = 1; len <= length; ++len) {
    const auto c = static_cast<unsigned char>(bytes[length - len]);
    hash = AddMod(MulMod(c, power), hash);
    power = MulMod(power, base_);
    if (len < length && IsLevel(len)) level_hashes[levels++] = hash;
  }
  const auto id = static_cast<uint32_t>(patterns_.size());
  const uint32_t found = by_hash_.Insert(length, hash, id);
  if (found != id) {
    // The same segment again, or a different one with the same hash.
    if (patterns_[found].bytes != bytes) brute_force_ = true;
    return found;
  }
  patterns_.push_back(Pattern{bytes, 0, {}});
  for (size_t i = 0; i < levels; ++i) {
    const auto len = static_cast<uint32_t>(kFirstLevel << i);
    const uint32_t index =
        levels_.Insert(len, level_hashes[i], static_cast<uint32_t>(level_info_.size()));
    if (index == level_info_.size()) level_info_.emplace_back();
    Level& level = level_info_[index];
    if (length <= 2 * len) {
      level.Add(length);
    } else {
      level.longer = true;
    }
  }
  if (length <= 4) {
    uint32_t key = 0;
    for (uint32_t i = 0; i + 1 < length; ++i) {
      key = key << 8 | static_cast<unsigned char>(bytes[i]);
    }
    short_patterns_[length - 2].Set(key);
  }
  return id;
}

void Recombiner::Candidate(uint32_t length, uint64_t hash, int64_t start) {
  const uint32_t id = by_hash_.Find(length, hash);
  if (id == HashIndex::kAbsent) return;
  Pattern& pattern = patterns_[id];
  if (pattern.last_use < current_pair_) return;
  pattern.heap.push_back(start);
  ++heap_entries_;
  if (!building_)
    std::push_heap(pattern.heap.begin(), pattern.heap.end(), std::greater<>());
}

void Recombiner::IndexEndingAt(int64_t end) {
  if (static_cast<unsigned char>(text_[end]) != split_) return;
  uint64_t hash = split_;
  uint64_t power = base_;  // base^(len - 1) for the next byte
  uint32_t len = 1;
  // Below the first level every length is tried; past it only the lengths
  // that the last level's suffix allows.
  const Level* allowed = nullptr;
  uint32_t key = 0;  // the bytes before the split byte, while len <= 4
  for (int64_t i = end - 1; i >= 0 && len < max_length_; --i) {
    const auto c = static_cast<unsigned char>(text_[i]);
    ++len;
    hash = AddMod(MulMod(c, power), hash);
    power = MulMod(power, base_);
    if (len <= 4) {
      key |= uint32_t{c} << (8 * (len - 2));
      if (short_patterns_[len - 2].Has(key)) Candidate(len, hash, i);
    } else if (allowed == nullptr || allowed->Allows(len)) {
      Candidate(len, hash, i);
    }
    // A second split byte ends every segment-shaped span.
    if (c == split_) break;
    if (IsLevel(len)) {
      const uint32_t index = levels_.Find(len, hash);
      if (index == HashIndex::kAbsent) break;
      const Level& level = level_info_[index];
      if (level.first == 0 && !level.longer) break;
      allowed = &level;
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
  if (brute_force_) {
    const size_t found = text_.find(pairs_[k].first);
    return found == ByteString::npos ? -1 : static_cast<int64_t>(found);
  }
  Pattern& pattern = patterns_[pattern_of_pair_[k]];
  // Entries go stale when the text changes under them; drop them on the way.
  auto& heap = pattern.heap;
  while (!heap.empty()) {
    if (Holds(pattern, heap.front())) return heap.front();
    std::pop_heap(heap.begin(), heap.end(), std::greater<>());
    heap.pop_back();
    --heap_entries_;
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
  if (heap_entries_ > compact_at_) Compact();
}

void Recombiner::Compact() {
  heap_entries_ = 0;
  for (Pattern& pattern : patterns_) {
    auto& heap = pattern.heap;
    if (pattern.last_use < current_pair_) {
      std::vector<int64_t>().swap(heap);
      continue;
    }
    std::sort(heap.begin(), heap.end());
    heap.erase(std::unique(heap.begin(), heap.end()), heap.end());
    heap.erase(std::remove_if(heap.begin(), heap.end(),
                              [&](int64_t start) { return !Holds(pattern, start); }),
               heap.end());
    if (heap.capacity() > 4 * heap.size() + 16) heap.shrink_to_fit();
    // Sorted ascending is already a valid min-heap.
    heap_entries_ += heap.size();
  }
  compact_at_ = std::max(compact_base_, 4 * heap_entries_);
}

}  // namespace kav::engine
