// Queue files: entries appended at the end, taken from the top.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "databank/whole_file.h"
#include "interface_files/interface_files.h"
#include "platform/error.h"
#include "platform/text.h"
#include "platform/windows_path.h"

namespace kav {

// What a rewrite of a queue writes for the bytes it reads, which come in
// pieces: the content first, then what writers append while it is copied.
// A piece may end inside a line.
class QueueFilter {
 public:
  virtual ~QueueFilter() = default;
  virtual std::string Take(std::string_view bytes) = 0;
  // What stays to write once no more bytes come.
  virtual std::string Finish() = 0;
};

namespace {

constexpr const char* kBanner = "--- Entry by ZOP Default on ";
// Rounds of carrying over what other programs append to the swap while it is
// copied, a millisecond apart while one has it open: a swap that still grows
// after them makes the queue go back as it was; one that is still open only
// goes as the swap always did.
constexpr int kTailRounds = 200;

// How long an operation waits on a swap that another program holds.
constexpr float kHeldSwapWait = 7.0f;

bool IsSeparator(std::string_view line) { return line.starts_with("---"); }

std::string Hex(int64_t number) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%llX", static_cast<unsigned long long>(number));
  return buffer;
}

bool IsHex(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

// True when `name` is a swap name FreeSwapName makes for the queue whose file
// is called `file`: "ZOP.", the file's name, ".", two hex numbers split by
// ".", ".TMP".
bool IsSwapNameOf(std::string_view name, std::string_view file) {
  const std::string head = ToUpper("ZOP." + std::string(file) + ".");
  const std::string upper = ToUpper(std::string(name));
  if (!upper.starts_with(head) || !upper.ends_with(".TMP")) return false;
  const std::string_view numbers =
      std::string_view(upper).substr(head.size(), upper.size() - head.size() - 4);
  const size_t dot = numbers.find('.');
  return dot != std::string_view::npos && IsHex(numbers.substr(0, dot)) &&
         IsHex(numbers.substr(dot + 1));
}

// The lines of `bytes`, each up to its CR LF; a last line without one last.
// A lone LF or CR is part of its line, as in the text a writer gave: it
// neither ends an entry's line nor starts a separator.
template <typename Each>
void ForEachQueueLine(std::string_view bytes, Each&& each) {
  while (!bytes.empty()) {
    const size_t end = bytes.find("\r\n");
    each(bytes.substr(0, end), end != std::string_view::npos);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 2);
  }
}

// Where the lines that DeleteTopEntry keeps begin: the second separator line;
// the end when there is none.
size_t KeptStart(std::string_view bytes) {
  int separators = 0;
  size_t at = 0;
  while (at < bytes.size()) {
    if (IsSeparator(bytes.substr(at)) && ++separators == 2) return at;
    const size_t end = bytes.find("\r\n", at);
    if (end == std::string_view::npos) break;
    at = end + 2;
  }
  return bytes.size();
}

// Cuts the top entry off: the lines before the second separator go, and
// give the entry's text; that separator and every line after it stay, each
// ended by CR LF.
class TopEntryCut : public QueueFilter {
 public:
  std::string Take(std::string_view bytes) override {
    // A whole queue comes in one piece: it is cut where it lies, and only a
    // last line without its end waits for the next piece.
    std::string joined;
    if (!pending_.empty()) {
      joined = std::exchange(pending_, {});
      joined += bytes;
      bytes = joined;
    }
    std::string kept;
    size_t at = 0;
    for (size_t end; separators_ < 2 && (end = bytes.find("\r\n", at)) != bytes.npos;
         at = end + 2) {
      Line(bytes.substr(at, end - at), kept);
    }
    if (separators_ >= 2) {
      // Past the top entry every whole line stays as it is.
      const size_t end = bytes.rfind("\r\n");
      if (end != bytes.npos && end + 2 > at) {
        kept.append(bytes.substr(at, end + 2 - at));
        at = end + 2;
      }
    }
    pending_.assign(bytes.substr(at));
    return kept;
  }
  std::string Finish() override {
    std::string kept;
    if (!pending_.empty()) Line(pending_, kept);
    pending_.clear();
    return kept;
  }
  // The removed entry's lines, each followed by CR LF, as ReadTopEntry gives them.
  const std::string& top() const { return top_; }

 private:
  void Line(std::string_view line, std::string& kept) {
    const bool separator = IsSeparator(line);
    if (separator) ++separators_;
    if (separators_ >= 2) {
      kept += line;
      kept += "\r\n";
    } else if (!separator) {
      top_ += line;
      top_ += "\r\n";
    }
  }

