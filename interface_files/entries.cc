// Queue files: entries appended at the end, taken from the top.
#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

#include "interface_files/interface_files.h"
#include "platform/error.h"
#include "platform/text.h"

namespace kav {

namespace {

constexpr const char* kBanner = "--- Entry by ZOP Default on ";
// Rounds of carrying over what other programs append to the swap while it is
// copied, a millisecond apart while one has it open: a swap that still grows
// after them makes the queue go back as it was; one that is still open only
// goes as the swap always did.
constexpr int kTailRounds = 200;

bool IsSeparator(std::string_view line) { return line.starts_with("---"); }

std::string Hex(int64_t number) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%llX", static_cast<unsigned long long>(number));
  return buffer;
}

// The last part of a Windows path.
std::string LastPart(const std::string& path) {
  const size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// What DeleteTopEntry keeps of the lines it reads: the second separator line
// and everything after it.
class TopEntryCut {
 public:
  void Take(std::string_view line) {
    if (IsSeparator(line)) ++separators_;
    if (separators_ < 2) return;
    kept_ += line;
    kept_ += "\r\n";
  }
  // The kept text since the last call.
  std::string Drain() { return std::exchange(kept_, {}); }

 private:
  int separators_ = 0;
  std::string kept_;
};

// A queue file's lines: each ends at its CR LF, and the last one may lack it.
// A lone LF or CR is part of its line, as in the text a writer gave: it
// neither ends an entry's line nor starts a separator.
class CrLfLines {
 public:
  explicit CrLfLines(ByteFile& file) : file_(file) {}
  // The next line without its ending; false at the end of the file.
  bool Next(std::string& line) {
    // Where a CR LF may still begin: a long line is searched once, not again
    // from its start after every read.
    size_t from = at_;
    for (;;) {
      const size_t end = buffer_.find("\r\n", from);
      if (end != std::string::npos) {
        line.assign(buffer_, at_, end - at_);
        at_ = end + 2;
        return true;
      }
      if (at_end_) {
        if (at_ == buffer_.size()) return false;
        line.assign(buffer_, at_);
        at_ = buffer_.size();
        return true;
      }
      buffer_.erase(0, at_);
      at_ = 0;
      from = buffer_.empty() ? 0 : buffer_.size() - 1;
      char chunk[1 << 16];
      const size_t n = file_.Read(chunk, sizeof chunk);
      if (n == 0) at_end_ = true;
      buffer_.append(chunk, n);
    }
  }

 private:
  ByteFile& file_;
  std::string buffer_;
  size_t at_ = 0;
  bool at_end_ = false;
};

// Feeds `bytes` to `cut` line by line, as CrLfLines splits them.
void TakeLines(std::string_view bytes, TopEntryCut& cut) {
  while (!bytes.empty()) {
    const size_t end = bytes.find("\r\n");
    cut.Take(bytes.substr(0, end));
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 2);
  }
}

// The bytes of the file at `path` from `offset` on.
std::string ReadFrom(Env& env, const std::string& path, int64_t offset) {
  auto file = env.OpenForBinary(path, ByteAccess::kRead);
  file->Seek(offset);
  std::string bytes;
  char buffer[1 << 16];
  for (size_t n; (n = file->Read(buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
  file->Close();
  return bytes;
}

}  // namespace

std::string CleanEntryText(const std::string& text) {
  std::string_view view = text;
  if (view.starts_with("\r\n")) view.remove_prefix(2);
  if (view.ends_with("\r\n")) view.remove_suffix(2);
  return Trim(view);
}

void InterfaceFiles::WriteEntry(const std::string& name, const std::string& text) {
  if (Trim(text).empty() || Trim(name).empty()) return;
  const std::string path = ResolveInterfacePath(name);
  const std::string fraction = SecondFraction(env_.SecondsSinceMidnight());
  const DateTime written_at = env_.Now();
  // Banner and text in one write: entries of several writers never mix. The
  // entry is made before the file is opened, so that the file is open for as
  // short a time as can be: a reader that moves it meanwhile may miss it.
  const std::string entry = kBanner + DateText(written_at) + " " + TimeText(written_at) +
                            fraction + "\r\n" + text + "\r\n";
  int number = 0;
  {
    auto file = env_.OpenForAppend(path);
    number = file->number();
    file->Write(entry);
    file->Close();
  }
  if (!log_.on()) return;
  const DateTime now = env_.Now();
  Log("Wrote down (" + path + "," + BlankNumberText(number) + "):\r\n " + kBanner +
      DateText(now) + " " + TimeText(now) + fraction + "| " + text);
}

std::string InterfaceFiles::ReadTopEntry(const std::string& name) {
  if (Trim(name).empty()) return "";
  const std::string path = ResolveInterfacePath(name);
  if (env_.FileSize(path) == 0) return "";
  std::string entry;
  int number = 0;
  {
    auto file = env_.OpenForBinary(path, ByteAccess::kRead);
    number = file->number();
    CrLfLines lines(*file);
    int separators = 0;
    for (std::string line; lines.Next(line);) {
      if (IsSeparator(line)) {
        if (++separators == 2) break;
        continue;
      }
      entry += line;
      entry += "\r\n";
    }
    file->Close();
  }
  if (!entry.empty()) {
    Log("Read (" + path + "," + BlankNumberText(number) + "): [" + entry + "]");
  }
  return entry;
}

std::vector<std::string> InterfaceFiles::ListEntries(const std::string& name) {
  const std::string path = ResolveInterfacePath(name);
  std::vector<std::string> entries;
  if (env_.FileSize(path) == 0) return entries;
  auto file = env_.OpenForBinary(path, ByteAccess::kRead);
  CrLfLines lines(*file);
  std::string entry;
  int separators = 0;
  for (std::string line; lines.Next(line);) {
    if (IsSeparator(line)) {
      // Lines before the first separator belong to the top entry.
      if (++separators >= 2) entries.push_back(std::exchange(entry, {}));
      continue;
    }
    entry += line;
    entry += "\r\n";
  }
  file->Close();
  entries.push_back(entry);
  return entries;
}

void InterfaceFiles::DeleteTopEntry(const std::string& name) {
  env_.SeedRandom(env_.SecondsSinceMidnight());
  const std::string path = ResolveInterfacePath(name);
  if (env_.FileSize(path) == 0) return;
  const std::string swap = FreeSwapName(path);
  env_.RenameFile(path, swap);

  int swap_number = 0, new_number = 0;
  std::string written;  // everything handed to the new file
  try {
    auto in = env_.OpenForBinary(swap, ByteAccess::kRead);
    swap_number = in->number();
    auto out = env_.OpenForAppend(path);
    new_number = out->number();
    TopEntryCut cut;
    CrLfLines lines(*in);
    for (std::string line; lines.Next(line);) cut.Take(line);
    int64_t copied = in->Position();
    in->Close();
    // A writer that opened the file before the move may append to the swap
    // while it is copied: what it appended is carried over, and the swap
    // goes only once no writer has it open (looked at before the size, so
    // that a write that came before the look is seen).
    for (int round = 0;; ++round) {
      if (const std::string part = cut.Drain(); !part.empty()) {
        written += part;
        out->Write(part);
      }
      const bool open_elsewhere = env_.FileOpenElsewhere(swap);
      if (env_.FileSize(swap) > copied) {
        if (round == kTailRounds) {
          throw Error(ErrorKind::kIoError, swap + ": still growing while copied");
        }
        const std::string tail = ReadFrom(env_, swap, copied);
        copied += static_cast<int64_t>(tail.size());
        TakeLines(tail, cut);
        continue;
      }
      if (!open_elsewhere || round >= kTailRounds) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    out->Close();
    env_.DeleteFile(swap);
  } catch (const Error&) {
    RestoreFromSwap(path, swap, written);
    throw;
  }
  Log("Deleted top entry from " + path + "," + BlankNumberText(swap_number) + ", swap " +
      swap + "," + BlankNumberText(new_number));
}

void InterfaceFiles::RestoreFromSwap(const std::string& path, const std::string& swap,
                                     const std::string& written) {
  try {
    if (!env_.FileExists(swap)) return;
    if (env_.FileExists(path)) {
      const std::string now = ReadFrom(env_, path, 0);
      if (!std::string_view(written).starts_with(now)) {
        // Another program appended to the new file: both files hold entries.
        // Said whether logging is on or not, as the databank's swap time-out
        // is: it is the only record of where those entries are.
        WriteLog("ZOP_use.log", "!!! Delete top entry from " + path +
                                    " failed: entries kept in swap " + swap);
        return;
      }
      env_.DeleteFile(path);
    }
    env_.RenameFile(swap, path);
  } catch (const Error&) {
    // The caller must see the first error; the swap keeps every entry.
  }
}

std::string InterfaceFiles::FreeSwapName(const std::string& path) {
  const std::string file_name = env_.FindFile(path).value_or(LastPart(path));
  for (int64_t counter = 1;; ++counter) {
    const int32_t random = RoundToInt32(env_.Random() * 4095);
    const std::string candidate = temp_dir_ + "\\ZOP." + file_name + "." + Hex(counter) +
                                  "." + Hex(random) + ".TMP";
    if (!env_.FileExists(candidate)) return candidate;
  }
}

}  // namespace kav
