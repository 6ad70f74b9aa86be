/*
 * Helpers shared by the databank's reads and writes: the give-up error, a cache look-up that
 * checks a slot against the file's current stamp, and direct scans of a file past the caches.
 * ScanForKey stops at the first line of a key and reports where that line starts, how far it read
 * and whether the last line lacks its end. FirstValueQuietly and LastKeyWhere read the same
 * streams without logging.
 */
#include "databank/internal/steps.h"

#include "databank/format.h"
#include "platform/text.h"

namespace kav {

Error KeptChanging(const std::string& name, const std::string& what) {
  return Error(ErrorKind::kIoError, name + ": other programs kept changing " + what +
                                        "; gave up after " +
                                        std::to_string(kMaxWriteAttempts) + " attempts");
}

const PathSlot* LookUp(Databank& databank, const CacheRing<PathSlot>& cache,
                       const std::string& path, const std::string& key,
                       const std::string* value, std::string& stamp) {
  const std::string want_path = Trim(path);
  const std::string want_key = Trim(key);
  return cache.Find([&](const PathSlot& slot) {
    const std::string slot_path = Trim(slot.path);
    // A slot with an empty path, or a path ending in "\", never answers.
    if (slot_path.empty() || slot_path.back() == '\\') return false;
    if (slot_path != want_path || Trim(slot.key) != want_key) return false;
    if (value != nullptr && Trim(slot.value) != Trim(*value)) return false;
    // The stamp is taken at most once per look-up, and only for a slot that already matches path,
    // key and value; a missing file then throws kFileNotFound from FileStamp.
    if (stamp.empty()) stamp = databank.FileStamp(path);
    // A file that another program changed has a new stamp, so its old slots miss.
    return Trim(slot.stamp) == stamp;
  });
}

KeyScan ScanForKey(Env& env, const std::string& path, const std::string& key) {
  KeyScan scan;
  auto in = env.OpenForInput(path);
  std::string line;
  bool any = false;
  while (!in->AtEnd()) {
    line = in->ReadLine();
    any = true;
    if (LineMatchesKey(line, key)) {
      scan.match = KeyLine{line, in->LineStart(), line.find('=')};
      break;
    }
  }
  scan.bytes_read = in->Position();
  if (!scan.match && any) {
    // Position minus LineStart equals the line's length only when no line end followed it, so an
    // appended line would otherwise join it.
    scan.open_last_line =
        in->Position() - in->LineStart() == static_cast<int64_t>(line.size());
  }
  in->Close();
  return scan;
}

std::string FirstValueQuietly(Env& env, const std::string& path, const std::string& key) {
  if (!env.FileExists(path)) return "";
  const KeyScan scan = ScanForKey(env, path, key);
  return scan.match ? ValueOfLine(scan.match->text) : "";
}

std::string LastKeyWhere(
    Env& env, const std::string& path, int& file_number,
    const std::function<bool(std::string_view key_part, std::string_view value_part)>&
        matches) {
  std::string answer;
  file_number = 0;
  if (!env.FileExists(path)) return answer;
  auto in = env.OpenForInput(path);
  file_number = in->number();
  while (!in->AtEnd()) {
    const std::string line = in->ReadLine();
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string_view key = std::string_view(line).substr(0, equals);
    // Each later match overwrites the answer, so the last matching line wins.
    if (matches(key, std::string_view(line).substr(equals + 1))) answer = Trim(key);
  }
  in->Close();
  return answer;
}

}  // namespace kav