  int separators_ = 0;
  std::string pending_;
  std::string top_;
};

// Where a copy of `source` that starts at `start` of `queue` ends, when one
// stands there: it runs as long as the two agree, and must end where an
// entry of the queue's own begins, at the queue's end, or with a line that is
// only a piece of the line `source` holds there (a copy cut short; the line
// end a writer put behind the piece goes with it). nullopt when the two part
// inside an entry: what stands at `start` is no copy.
std::optional<size_t> CopyEnd(std::string_view source, std::string_view queue,
                              size_t start) {
  const std::string_view rest = queue.substr(start);
  const size_t limit = std::min(source.size(), rest.size());
  size_t same = 0;
  while (same < limit && source[same] == rest[same]) ++same;
  if (same == source.size() && (source.empty() || source.ends_with("\r\n"))) {
    return start + same;
  }
  const size_t crlf = same < 2 ? std::string_view::npos : rest.substr(0, same).rfind("\r\n");
  const size_t line = crlf == std::string_view::npos ? 0 : crlf + 2;
  const size_t line_end = rest.find("\r\n", line);
  const std::string_view piece = rest.substr(line, line_end - line);
  if (piece.empty() && line_end == std::string_view::npos) return start + line;
  // The whole piece agrees with `source`, and what follows it does not.
  if (!piece.empty() && line + piece.size() <= same) {
    return start + (line_end == std::string_view::npos ? rest.size() : line_end + 2);
  }
  if (IsSeparator(piece)) return start + line;
  return std::nullopt;
}

// The bytes of `queue` that a copy of `source` holds: the longest copy that
// starts where an entry does (writers may have put entries into the new file
// before the copy was written).
std::pair<size_t, size_t> CopyIn(std::string_view source, std::string_view queue) {
  // Entries written before the copy are few: the copy is looked for among
  // the first lines only.
  constexpr int kLinesLookedAt = 1000;
  std::pair<size_t, size_t> best{0, 0};
  size_t at = 0;
  for (int line = 0; line < kLinesLookedAt && at <= queue.size(); ++line) {
    if (at == 0 || IsSeparator(queue.substr(at))) {
      const std::optional<size_t> end = CopyEnd(source, queue, at);
      if (end && *end - at > best.second - best.first) best = {at, *end};
    }
    const size_t next = queue.find("\r\n", at);
    if (next == std::string_view::npos) break;
    at = next + 2;
  }
  return best;
}

// The copy of `swap` that `queue` holds: of all of it (a put-back that died
// wrote it whole) or of all but its top entry (a taker that died wrote that).
std::pair<size_t, size_t> CopyOfSwapIn(std::string_view swap, std::string_view queue) {
  const std::pair<size_t, size_t> taken = CopyIn(swap.substr(KeptStart(swap)), queue);
  const std::pair<size_t, size_t> whole = CopyIn(swap, queue);
  return whole.second - whole.first > taken.second - taken.first ? whole : taken;
}

// The swap's content, whole, then what `queue` holds beyond the copy of it.
std::string SwapInFront(std::string swap, std::string_view queue) {
  const std::pair<size_t, size_t> copy = CopyOfSwapIn(swap, queue);
  if (!swap.empty() && !swap.ends_with("\r\n")) swap += "\r\n";
  swap.append(queue.substr(0, copy.first));
  swap.append(queue.substr(copy.second));
  return swap;
}

// The swaps of one queue put together in the order they were made. A swap
// made later, by a taker or a put-back that ran after the one that left the
// earlier swap died, starts with a copy of the earlier one: the earlier one
// holds no copy of it, or holds it further from its start.
std::string Chain(std::vector<std::string> swaps) {
  const size_t n = swaps.size();
  std::vector<int> earlier(n, 0);  // how many of the others came before each
  for (size_t a = 0; a < n; ++a) {
    for (size_t b = 0; b < n; ++b) {
      if (a == b) continue;
      const auto a_in_b = CopyOfSwapIn(swaps[a], swaps[b]);
      const auto b_in_a = CopyOfSwapIn(swaps[b], swaps[a]);
      const bool b_copies_a = a_in_b.second > a_in_b.first;
      const bool a_copies_b = b_in_a.second > b_in_a.first;
      if (b_copies_a && (!a_copies_b || a_in_b.first < b_in_a.first)) ++earlier[b];
    }
  }
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t x, size_t y) { return earlier[x] < earlier[y]; });
  std::string content = std::move(swaps[order[0]]);
  for (size_t i = 1; i < n; ++i) content = SwapInFront(std::move(content), swaps[order[i]]);
  return content;
}

