// Set and RemoveEntry: the cheapest write that keeps the file's form.
#include <cstdint>
#include <optional>

#include "databank/databank.h"
#include "databank/format.h"
#include "databank/internal/steps.h"
#include "databank/internal/swap_files.h"
#include "databank/whole_file.h"
#include "platform/text.h"

namespace kav {

namespace {

// True when the file at `path` holds `text` at byte `start`: what this
// program wrote there is in the databank, not in a file that another
// program's rewrite moved away meanwhile.
bool Stands(Env& env, const std::string& path, int64_t start, std::string_view text) {
  return UnlessFileNotFound([&] {
           if (!env.FileExists(path)) return false;
           auto file = env.OpenForBinary(path, ByteAccess::kRead);
           std::string now(text.size(), '\0');
           file->Seek(start);
           now.resize(file->Read(now.data(), now.size()));
           file->Close();
           return now == text;
         })
      .value_or(false);
}

// Writes `value` over the value area of the line and counts the bytes that
// differ; nullopt, writing nothing, when the line is no longer where the scan
// found it (another program rewrote the file meanwhile). The differing span
// goes out in one write, so a failed write leaves the old value whole.
std::optional<int64_t> Inscribe(Env& env, const std::string& path, const KeyLine& line,
                                const std::string& value) {
  auto file = env.OpenForBinary(path, ByteAccess::kReadWrite);
  std::string now(line.text.size(), '\0');
  file->Seek(line.start);
  now.resize(file->Read(now.data(), now.size()));
  if (now != line.text) {
    file->Close();
    return std::nullopt;
  }
  const size_t area = line.equals + 1;
  size_t first = value.size(), last = 0;
  int64_t differing = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    if (now[area + i] == value[i]) continue;
    if (first == value.size()) first = i;
    last = i;
    ++differing;
  }
  if (differing > 0) {
    file->Seek(line.start + static_cast<int64_t>(area + first));
    file->Write(std::string_view(value).substr(first, last - first + 1));
  }
  file->Close();
  return differing;
}

// True when the first line of `key` in the file holds `value`.
bool Answers(Env& env, const std::string& path, const std::string& key,
             const std::string& value) {
  return UnlessFileNotFound([&] {
           if (!env.FileExists(path)) return false;
           const KeyScan scan = ScanForKey(env, path, key);
           return scan.match &&
                  EqualKeys(
                      std::string_view(scan.match->text).substr(scan.match->equals + 1),
                      value);
         })
      .value_or(false);
}

// What one Set did, for its log lines.
struct SetReport {
  std::string method;
  std::string written;  // the value as written, padded when inscribed
  RewriteNumbers numbers;
  int64_t inscribed = 0;
  bool from_cache = false;  // the write cache knew it: nothing to record
};

// One attempt of Set; false when the databank changed under it and Set
// must look again.
bool TrySet(Env& env, Databank& databank, const std::string& name,
            const std::string& path, const std::string& key, const std::string& value,
            SetReport& report) {
  SwapFiles swaps(env, databank);
  report = SetReport{};
  report.written = value;
  const auto rewrite = [&] {
    report.method += "Doesn't fit in or is empty (using standard method). ";
    const std::optional<RewriteNumbers> numbers =
        swaps.RewriteKey(name, path, key, value);
    if (numbers) report.numbers = *numbers;
    return numbers.has_value();
  };
  if (Trim(value).empty()) {
    report.method += "Removing. ";
    return rewrite();
  }

  // A databank held in its swap (moved aside by a rewrite, or left there by
  // one that died) comes back before anything is appended or written in.
  if (swaps.WaitOnHeld(name, path)) return false;
  const bool exists = env.FileExists(path);
  KeyScan scan;
  if (exists) {
    std::string stamp;
    const std::optional<const PathSlot*> hit = UnlessFileNotFound([&] {
      return LookUp(databank, databank.caches().write, path, key, &value, stamp);
    });
    if (!hit) return false;  // it went meanwhile
    if (*hit) {
      LogWhileOn(databank, "Database " + Trim(path) + " Set [" + Trim(key) +
                               "] ==>> DeCached from write cache [" +
                               Trim((*hit)->value) + "] value already recorded");
      report.from_cache = true;
      return true;
    }
    std::optional<KeyScan> scanned =
        UnlessFileNotFound([&] { return ScanForKey(env, path, key); });
    if (!scanned) return false;  // it went meanwhile
    scan = std::move(*scanned);
  }

  if (!scan.match) {
    // A file that grew or went since we read it may hold the key now.
    if (exists && SizeOrMissing(env, path) != scan.bytes_read) return false;
    report.method += "Appending. ";
    const std::string line =
        (scan.open_last_line ? "\r\n" : "") + key + "=" + value + "\r\n";
    auto out = env.OpenForAppend(path);
    AppendOrCutBack(env, *out, scan.bytes_read, line);
    out->Close();
    // Another program that wrote meanwhile may have put an older line of
    // the key before ours, or moved the file ours went to away.
    return Stands(env, path, scan.bytes_read, line) || Answers(env, path, key, value);
  }

  const KeyLine& match = *scan.match;
  if (EqualKeys(std::string_view(match.text).substr(match.equals + 1), value)) {
    report.method = " Value already recorded. Aborting write.";
    return true;
  }
  report.method += "Overwriting existant. ";
  const size_t area = match.text.size() - match.equals - 1;
  if (value.size() > area) return rewrite();

  report.method += "Inscribing. ";
  if (value.size() < area) {
    report.written.resize(area, ' ');
    report.method += "String enlarged (to " + std::to_string(area) + " bytes). ";
  }
  const std::optional<int64_t> count = Inscribe(env, path, match, report.written);
  if (!count) return false;
  report.inscribed = *count;
  // Checked as an append is: the file written to may have been moved away.
  const std::string line = match.text.substr(0, match.equals + 1) + report.written;
  return Stands(env, path, match.start, line);
}

}  // namespace

void Databank::Set(const std::string& name, const std::string& key,
                   const std::string& value) {
  if (Trim(name).empty() || Trim(key).empty()) return;
  RefuseBrokenEntry(key, value);
  const std::string path = ResolveDatabankPath(name);
  if (path.empty() || path.back() == '\\') return;

  SetReport report;
  for (int attempt = 1;; ++attempt) {
    if (TrySet(env_, *this, name, path, key, value, report)) break;
    if (attempt == kMaxWriteAttempts) throw KeptChanging(path, "the databank");
    // Give the other program's write the time to end.
    env_.Sleep(0.001);
  }
  if (report.from_cache) return;

  // The write landed; a databank that another program's rewrite holds in its
  // swap at this moment has no stamp, and the request is not cached.
  UnlessFileNotFound([&] {
    caches_.write.Fill(PathSlot{Trim(path), FileStamp(path), key, report.written});
  });
  if (log_.on()) {
    LogDatabankIO("Database " + name + " serial " +
                  std::to_string(report.numbers.new_file) + " Set [" + key + "], [" +
                  report.written + "]");
    LogDatabankIO(" Methods: " + report.method);
    LogDatabankIO(" Swap serial " + std::to_string(report.numbers.swap_file) + " Set");
    LogDatabankIO(" Bytes inscribed " + std::to_string(report.inscribed));
  }
}

void Databank::RemoveEntry(const std::string& name, const std::string& key) {
  LogWhileOn(*this, "Database " + name + " serial " + "0" + " RemoveEntry [" + key + "]");
  Set(name, key, "");
}

}  // namespace kav
