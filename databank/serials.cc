// Serial lists: the values of a list Item stand under Item1, Item2 and so on,
// without gaps.
#include <cmath>

#include "databank/databank.h"
#include "databank/format.h"
#include "databank/internal/steps.h"
#include "databank/internal/swap_files.h"
#include "platform/error.h"
#include "platform/text.h"

namespace kav {

namespace {

// No trimming: SerialKey("Item", 3) is "Item3".
std::string SerialKey(const std::string& serial, int32_t n) {
  return serial + std::to_string(n);
}

// The value that Query would give for `key`: the first line of the key.
std::string ValueIn(const std::vector<DatabankEntry>& entries, const std::string& key) {
  for (const DatabankEntry& entry : entries) {
    if (EqualKeys(entry.Key, key)) return entry.Value;
  }
  // A key the entries lack counts as the empty value.
  return "";
}

}  // namespace

// The first n from 1 whose serial key Query finds empty: with Item1 and Item3 set, it is 2. Cached
// per name, serial and stamp.
int32_t Databank::NextFreeSerial(const std::string& name, const std::string& serial) {
  const std::string stamp = FileStamp(ResolveDatabankPath(name));
  if (const SerialSlot* hit = caches_.serial.Find([&](const SerialSlot& slot) {
        return slot.name == name && slot.serial_name == serial && slot.stamp == stamp;
      })) {
    return hit->next_serial;
  }
  int32_t n = 1;
  while (!Query(name, SerialKey(serial, n)).empty()) ++n;
  // The stamp is taken again: a Query that finds a key with an empty value removes it, which
  // changes the file.
  caches_.serial.Fill(SerialSlot{name, FileStamp(ResolveDatabankPath(name)), serial, n});
  return n;
}

void Databank::AppendSerial(const std::string& name, const std::string& serial,
                            const std::string& value) {
  LogWhileOn(*this,
             "Database " + name + " Append serial [" + serial + "] [" + value + "]");
  const int32_t n = NextFreeSerial(name, serial);
  Set(name, SerialKey(serial, n), value);
  // The next number is known only while the list has no gap after n: an
  // entry already standing there would be written over by the next append.
  if (FirstValueQuietly(env_, ResolveDatabankPath(name), SerialKey(serial, n + 1))
          .empty()) {
    // The Set above changed the stamp, so the slot is filled under the file's new one.
    caches_.serial.Fill(
        SerialSlot{name, FileStamp(ResolveDatabankPath(name)), serial, n + 1});
  }
}

// Removes every line of the key, then appends key=value straight to the file without a swap
// rewrite; `number` is used as given, so an entry can land past a gap.
void Databank::SimpleAddSerial(const std::string& name, const std::string& serial,
                               const std::string& value, int32_t number) {
  const std::string key = Trim(serial) + std::to_string(number);
  RefuseBrokenEntry(key, value);
  RemoveEntry(name, key);
  int file_number = 0;
  {
    auto out = env_.OpenForAppend(ResolveDatabankPath(name));
    file_number = out->number();
    out->WriteLine(key + "=" + value);
    out->Close();
  }
  LogWhileOn(*this, "Database " + name + " serial " + std::to_string(file_number) +
                        " SimpleAddSerial [" + serial + "], [" + value + "]");
}

// Upper-cases both sides: the value must equal the trimmed one, while the serial only has to
// appear within the key, so "Item" also takes "MyItem4" and "Item12".
std::string Databank::FindSerial(const std::string& name, const std::string& serial,
                                 const std::string& value) {
  const std::string wanted_value = ToUpper(Trim(value));
  const std::string wanted_serial = ToUpper(Trim(serial));
  int number = 0;
  const std::string answer =
      LastKeyWhere(env_, ResolveDatabankPath(name), number,
                   [&](std::string_view key, std::string_view found) {
                     return ToUpper(Trim(found)) == wanted_value &&
                            ToUpper(Trim(key)).find(wanted_serial) != std::string::npos;
                   });
  LogWhileOn(*this, "Database " + name + " serial " + std::to_string(number) +
                        " FindSerial ==>> [" + answer + "]");
  return answer;
}

int32_t Databank::SerialNumberOf(const std::string& name, const std::string& serial,
                                 const std::string& value) {
  const std::string key = FindSerial(name, serial, value);
  // A key no longer than the serial, the empty one of a miss included, gives 0; key "Item12" with
  // serial "Item" gives 12.
  if (key.size() <= serial.size()) return 0;
  return RoundToInt32(NumericValue(std::string_view(key).substr(serial.size())));
}

// The number starts at the first character below 'A', such as a digit, space or punctuation mark:
// "Item7" gives 7, and text with none gives 0.
int32_t NumberAfterLetters(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) < 'A') {
      return RoundToInt32(NumericValue(std::string_view(text).substr(i)));
    }
  }
  return 0;
}

// Keeps the list without gaps by moving the last value into the removed one's place: from Item1=a,
// Item2=b, Item3=c, removing b sets Item2=c and removes Item3.
void Databank::RemoveSerial(const std::string& name, const std::string& serial,
                            const std::string& value) {
  const int32_t last = NextFreeSerial(name, serial) - 1;
  if (last == 0) return;
  // A value that none of the serials 1 to last holds changes nothing: the
  // steps below would remove or overwrite a serial that was not named.
  const std::vector<DatabankEntry> entries = ReadEntries(name);
  bool held = false;
  for (int32_t n = 1; n <= last && !held; ++n) {
    held = EqualKeys(ValueIn(entries, SerialKey(serial, n)), value);
  }
  if (!held) return;
  // A list of one has nothing to move.
  if (last == 1) {
    RemoveEntry(name, SerialKey(serial, 1));
    return;
  }
  const std::string key = FindSerial(name, serial, value);
  const std::string moved = Query(name, SerialKey(serial, last));
  Set(name, key, moved);
  RemoveEntry(name, SerialKey(serial, last));
}

void Databank::RemoveAllSerials(const std::string& name, const std::string& serial) {
  const std::string path = ResolveDatabankPath(name);
  const std::string wanted = ToUpper(Trim(serial));
  // Lines without "=" stay; any line whose trimmed upper-case key holds the serial goes.
  const auto keep = [&wanted](std::string_view line) {
    const size_t equals = line.find('=');
    return equals == std::string_view::npos ||
           ToUpper(Trim(line.substr(0, equals))).find(wanted) == std::string::npos;
  };
  SwapFiles swaps(env_, *this);
  std::optional<RewriteNumbers> numbers;
  // A fresh swap is allocated each attempt, as Rewrite gives nullopt when another program's
  // rewrite came first; past kMaxWriteAttempts it throws.
  for (int attempt = 1; !numbers; ++attempt) {
    if (attempt > kMaxWriteAttempts) throw KeptChanging(path, "the databank");
    const SwapFiles::Allocation allocation = swaps.Allocate(name);
    // A missing databank is logged and left, with nothing thrown.
    if (path.empty() || !env_.FileExists(path)) {
      LogWhileOn(*this, "Database " + name + " serial " + "0" + " RemoveAllSerials [" +
                            serial + "] DATABANK NOT FOUND!!");
      return;
    }
    numbers = swaps.Rewrite(path, allocation.swap, keep);
  }
  LogWhileOn(*this, "Database " + name + " serial " + std::to_string(numbers->new_file) +
                        " RemoveAllSerials [" + serial + "]");
  LogWhileOn(*this,
             "Swap serial " + std::to_string(numbers->swap_file) + " RemoveAllSerials");
}

}  // namespace kav