// Puts the entries of the swaps that dead takers left back in front of the
// queue's own, each once.
class PutBack : public QueueFilter {
 public:
  explicit PutBack(std::string swaps) : swaps_(std::move(swaps)) {}
  std::string Take(std::string_view bytes) override {
    if (done_) return std::string(bytes);
    done_ = true;
    return SwapInFront(std::move(swaps_), bytes);
  }
  std::string Finish() override { return ""; }

 private:
  std::string swaps_;
  bool done_ = false;
};


// How a queue file ends: its size and whether its last line is whole (an
// empty or missing file counts as whole).
struct QueueEnd {
  int64_t size = 0;
  bool whole_line = true;
};

QueueEnd EndOfQueue(Env& env, const std::string& path) {
  QueueEnd end;
  UnlessFileNotFound([&] {
    auto file = env.OpenForBinary(path, ByteAccess::kRead);
    end.size = file->Size();
    if (end.size > 0) {
      char last[2] = {0, 0};
      file->Seek(std::max<int64_t>(end.size - 2, 0));
      const size_t n = file->Read(last, 2);
      end.whole_line = n == 2 && last[0] == '\r' && last[1] == '\n';
    }
    file->Close();
  });
  return end;
}

}  // namespace

struct InterfaceFiles::Rewrite {
  std::string swap;
  int swap_number = 0;
  int new_number = 0;
};

std::string CleanEntryText(const std::string& text) {
  std::string_view view = text;
  if (view.starts_with("\r\n")) view.remove_prefix(2);
  if (view.ends_with("\r\n")) view.remove_suffix(2);
  return Trim(view);
}

