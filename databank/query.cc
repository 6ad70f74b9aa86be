// Query: the write cache, the read cache, then the file.
#include <optional>

#include "databank/databank.h"
#include "databank/internal/steps.h"
#include "databank/internal/swap_files.h"
#include "databank/whole_file.h"
#include "platform/text.h"

namespace kav {

namespace {

// One look of Query; nullopt when it waited on a swap file that held the
// databank (only `may_wait`) and must look again.
std::optional<std::string> QueryOnce(Env& env, Databank& databank,
                                     const std::string& name, const std::string& path,
                                     const std::string& key, bool may_wait) {
  SwapFiles swaps(env, databank);
  const std::string n = Trim(name);
  const std::string k = Trim(key);
  // A miss is the answer only when no rewrite was at work meanwhile: no swap
  // file holds the databank (a rewrite moves it aside for a moment, and one
  // that died left it there), and the file is still as it was read (a
  // rewrite may have made and filled it anew between the two looks).
  const auto miss_stands = [&](int64_t size_read) {
    if (!may_wait) return true;
    if (swaps.WaitOnHeld(name, path)) return false;
    return SizeOrMissing(env, path) == size_read;
  };
  if (path.empty() || !env.FileExists(path)) {
    if (!path.empty() && !miss_stands(-1)) return std::nullopt;
    LogWhileOn(databank, "Database " + n + " serial " + " Query [" + k +
                             "] ==>> DATABANK NOT FOUND!!");
    return "";
  }

  DatabankCaches& caches = databank.caches();
  std::string stamp;  // taken once, by the first slot that needs it
  if (const PathSlot* hit = LookUp(databank, caches.write, path, k, nullptr, stamp)) {
    const std::string v = Trim(hit->value);
    LogWhileOn(databank, "Database " + n + " Query [" + k +
                             "] ==>> DeCached from write cache [" + v + "]");
    return v;
  }
  if (const PathSlot* hit = LookUp(databank, caches.read, path, k, nullptr, stamp)) {
    const std::string v = Trim(hit->value);
    LogWhileOn(databank, "Database " + n + " Query [" + k +
                             "] ==>> DeCached from read cache [" + v + "]");
    return v;
  }
  if (env.FileSize(path) == 0) {
    if (!miss_stands(0)) return std::nullopt;
    return "";
  }

  int file_number = 0;
  bool found = false;
  std::string value;
  int64_t size_read = -1;
  // A file that vanished since the test above is read as holding nothing.
  if (env.FileExists(path)) {
    auto in = env.OpenForInput(path);
    file_number = in->number();
    while (!in->AtEnd()) {
      const std::string line = in->ReadLine();
      if (LineMatchesKey(line, k)) {
        found = true;
        value = ValueOfLine(line);
        break;
      }
    }
    size_read = in->Position();
    in->Close();
  }
  if (!found && !miss_stands(size_read)) return std::nullopt;
  if (found && value.empty()) databank.RemoveEntry(name, key);

  caches.read.Fill(PathSlot{Trim(databank.ResolveDatabankPath(name)),
                            databank.FileStamp(databank.ResolveDatabankPath(name)), k,
                            value});
  LogWhileOn(databank, "Database " + n + " serial " + std::to_string(file_number) +
                           " Query [" + k + "] ==>> [" + value + "]");
  return value;
}

}  // namespace

std::string Databank::Query(const std::string& name, const std::string& key) {
  if (name.empty() || key.empty()) return "";
  const std::string path = ResolveDatabankPath(name);
  for (int attempt = 1;; ++attempt) {
    const bool may_wait = attempt < kMaxWriteAttempts;
    try {
      std::optional<std::string> value =
          QueryOnce(env_, *this, name, path, key, may_wait);
      if (value) return *value;
    } catch (const Error& e) {
      // The databank went between two looks: a rewrite moved it aside.
      if (e.kind() != ErrorKind::kFileNotFound || !may_wait) throw;
      SwapFiles(env_, *this).WaitOnHeld(name, path);
    }
  }
}

std::vector<DatabankEntry> Databank::ReadEntries(const std::string& name) {
  std::vector<DatabankEntry> entries;
  const std::string path = ResolveDatabankPath(name);
  // Every entry is asked for: a databank held in its swap, also one that a
  // rewrite that died left partly written, is read once it is back.
  SwapFiles swaps(env_, *this);
  for (int attempt = 1; attempt < kMaxWriteAttempts && !path.empty(); ++attempt) {
    if (!swaps.WaitOnHeld(name, path)) break;
  }
  if (path.empty() || !env_.FileExists(path)) return entries;
  auto in = env_.OpenForInput(path);
  while (!in->AtEnd()) {
    const std::string line = in->ReadLine();
    if (line.find('=') == std::string::npos) continue;
    entries.push_back(DatabankEntry{KeyOfLine(line), ValueOfLine(line)});
  }
  in->Close();
  return entries;
}

}  // namespace kav
