/*
 * Builds, grows and sizes the index's tables. HashIndex inserts by linear probing from the key's
 * home slot, and doubles its table before an insert would pass three quarters full. LevelFilter
 * must be Reset before any probe is set or merged.
 */
#include "workbench/engine/index_tables.h"

#include <algorithm>
#include <utility>

namespace kav::engine {

HashIndex::HashIndex(size_t expected) {
  // The capacity doubles from 16 while `expected` exceeds three quarters of it: 100 expected gives
  // 256.
  size_t capacity = 16;
  while (capacity * 3 < expected * 4) capacity *= 2;
  slots_ = ZeroedArray<Slot>(capacity);
  mask_ = capacity - 1;
}

uint32_t HashIndex::Insert(uint32_t length, uint64_t hash, uint32_t value) {
  // Growing first keeps an empty slot, so the probe loop always ends.
  if ((used_ + 1) * 4 > slots_.size() * 3) Grow();
  const uint64_t key = Key(length, hash);
  for (size_t i = Home(key);; i = (i + 1) & mask_) {
    Slot& slot = slots_[i];
    if (slot.value_plus_one == 0) {
      slot = Slot{key, value + 1};
      ++used_;
      return value;
    }
    // A duplicate key keeps its first value.
    if (slot.key == key) return slot.value_plus_one - 1;
  }
}

void HashIndex::Grow() {
  ZeroedArray<Slot> old = std::move(slots_);
  // Doubling keeps the size a power of two, so the mask stays valid.
  slots_ = ZeroedArray<Slot>(old.size() * 2);
  mask_ = slots_.size() - 1;
  for (size_t i = 0; i < old.size(); ++i) {
    if (old[i].value_plus_one == 0) continue;
    size_t j = Home(old[i].key);
    while (slots_[j].value_plus_one != 0) j = (j + 1) & mask_;
    slots_[j] = old[i];
  }
}

void LevelFilter::Merge(const LevelFilter& other) {
  for (size_t i = 0; i < words_.size(); ++i) words_[i] |= other.words_[i];
}

void LevelFilter::Reset(size_t keys) {
  // 32 keys to a line of 512 bits. Keys beyond 2^27 share bits: more false
  // answers, never a missed key.
  lines_ = std::clamp<size_t>(keys / 32 + 1, 8, size_t{1} << 22);
  // For example, 1,000 keys give 32 lines, which is 256 words.
  words_ = ZeroedArray<uint64_t>(lines_ * kWordsPerLine);
}

}  // namespace kav::engine
