/*
 * Empties the databank's five cache rings, either wholly or by name; Forget trims and upper-cases
 * both the name and each compared field, so any letter case matches, and leaves each ring's fill
 * position untouched.
 */
#include "databank/caches.h"

#include "platform/text.h"

namespace kav {

void DatabankCaches::Clear() {
  read.Clear();
  line.Clear();
  write.Clear();
  serial.Clear();
  line_count.Clear();
}

void DatabankCaches::Forget(std::string_view name) {
  const std::string target = ToUpper(Trim(name));
  auto names = [&target](std::string_view field) {
    return ToUpper(Trim(field)) == target;
  };
  // kSlots is the same for every ring, so one loop covers all four slots of each cache.
  for (int s = 0; s < CacheRing<PathSlot>::kSlots; ++s) {
    if (names(read.slot(s).path) || names(read.slot(s).key)) read.Empty(s);
    if (names(line.slot(s).name) || names(line.slot(s).entry.Key)) line.Empty(s);
    if (names(write.slot(s).path) || names(write.slot(s).key)) write.Empty(s);
    if (names(serial.slot(s).name) || names(serial.slot(s).serial_name)) serial.Empty(s);
    if (names(line_count.slot(s).name)) line_count.Empty(s);
  }
}

}  // namespace kav
