// Steps that several of the databank's operations take past its public
// interface: a log line while logging is on, the error a write gives up
// with, the answer of the read and write caches, and reads of a databank
// file past the caches. Internal to the databank.
#ifndef DATABANK_INTERNAL_STEPS_H_
#define DATABANK_INTERNAL_STEPS_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "databank/caches.h"
#include "databank/databank.h"
#include "platform/env.h"
#include "platform/error.h"

namespace kav {

// Appends `message` to the databank's log while its logging is on.
inline void LogWhileOn(Databank& databank, const std::string& message) {
  if (databank.DatabankLogging()) databank.LogDatabankIO(message);
}

// The error a write gives up with after kMaxWriteAttempts looks at `what`.
Error KeptChanging(const std::string& name, const std::string& what);

// Looks for `key` in the read or write cache of `databank`: the slot that
// answers for the file at `path` while it keeps the slot's stamp (and holds
// `value`, unless it is null), or nullptr. `stamp` is taken once, when a slot
// first needs it.
const PathSlot* LookUp(Databank& databank, const CacheRing<PathSlot>& cache,
                       const std::string& path, const std::string& key,
                       const std::string* value, std::string& stamp);

// The first line of a key: its text, the byte offset where it starts and the
// index of its first "=".
struct KeyLine {
  std::string text;
  int64_t start = 0;
  size_t equals = 0;
};

// What a scan of a file for a key found.
struct KeyScan {
  std::optional<KeyLine> match;
  int64_t bytes_read = 0;
  // The file's last line lacks its line end: an appended line must not join it.
  bool open_last_line = false;
};

// Reads the file at `path` up to the first line of `key`.
KeyScan ScanForKey(Env& env, const std::string& path, const std::string& key);

// The value of the first line of `key` in the file at `path` ("" when none
// or the file is missing), read past the caches and without log lines.
std::string FirstValueQuietly(Env& env, const std::string& path, const std::string& key);

// The trimmed key of the last entry line of the file at `path` for whose
// key and value parts `matches` holds ("" when none, or the file is
// missing); `file_number` is the number the file was read under, or 0.
std::string LastKeyWhere(Env& env, const std::string& path, int& file_number,
                         const std::function<bool(std::string_view key_part,
                                                  std::string_view value_part)>& matches);

}  // namespace kav

#endif  // DATABANK_INTERNAL_STEPS_H_
