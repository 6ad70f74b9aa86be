// Set and RemoveEntry: the cheapest write that keeps the file's form.
#include <cstdint>
#include <optional>

#include "databank/databank.h"
#include "platform/text.h"

namespace kav {

namespace {

// The first line of a key: its text, the byte offset where it starts and the
// index of its first "=".
struct KeyLine {
  std::string text;
  int64_t start = 0;
  size_t equals = 0;
};

struct Scan {
  std::optional<KeyLine> match;
  int64_t bytes_read = 0;
  // The file's last line lacks its line end: an appended line must not join it.
  bool open_last_line = false;
};

Scan ScanForKey(Env& env, const std::string& path, const std::string& key) {
  Scan scan;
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
    scan.open_last_line =
        in->Position() - in->LineStart() == static_cast<int64_t>(line.size());
  }
  in->Close();
  return scan;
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

}  // namespace

std::string Databank::FirstValueQuietly(const std::string& path, const std::string& key) {
  if (!env_.FileExists(path)) return "";
  const Scan scan = ScanForKey(env_, path, key);
  return scan.match ? ValueOfLine(scan.match->text) : "";
}

bool Databank::Answers(const std::string& path, const std::string& key,
                       const std::string& value) {
  if (!env_.FileExists(path)) return false;
  const Scan scan = ScanForKey(env_, path, key);
  return scan.match &&
         EqualKeys(std::string_view(scan.match->text).substr(scan.match->equals + 1),
                   value);
}

void Databank::Set(const std::string& name, const std::string& key,
                   const std::string& value) {
  if (Trim(name).empty() || Trim(key).empty()) return;
  std::string method;
  const std::string path = ResolveDatabankPath(name);
  if (path.empty() || path.back() == '\\') return;

  std::string written = value;
  RewriteNumbers numbers;
  int64_t inscribed = 0;
  bool rewrite = false;

  if (Trim(value).empty()) {
    method += "Removing. ";
    rewrite = true;
  } else {
    // Another program may rewrite the file while we look at it: what we saw
    // is checked before we write, and looked at again when it changed.
    for (;;) {
      method.clear();
      written = value;
      const bool exists = env_.FileExists(path);
      if (exists) {
        std::string stamp;
        if (const PathSlot* hit = LookUp(caches_.write, path, key, &value, stamp)) {
          Log("Database " + Trim(path) + " Set [" + Trim(key) +
              "] ==>> DeCached from write cache [" + Trim(hit->value) +
              "] value already recorded");
          return;
        }
      }
      Scan scan;
      if (exists) scan = ScanForKey(env_, path, key);
      if (!scan.match) {
        // A file that grew or went since we read it may hold the key now.
        if (exists &&
            !(env_.FileExists(path) && env_.FileSize(path) == scan.bytes_read)) {
          continue;
        }
        method += "Appending. ";
        auto out = env_.OpenForAppend(path);
        std::string line = scan.open_last_line ? "\r\n" : "";
        line += key + "=" + value;
        out->WriteLine(line);
        out->Close();
        // When the file is not what we read plus our line, another program
        // wrote or rewrote it meanwhile: our line may stand behind an older
        // one of the key, or have gone with the file it was written to.
        const int64_t expected = scan.bytes_read + static_cast<int64_t>(line.size()) + 2;
        if (!(env_.FileExists(path) && env_.FileSize(path) == expected) &&
            !Answers(path, key, value)) {
          continue;
        }
        break;
      }
      const KeyLine& match = *scan.match;
      if (EqualKeys(std::string_view(match.text).substr(match.equals + 1), value)) {
        method = " Value already recorded. Aborting write.";
        break;
      }
      method += "Overwriting existant. ";
      const size_t area = match.text.size() - match.equals - 1;
      if (value.size() > area) {
        rewrite = true;
        break;
      }
      method += "Inscribing. ";
      if (value.size() < area) {
        written.resize(area, ' ');
        method += "String enlarged (to " + std::to_string(area) + " bytes). ";
      }
      const std::optional<int64_t> count = Inscribe(env_, path, match, written);
      if (!count) continue;
      inscribed = *count;
      break;
    }
  }

  if (rewrite) {
    method += "Doesn't fit in or is empty (using standard method). ";
    numbers = StandardMethod(name, path, key, value);
  }

  caches_.write.Fill(PathSlot{Trim(path), FileStamp(path), key, written});
  if (log_.on()) {
    LogDatabankIO("Database " + name + " serial " + std::to_string(numbers.new_file) +
                  " Set [" + key + "], [" + written + "]");
    LogDatabankIO(" Methods: " + method);
    LogDatabankIO(" Swap serial " + std::to_string(numbers.swap_file) + " Set");
    LogDatabankIO(" Bytes inscribed " + std::to_string(inscribed));
  }
}

void Databank::RemoveEntry(const std::string& name, const std::string& key) {
  Log("Database " + name + " serial " + "0" + " RemoveEntry [" + key + "]");
  Set(name, key, "");
}

}  // namespace kav
