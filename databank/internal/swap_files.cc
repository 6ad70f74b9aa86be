// Swap files: the whole-file rewrite of a databank, the wait on a swap file
// that another program holds, and the recovery of one left behind.
#include "databank/internal/swap_files.h"

#include <cmath>
#include <unordered_set>

#include "databank/internal/steps.h"
#include "databank/whole_file.h"
#include "platform/error.h"
#include "platform/text.h"
#include "platform/windows_path.h"

namespace kav {

namespace {

// How long a swap file may stand before it is taken for a leftover.
constexpr float kSwapTimeout = 7.0f;
// The pause between two looks at a swap file.
constexpr double kSwapPoll = 0.001;

// True when the databank `name` has a swap name: when it has a folder part.
bool HasSwapName(const std::string& name) { return name.find('\\') != std::string::npos; }

// The folder part of a swap name: the databank's folder, "Root" for the master
// databank and for an empty folder. A ":" (a drive alone, "C:") cannot stand
// in a file name and becomes "_".
std::string SwapFolder(const std::string& name) {
  if (!HasSwapName(name)) {
    throw Error(ErrorKind::kInvalidArgument, name + ": databank name without a folder");
  }
  if (name == kMasterDatabank) return "Root";
  const std::string dir = name.substr(0, name.rfind('\\'));
  const size_t last = dir.rfind('\\');
  std::string folder = last == std::string::npos ? dir : dir.substr(last + 1);
  if (folder.empty()) return "Root";
  for (char& c : folder) {
    if (c == ':') c = '_';
  }
  return folder;
}

// Lines a rewrite never carries over: blank ones and those that begin or
// end with "=".
bool DroppedByRewrite(std::string_view line) {
  const std::string text = Trim(line);
  return text.empty() || text.front() == '=' || text.back() == '=';
}

// The upper-case trimmed key of an entry line ("" for a line without "=").
std::string KeyName(std::string_view line) {
  const size_t equals = line.find('=');
  return equals == std::string_view::npos ? "" : ToUpper(Trim(line.substr(0, equals)));
}

// The lines of `text` that `keep` takes, each ended by CR LF, then `appended`
// as a line of its own unless it is "".
std::string KeptContent(std::string_view text,
                        const std::function<bool(std::string_view)>& keep,
                        const std::string& appended) {
  std::string kept;
  kept.reserve(text.size() + appended.size() + 2);
  ForEachLine(text, [&](std::string_view line) {
    if (!keep(line)) return;
    kept += line;
    kept += "\r\n";
  });
  if (!appended.empty()) {
    kept += appended;
    kept += "\r\n";
  }
  return kept;
}

// True when the file at `path` holds the start of `written` and nothing
// else, that is, no other program wrote to it. A file that cannot be read is
// judged by its size; one whose size cannot be taken either, taken for ours.
bool HoldsOnlyPartOf(Env& env, const std::string& path, std::string_view written) {
  try {
    const std::string now = ReadWholeFile(env, path);
    return now.size() <= written.size() && written.substr(0, now.size()) == now;
  } catch (const Error&) {
  }
  try {
    return env.FileSize(path) <= static_cast<int64_t>(written.size());
  } catch (const Error&) {
    return true;
  }
}

}  // namespace

std::string SwapFiles::SwapPath(const std::string& name, const std::string& file) {
  return databank_.TempDir() + "\\DSP." + SwapFolder(name) + "." + file + ".TMP";
}

bool SwapFiles::WaitOnHeld(const std::string& name, const std::string& path) {
  // No swap file holds a databank without a folder, nor, before set-up has
  // found TempDir where swap files lie, one that this program could find.
  if (!HasSwapName(name) || databank_.TempDir().empty()) return false;
  const std::string held = SwapPath(name, LastPart(path));
  try {
    if (env_.LookAtName(held).kind == NameKind::kNothing) return false;
  } catch (const Error& e) {
    // Nor does a swap path that can name no file: a TempDir that is no
    // valid path or lies on a drive without a root, or a databank name with
    // characters no file name holds.
    if (e.kind() != ErrorKind::kInvalidArgument && e.kind() != ErrorKind::kPathNotFound) {
      throw;
    }
    return false;
  }
  WaitWhileSwapExists(name, held);
  return true;
}

void SwapFiles::AwaitHeldDatabank(const std::string& name, const std::string& path) {
  if (path.empty() || path.back() == '\\') return;
  for (int attempt = 1; attempt < kMaxWriteAttempts; ++attempt) {
    if (env_.FileExists(path) && env_.FileSize(path) > 0) return;
    if (!WaitOnHeld(name, path)) return;
  }
}

void SwapFiles::RefuseUntrustedSwap(const std::string& path, const std::string& swap) {
  // What is not ours is not merged, not followed and not deleted.
  if (env_.LookAtName(swap).kind == NameKind::kNothing) return;
  if (TrustedSwap(env_, swap, path)) return;
  databank_.LogDatabankIO("!!! Swap conflict [" + swap +
                          "] not a plain file of ours: left alone");
  throw Error(ErrorKind::kAccessDenied, swap + ": not a swap file of ours");
}

SwapFiles::Allocation SwapFiles::Allocate(const std::string& name) {
  SwapFolder(name);  // a name without a folder changes nothing
  Allocation allocation;
  for (int attempt = 1;; ++attempt) {
    if (attempt > kMaxWriteAttempts) throw KeptChanging(name, "its swap file");
    const std::string path = databank_.ResolveDatabankPath(name);
    const std::optional<std::string> file = env_.FindFile(path);
    if (!file && WaitOnHeld(name, path)) continue;
    allocation.swap = SwapPath(name, file.value_or(""));
    allocation.databank_found = file.has_value();
    WaitWhileSwapExists(name, allocation.swap);
    // A databank that was missing when its swap name was made may be back.
    if (file || !env_.FileExists(path)) break;
  }
  LogWhileOn(databank_,
             "Database [" + name + "] ==>> allocated swap [" + allocation.swap + "]");
  return allocation;
}

void SwapFiles::WaitWhileSwapExists(const std::string& name, const std::string& swap) {
  bool conflict = false;
  float start = 0;
  float last_report = 0;  // the first conflict is reported at once
  for (;;) {
    const NameKind kind = env_.LookAtName(swap).kind;
    if (kind == NameKind::kNothing) break;
    // No rewrite makes a link, a folder or a device: nothing to wait for.
    if (kind != NameKind::kPlainFile)
      RefuseUntrustedSwap(databank_.ResolveDatabankPath(name), swap);
    const float now = env_.SecondsSinceMidnight();
    if (!conflict) {
      conflict = true;
      start = now;
    }
    if (now - last_report > 1.0f) {
      LogWhileOn(databank_, "!!! Swap conflict [" + swap + "] Waiting...");
      last_report = static_cast<float>(RoundHalfEven(now));
    }
    if (std::fabs(now - start) > kSwapTimeout) {
      // Written whether logging is on or not: a leftover was taken in.
      const std::string recovered = SettleStaleSwap(name, swap);
      databank_.LogDatabankIO("!!! Swap conflict [" + swap + "] TIMEOUT. File removed.");
      databank_.LogDatabankIO(recovered);
      conflict = false;  // a swap that appears next gets its own 7 seconds
      continue;
    }
    // The program we wait for needs the processor to finish its rewrite.
    env_.Sleep(kSwapPoll);
  }
}

std::string SwapFiles::SettleStaleSwap(const std::string& name, const std::string& swap) {
  const std::string head = "!!! Swap conflict [" + swap + "] ";
  const std::string path = databank_.ResolveDatabankPath(name);
  RefuseUntrustedSwap(path, swap);
  if (!env_.FileExists(path)) {
    try {
      env_.RenameFile(swap, path);
      return head + "content moved back to [" + path + "]";
    } catch (const Error&) {
      // Another program settled the swap, or made the databank anew, first.
      if (!env_.FileExists(swap)) return head + "taken in by another program";
      if (!env_.FileExists(path)) throw;
    }
  }
  int recovered = 0;
  try {
    recovered = MergeSwapInto(path, swap);
    env_.DeleteFile(swap);
  } catch (const Error&) {
    if (env_.FileExists(swap)) throw;
    return head + "taken in by another program";
  }
  return head + "taken into [" + path +
         "]; lines recovered: " + std::to_string(recovered);
}

int SwapFiles::MergeSwapInto(const std::string& path, const std::string& swap) {
  std::string bank = ReadWholeFile(env_, path);
  const std::string old = ReadWholeFile(env_, swap);

  // Every writer ends its lines, so a last line without its end next to a
  // leftover swap is what a rewrite wrote when it died: a piece of a line of
  // the swap, or of the line it was adding. It goes, unless the swap holds
  // it whole; the swap's line of that key then comes back.
  bool open_line = EndsInOpenLine(bank);
  if (open_line) {
    const size_t start = LastLineStart(bank);
    const std::string_view last = std::string_view(bank).substr(start);
    bool whole = false;
    ForEachLine(old, [&](std::string_view line) { whole = whole || line == last; });
    if (!whole) {
      auto file = env_.OpenForBinary(path, ByteAccess::kReadWrite);
      file->Truncate(static_cast<int64_t>(start));
      file->Close();
      bank.resize(start);
      open_line = false;
    }
  }

  // The databank's own lines are newer and win; of the swap's, those whose
  // key the databank lacks come back, and so do lines without "=".
  std::unordered_set<std::string> keys;
  std::unordered_set<std::string> plain_lines;
  ForEachLine(bank, [&](std::string_view line) {
    if (line.find('=') == std::string_view::npos) {
      plain_lines.emplace(line);
    } else {
      keys.insert(KeyName(line));
    }
  });
  std::string added = open_line ? "\r\n" : "";
  int count = 0;
  ForEachLine(old, [&](std::string_view line) {
    if (DroppedByRewrite(line)) return;
    const bool fresh = line.find('=') == std::string_view::npos
                           ? plain_lines.emplace(line).second
                           : keys.insert(KeyName(line)).second;
    if (!fresh) return;
    added += line;
    added += "\r\n";
    ++count;
  });
  if (count > 0) {
    auto out = env_.OpenForAppend(path);
    AppendOrCutBack(env_, *out, static_cast<int64_t>(bank.size()), added);
    out->Close();
  }
  return count;
}

std::optional<RewriteNumbers> SwapFiles::RewriteKey(const std::string& name,
                                                    const std::string& path,
                                                    const std::string& key,
                                                    const std::string& value) {
  const Allocation allocation = Allocate(name);
  const std::string& swap = allocation.swap;
  if (!allocation.databank_found) {
    // The databank went since Set looked at it: a value is written by
    // looking again. Nothing is there to remove a key from, also when the
    // value is all blanks.
    if (!Trim(value).empty()) return std::nullopt;
    throw Error(ErrorKind::kFileNotFound, swap + ": no swap file was made");
  }

  const std::string line = value.empty() ? "" : Trim(key) + "=" + Trim(value);
  return Rewrite(
      path, swap,
      [&key](std::string_view old) {
        if (DroppedByRewrite(old)) return false;
        const size_t eq = old.find('=');
        return !(eq != std::string::npos && eq != 0 && EqualKeys(KeyOfLine(old), key));
      },
      line);
}

std::optional<RewriteNumbers> SwapFiles::Rewrite(
    const std::string& path, const std::string& swap,
    const std::function<bool(std::string_view)>& keep, const std::string& appended) {
  // The content is read and sorted before the databank moves: it is then
  // away from its name only while the new file is written.
  const std::optional<std::string> before = UnlessFileNotFound([&] {
    // Moving a link aside would leave the file it stands for behind, and the
    // new databank would be a copy that the link's other users never see.
    if (env_.LookAtName(path).kind == NameKind::kLink) {
      throw Error(ErrorKind::kAccessDenied,
                  path + ": the databank is a link; it is never rewritten");
    }
    std::string bytes = ReadWholeFile(env_, path);
    if (env_.FileReadOnly(path)) {
      throw Error(ErrorKind::kAccessDenied, path + ": the databank is read-only");
    }
    return bytes;
  });
  if (!before) return std::nullopt;  // the databank went
  std::string content = KeptContent(*before, keep, appended);
  try {
    // Rename never replaces: it fails when the swap path was taken meanwhile.
    env_.RenameFile(path, swap);
  } catch (const Error& e) {
    // Another program's rewrite took the swap name or the databank first.
    if (e.kind() == ErrorKind::kFileExists || e.kind() == ErrorKind::kFileNotFound) {
      return std::nullopt;
    }
    throw;
  }

  RewriteNumbers numbers;
  try {
    // Open to whom the old databank was, from the moment it exists.
    auto out = env_.OpenForAppendWith(path, env_.FilePermissions(swap));
    numbers.new_file = out->number();
    auto in = env_.OpenForBinary(swap, ByteAccess::kRead);
    numbers.swap_file = in->number();
    const std::string now = ReadAll(*in);
    in->Close();
    // Another program wrote to the databank after the first read.
    if (now != *before) content = KeptContent(now, keep, appended);
    // One write: a reader sees the new file empty or whole.
    if (!content.empty()) out->Write(content);
    out->Close();
    env_.DeleteFile(swap);
  } catch (const Error&) {
    // Another program's time-out took the swap in meanwhile: the lines it
    // added back may undo this rewrite, so the caller looks again.
    if (!env_.FileExists(swap)) return std::nullopt;
    RestoreFromSwap(path, swap, content);
    throw;
  }
  return numbers;
}

void SwapFiles::RestoreFromSwap(const std::string& path, const std::string& swap,
                                std::string_view written) {
  try {
    // A swap that another program's time-out took in is no longer ours.
    if (!env_.FileExists(swap)) return;
    // A new file that holds no more than (a part of) what this rewrite
    // wrote gives way to the old one; else the old lines it lacks are added
    // to it.
    if (env_.FileExists(path) && HoldsOnlyPartOf(env_, path, written)) {
      env_.DeleteFile(path);
    }
    if (!env_.FileExists(path)) {
      env_.RenameFile(swap, path);
      return;
    }
    MergeSwapInto(path, swap);
    env_.DeleteFile(swap);
  } catch (const Error&) {
    // The caller must see the first error. The swap still holds the previous
    // content; the next rewrite's time-out takes it in.
  }
}

std::string Databank::AllocateSwap(const std::string& name) {
  return SwapFiles(env_, *this).Allocate(name).swap;
}

}  // namespace kav
