// Swap files: the whole-file rewrite of a databank and the wait on a swap
// file that another program holds.
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <thread>

#include "databank/databank.h"
#include "platform/error.h"
#include "platform/text.h"

namespace kav {

namespace {

// How long a swap file may stand before it is taken for a leftover.
constexpr float kSwapTimeout = 7.0f;

// The folder part of a swap name: the databank's folder, "Root" for the master
// databank and for an empty folder. A ":" (a drive alone, "C:") cannot stand
// in a file name and becomes "_".
std::string SwapFolder(const std::string& name) {
  if (name == kMasterDatabank) return "Root";
  const size_t cut = name.rfind('\\');
  if (cut == std::string::npos) {
    throw Error(ErrorKind::kInvalidArgument, name + ": databank name without a folder");
  }
  const std::string dir = name.substr(0, cut);
  const size_t last = dir.rfind('\\');
  std::string folder = last == std::string::npos ? dir : dir.substr(last + 1);
  if (folder.empty()) return "Root";
  for (char& c : folder) {
    if (c == ':') c = '_';
  }
  return folder;
}

}  // namespace

std::string Databank::AllocateSwap(const std::string& name) {
  return AllocateSwapFor(name).swap;
}

Databank::SwapAllocation Databank::AllocateSwapFor(const std::string& name) {
  const std::string folder = SwapFolder(name);
  SwapAllocation allocation;
  for (;;) {
    const std::string path = ResolveDatabankPath(name);
    const std::optional<std::string> file = env_.FindFile(path);
    allocation.swap = temp_dir_ + "\\DSP." + folder + "." + file.value_or("") + ".TMP";
    allocation.databank_found = file.has_value();
    WaitWhileSwapExists(name, allocation.swap);
    // A databank that was missing when its swap name was made may have been
    // in the middle of another program's rewrite, under the full swap name.
    // Once it is back, that is the name to wait on.
    if (file || !env_.FileExists(path)) break;
  }
  Log("Database [" + name + "] ==>> allocated swap [" + allocation.swap + "]");
  return allocation;
}

void Databank::WaitWhileSwapExists(const std::string& name, const std::string& swap) {
  bool conflict = false;
  float start = 0;
  float last_report = 0;  // the first conflict is reported at once
  while (env_.FileExists(swap)) {
    const float now = env_.SecondsSinceMidnight();
    if (!conflict) {
      conflict = true;
      start = now;
    }
    if (now - last_report > 1.0f) {
      Log("!!! Swap conflict [" + swap + "] Waiting...");
      last_report = static_cast<float>(RoundHalfEven(now));
    }
    if (std::fabs(now - start) > kSwapTimeout) {
      // Written whether logging is on or not: a leftover was moved.
      const std::string where = SettleStaleSwap(name, swap);
      LogDatabankIO("!!! Swap conflict [" + swap + "] TIMEOUT. File removed.");
      LogDatabankIO(where);
      conflict = false;  // a swap that appears next gets its own 7 seconds
      continue;
    }
    // The program we wait for needs the processor to finish its rewrite.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::string Databank::SettleStaleSwap(const std::string& name, const std::string& swap) {
  // The swap may hold the only full copy of the databank: it is never deleted.
  const std::string path = ResolveDatabankPath(name);
  if (!env_.FileExists(path)) {
    env_.RenameFile(swap, path);
    return "!!! Swap conflict [" + swap + "] content moved back to [" + path + "]";
  }
  std::string aside;
  for (int n = 1;; ++n) {
    aside = swap + "." + std::to_string(n);
    if (!env_.FileExists(aside)) break;
  }
  env_.RenameFile(swap, aside);
  return "!!! Swap conflict [" + swap + "] content kept in [" + aside + "]";
}

Databank::RewriteNumbers Databank::StandardMethod(const std::string& name,
                                                  const std::string& path,
                                                  const std::string& key,
                                                  const std::string& value) {
  const SwapAllocation allocation = AllocateSwapFor(name);
  const std::string& swap = allocation.swap;
  if (!allocation.databank_found) {
    // Only a swap name that holds the file's name is the lock other programs
    // wait on: without it the databank is never moved. Nothing was moved to
    // the swap path, so a file there belongs to another program and stays.
    if (!value.empty()) {
      auto out = env_.OpenForAppend(path);
      out->WriteLine(Trim(key) + "=" + Trim(value));
      out->Close();
    }
    throw Error(ErrorKind::kFileNotFound, swap + ": no swap file was made");
  }

  const std::string line = value.empty() ? "" : Trim(key) + "=" + Trim(value);
  return RewriteThroughSwap(
      path, swap,
      [&key](const std::string& old) {
        const std::string text = Trim(old);
        if (text.empty() || text.front() == '=' || text.back() == '=') return false;
        const size_t eq = old.find('=');
        return !(eq != std::string::npos && eq != 0 && EqualKeys(KeyOfLine(old), key));
      },
      line);
}

Databank::RewriteNumbers Databank::RewriteThroughSwap(
    const std::string& path, const std::string& swap,
    const std::function<bool(const std::string&)>& keep, const std::string& appended) {
  RewriteNumbers numbers;
  // Fails when the swap path was taken meanwhile: rename never replaces.
  env_.RenameFile(path, swap);
  try {
    {
      auto out = env_.OpenForAppend(path);
      numbers.new_file = out->number();
      auto in = env_.OpenForInput(swap);
      numbers.swap_file = in->number();
      // The new file gets its lines in one write: another program that reads
      // it meanwhile sees it empty or whole, never cut at a line it looks for.
      std::string kept;
      while (!in->AtEnd()) {
        const std::string line = in->ReadLine();
        if (!keep(line)) continue;
        kept += line;
        kept += "\r\n";
      }
      in->Close();
      if (!kept.empty()) out->Write(kept);
      out->Close();
    }
    if (!appended.empty()) {
      auto out = env_.OpenForAppend(path);
      out->WriteLine(appended);
      out->Close();
    }
    env_.DeleteFile(swap);
  } catch (const Error&) {
    RestoreFromSwap(path, swap);
    throw;
  }
  return numbers;
}

void Databank::RestoreFromSwap(const std::string& path, const std::string& swap) {
  try {
    // A swap that another program's time-out moved away cannot come back:
    // then the databank keeps what this rewrite wrote.
    if (!env_.FileExists(swap)) return;
    if (env_.FileExists(path)) env_.DeleteFile(path);
    env_.RenameFile(swap, path);
  } catch (const Error&) {
    // The caller must see the first error. The swap still holds the previous
    // content; the next rewrite's time-out moves it back or aside.
  }
}

}  // namespace kav