void InterfaceFiles::WriteEntry(const std::string& name, const std::string& text) {
  if (Trim(text).empty() || Trim(name).empty()) return;
  const std::string path = ResolveInterfacePath(name);
  TakeBackLeftSwaps(path);
  const std::string fraction = SecondFraction(env_.SecondsSinceMidnight());
  const DateTime written_at = env_.Now();
  // Banner and text in one write: entries of several writers never mix. A
  // queue that ends inside a line (a writer that was cut short) gets a line
  // end first, so that the banner starts a line of its own.
  QueueEnd end = EndOfQueue(env_, path);
  // Another program's write may be under way and only partly in sight: a
  // taker that began its rewrite after our look for swaps (it is waited
  // out, or taken back when it died), or a writer. A queue is taken to end
  // inside a line only when it still does, at the same size, a moment later.
  for (int look = 0; look < 10 && !end.whole_line; ++look) {
    env_.Sleep(0.001);
    TakeBackLeftSwaps(path);
    const QueueEnd again = EndOfQueue(env_, path);
    if (again.size == end.size) break;
    end = again;
  }
  const std::string entry = std::string(end.whole_line ? "" : "\r\n") + kBanner +
                            DateText(written_at) + " " + TimeText(written_at) + fraction +
                            "\r\n" + text + "\r\n";
  int number = 0;
  {
    auto file = env_.OpenForAppend(path);
    number = file->number();
    // A write cut short is cut back, so that no piece of an entry stays for
    // the next one to be glued to.
    AppendOrCutBack(env_, *file, end.size, entry);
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
  TakeBackLeftSwaps(path);
  if (env_.FileSize(path) == 0) return "";
  std::string entry;
  int number = 0;
  {
    auto file = env_.OpenForBinary(path, ByteAccess::kRead);
    number = file->number();
    // Only as far as the second separator: a long queue is not read whole.
    std::string bytes;
    char buffer[1 << 16];
    int separators = 0;
    size_t at = 0;
    bool done = false;
    for (size_t n; !done && (n = file->Read(buffer, sizeof buffer)) > 0;) {
      bytes.append(buffer, n);
      for (size_t end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2) {
        const std::string_view line = std::string_view(bytes).substr(at, end - at);
        if (IsSeparator(line) && ++separators == 2) {
          done = true;
          break;
        }
        if (!IsSeparator(line)) {
          entry += line;
          entry += "\r\n";
        }
      }
    }
    if (!done && at < bytes.size()) {
      const std::string_view line = std::string_view(bytes).substr(at);
      if (!IsSeparator(line)) {
        entry += line;
        entry += "\r\n";
      }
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
  TakeBackLeftSwaps(path);
  std::vector<std::string> entries;
  if (env_.FileSize(path) == 0) return entries;
  const std::string bytes = ReadWholeFile(env_, path);
  std::string entry;
  int separators = 0;
  ForEachQueueLine(bytes, [&](std::string_view line, bool) {
    if (IsSeparator(line)) {
      // Lines before the first separator belong to the top entry.
      if (++separators >= 2) entries.push_back(std::exchange(entry, {}));
      return;
    }
    entry += line;
    entry += "\r\n";
  });
  entries.push_back(entry);
  return entries;
}

void InterfaceFiles::DeleteTopEntry(const std::string& name) {
  RemoveTopEntry(name, false);
}

std::string InterfaceFiles::TakeTopEntry(const std::string& name) {
  if (Trim(name).empty()) return "";
  return RemoveTopEntry(name, true).value_or("");
}

std::optional<std::string> InterfaceFiles::RemoveTopEntry(const std::string& name,
                                                          bool log_read) {
  env_.SeedRandom(env_.SecondsSinceMidnight());
  const std::string path = ResolveInterfacePath(name);
  TakeBackLeftSwaps(path);
  if (env_.FileSize(path) == 0) return std::nullopt;
  TopEntryCut cut;
  const Rewrite rewrite = RewriteQueue(path, cut);
  if (log_read && !cut.top().empty()) {
    Log("Read (" + path + "," + BlankNumberText(rewrite.swap_number) + "): [" + cut.top() +
        "]");
  }
  Log("Deleted top entry from " + path + "," + BlankNumberText(rewrite.swap_number) +
      ", swap " + rewrite.swap + "," + BlankNumberText(rewrite.new_number));
  return cut.top();
}

InterfaceFiles::Rewrite InterfaceFiles::RewriteQueue(const std::string& path,
                                                     QueueFilter& filter) {
  Rewrite rewrite;
  rewrite.swap = FreeSwapName(path);
  // Held open from before it moves until its swap is gone: a program that
  // finds the swap meanwhile sees that it is at work and leaves it alone.
  std::unique_ptr<ByteFile> in = env_.MoveHeld(path, rewrite.swap);
  rewrite.swap_number = in->number();
  std::string written;  // everything handed to the new file
  try {
    auto out = env_.OpenForAppendWith(path, env_.FilePermissions(rewrite.swap));
    rewrite.new_number = out->number();
    // What goes to the new file is kept (moved, not copied) before it is
    // written: a write that fails partway must be told from another
    // program's entries.
    const auto copy = [&](std::string part) {
      if (part.empty()) return;
      const size_t size = part.size();
      if (written.empty()) {
        written = std::move(part);
      } else {
        written += part;
      }
      out->Write(std::string_view(written).substr(written.size() - size));
    };
    std::string bytes = ReadAll(*in);
    int64_t copied = static_cast<int64_t>(bytes.size());
    copy(filter.Take(bytes));
    bytes = {};
    // A writer that opened the file before the move may append to the swap
    // while it is copied: what it appended is carried over, and the swap
    // goes only once no writer has it open (looked at before the size, so
    // that a write that came before the look is seen).
    for (int round = 0;; ++round) {
      const bool open_elsewhere = in->OpenElsewhere();
      if (env_.FileSize(rewrite.swap) > copied) {
        if (round == kTailRounds) {
          throw Error(ErrorKind::kIoError, rewrite.swap + ": still growing while copied");
        }
        const std::string tail = ReadFrom(*in, copied);
        copied += static_cast<int64_t>(tail.size());
        copy(filter.Take(tail));
        continue;
      }
      if (!open_elsewhere || round >= kTailRounds) break;
      env_.Sleep(0.001);
    }
    copy(filter.Finish());
    out->Close();
    env_.DeleteFile(rewrite.swap);
    in->Close();
  } catch (const Error&) {
    RestoreFromSwap(path, rewrite.swap, written);
    throw;
  }
  return rewrite;
}

void InterfaceFiles::RestoreFromSwap(const std::string& path, const std::string& swap,
                                     const std::string& written) {
  try {
    if (!env_.FileExists(swap)) return;
    if (env_.FileExists(path)) {
      const std::string now = ReadWholeFile(env_, path);
      if (!std::string_view(written).starts_with(now)) {
        // Another program appended to the new file: both files hold entries,
        // and the next operation on the queue puts the swap's back in front.
        // Said whether logging is on or not, as the databank's swap time-out
        // is: until then it is the only record of where those entries are.
        WriteLog("ZOP_use.log", "!!! Delete top entry from " + path +
                                    " failed: entries kept in swap " + swap);
        return;
      }
      env_.DeleteFile(path);
    }
    env_.RenameFile(swap, path);
  } catch (const Error&) {
    // The caller must see the first error; the swap keeps every entry, and
    // the next operation on the queue takes it back.
  }
}

void InterfaceFiles::TakeBackLeftSwaps(const std::string& path) {
  const std::string file = LastPart(path);
  // Every swap of the queue that nobody holds, taken back at once: a
  // put-back that died leaves a swap of its own beside the one it took back.
  std::vector<std::string> swaps;
  std::vector<std::unique_ptr<ByteFile>> held;
  std::vector<std::string> contents;
  for (const std::string& name : env_.FindNames(temp_dir_ + "\\ZOP." + file + ".*.TMP")) {
    if (!IsSwapNameOf(name, file)) continue;
    const std::string swap = temp_dir_ + "\\" + name;
    std::unique_ptr<ByteFile> claimed = ClaimSwap(path, swap);
    if (!claimed) continue;
    contents.push_back(ReadAll(*claimed));
    swaps.push_back(swap);
    held.push_back(std::move(claimed));
  }
  if (swaps.empty()) return;
  std::string how;
  bool moved_back = false;
  if (swaps.size() == 1 && !env_.FileExists(path)) {
    // The taker died before it made the queue anew.
    try {
      env_.RenameFile(swaps[0], path);
      moved_back = true;
      how = "moved back to [" + path + "]";
    } catch (const Error& e) {
      if (e.kind() != ErrorKind::kFileExists) throw;  // a writer made it meanwhile
    }
  }
  if (!moved_back) {
    if (!env_.FileExists(path)) env_.OpenForAppend(path)->Close();
    PutBack put_back(Chain(std::move(contents)));
    RewriteQueue(path, put_back);
    for (const std::string& swap : swaps) env_.DeleteFile(swap);
    how = "entries put back at the top of [" + path + "]";
  }
  for (auto& file_held : held) file_held->Close();
  // Written whether logging is on or not, as the databank's recovered swaps are.
  for (const std::string& swap : swaps) {
    WriteLog("ZOP_use.log", "!!! Swap [" + swap + "] left by a taker that died: " + how);
  }
}

std::unique_ptr<ByteFile> InterfaceFiles::ClaimSwap(const std::string& path,
                                                    const std::string& swap) {
  if (env_.LookAtName(swap).kind == NameKind::kNothing) {
    return nullptr;  // its taker finished meanwhile
  }
  if (!TrustedSwap(env_, swap, path)) {
    // Said once a run: such a name stays, and every operation passes it.
    if (untrusted_swaps_.insert(swap).second) {
      Log("!!! Swap [" + swap + "] of " + path + " left alone: not a plain file of ours");
    }
    return nullptr;
  }
  return ClaimOrOutwait(swap);
}

std::unique_ptr<ByteFile> InterfaceFiles::ClaimOrOutwait(const std::string& swap) {
  // A swap that another program holds is a taker's at work, or one that
  // another program is putting back: the queue is whole again once it goes.
  // Two programs that try at the same moment see each other; each tries
  // again after a pause of its own.
  const float start = env_.SecondsSinceMidnight();
  for (;;) {
    std::optional<std::unique_ptr<ByteFile>> held =
        UnlessFileNotFound([&] { return env_.ClaimFile(swap); });
    if (!held) return nullptr;  // it went
    if (*held) return std::move(*held);
    if (std::fabs(env_.SecondsSinceMidnight() - start) > kHeldSwapWait) {
      // Held for longer than any take lasts: the queue is used as it is.
      return nullptr;
    }
    env_.Sleep(0.001 * (1 + env_.Random()));
  }
}

std::string InterfaceFiles::FreeSwapName(const std::string& path) {
  const std::string file_name = env_.FindFile(path).value_or(LastPart(path));
  for (int64_t counter = 1;; ++counter) {
    const int32_t random = RoundToInt32(env_.Random() * 4095);
    const std::string candidate = temp_dir_ + "\\ZOP." + file_name + "." + Hex(counter) +
                                  "." + Hex(random) + ".TMP";
    // Any name counts, also a link or a folder that another user put there.
    if (env_.LookAtName(candidate).kind == NameKind::kNothing) return candidate;
  }
}

}  // namespace kav
