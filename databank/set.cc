// Set and RemoveEntry: the cheapest write that keeps the file's form.
#include <cstdint>
#include <optional>

#include "databank/databank.h"
#include "platform/text.h"

namespace kav {

namespace {

// Where the first line of a key lies: byte offset of the line, its length and
// the index of its first "=".
struct KeyLine {
  int64_t start = 0;
  size_t length = 0;
  size_t equals = 0;
  std::string value_part;
};

struct Scan {
  std::optional<KeyLine> match;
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
      const size_t eq = line.find('=');
      scan.match = KeyLine{in->LineStart(), line.size(), eq, line.substr(eq + 1)};
      break;
    }
  }
  if (!scan.match && any) {
    scan.open_last_line =
        in->Position() - in->LineStart() == static_cast<int64_t>(line.size());
  }
  in->Close();
  return scan;
}

// Writes `value` over the value area of the line and counts the bytes that
// differ. The differing span goes out in one write, so a failed write leaves
// the old value whole.
int64_t Inscribe(Env& env, const std::string& path, const KeyLine& line,
                 const std::string& value) {
  auto file = env.OpenForBinary(path, ByteAccess::kReadWrite);
  const int64_t area_start = line.start + static_cast<int64_t>(line.equals) + 1;
  std::string old(value.size(), '\0');
  file->Seek(area_start);
  old.resize(file->Read(old.data(), old.size()));
  old.resize(value.size(), '\0');  // a file cut short by another program differs
  size_t first = value.size(), last = 0;
  int64_t differing = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    if (old[i] == value[i]) continue;
    if (first == value.size()) first = i;
    last = i;
    ++differing;
  }
  if (differing > 0) {
    file->Seek(area_start + static_cast<int64_t>(first));
    file->Write(std::string_view(value).substr(first, last - first + 1));
  }
  file->Close();
  return differing;
}

}  // namespace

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
      method += "Appending. ";
      auto out = env_.OpenForAppend(path);
      std::string line = scan.open_last_line ? "\r\n" : "";
      line += key + "=" + value;
      out->WriteLine(line);
      out->Close();
    } else if (EqualKeys(scan.match->value_part, value)) {
      method = " Value already recorded. Aborting write.";
    } else {
      method += "Overwriting existant. ";
      const size_t area = scan.match->length - scan.match->equals - 1;
      if (value.size() > area) {
        rewrite = true;
      } else {
        method += "Inscribing. ";
        if (value.size() < area) {
          written.resize(area, ' ');
          method += "String enlarged (to " + std::to_string(area) + " bytes). ";
        }
        inscribed = Inscribe(env_, path, *scan.match, written);
      }
    }
  }

  if (rewrite) {
    method += "Doesn't fit in or is empty (using standard method). ";
    numbers = StandardMethod(name, path, key, value);
  }

  caches_.write.Fill(PathSlot{Trim(path), FileStamp(path), key, written});
  if (logging_) {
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
