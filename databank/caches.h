// The five small caches of the databank. Each is a ring of four slots of
// which fills use only three (the ring advances modulo 3, so slot 3 stays
// empty), scanned from slot 0 on every lookup. A slot is valid only while its
// file keeps the stamp the slot holds; callers compare that stamp.
#ifndef DATABANK_CACHES_H_
#define DATABANK_CACHES_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "databank/format.h"

namespace kav {

// A slot of the read and the write cache.
struct PathSlot {
  std::string path;  // resolved databank path, trimmed
  std::string stamp;
  std::string key;
  std::string value;
};

// A slot of the line cache: the entry of one line number.
struct LineSlot {
  std::string name;  // databank name as the caller wrote it
  std::string stamp;
  int32_t line_number = 0;
  DatabankEntry entry;  // key and value both "": the line was not found
};

// A slot of the serial cache: the next free number of one serial list.
struct SerialSlot {
  std::string name;
  std::string stamp;
  std::string serial_name;
  int32_t next_serial = 0;
};

// A slot of the line-count cache.
struct LineCountSlot {
  std::string name;
  std::string stamp;
  int32_t lines = 0;
};

template <typename Slot>
class CacheRing {
 public:
  static constexpr int kSlots = 4;

  // Advances the ring (modulo 3) and overwrites the slot it lands on.
  void Fill(Slot slot) {
    ring_ = static_cast<uint8_t>((ring_ + 1) % 3);
    slots_[ring_] = std::move(slot);
  }

  // The first slot, from 0 to 3, for which `answers` holds; nullptr if none.
  template <typename Predicate>
  const Slot* Find(Predicate answers) const {
    for (const Slot& slot : slots_) {
      if (answers(slot)) return &slot;
    }
    return nullptr;
  }

  void Empty(int index) { slots_[index] = Slot{}; }
  void Clear() {
    slots_.fill(Slot{});
    ring_ = 0;
  }

  const Slot& slot(int index) const { return slots_[index]; }
  uint8_t ring() const { return ring_; }

 private:
  std::array<Slot, kSlots> slots_{};
  uint8_t ring_ = 0;
};

struct DatabankCaches {
  CacheRing<PathSlot> read;
  CacheRing<LineSlot> line;
  CacheRing<PathSlot> write;
  CacheRing<SerialSlot> serial;
  CacheRing<LineCountSlot> line_count;

  // Empties every slot of every cache and sets each ring back to 0.
  void Clear();
  // Empties every slot whose compared fields hold `name` (trimmed, any letter
  // case): path and key in the read and write caches, name and the entry's key
  // in the line cache, name and serial name in the serial cache, name in the
  // line-count cache. Rings stay where they are.
  void Forget(std::string_view name);
};

}  // namespace kav

#endif  // DATABANK_CACHES_H_
