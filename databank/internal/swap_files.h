// The swap-file protocol of the databank. A whole-file rewrite moves the
// databank aside to its swap file (TempDir\DSP.<folder>.<file>.TMP), writes
// the new file under the databank's name and deletes the swap; between
// programs that swap file is the only lock. Readers and writers wait while a
// swap stands, and one that stands longer than 7 seconds is taken for the
// leftover of a rewrite that died and taken back into the databank.
//
// Internal to the databank: built over the Databank's own operations (its
// names, TempDir and log) and the Env, with no state of its own, so an
// operation makes one where it needs it.
#ifndef DATABANK_INTERNAL_SWAP_FILES_H_
#define DATABANK_INTERNAL_SWAP_FILES_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "databank/databank.h"
#include "platform/env.h"

namespace kav {

// File numbers of a rewrite, shown in the log lines of the write.
struct RewriteNumbers {
  int new_file = 0;
  int swap_file = 0;
};

class SwapFiles {
 public:
  SwapFiles(Env& env, Databank& databank) : env_(env), databank_(databank) {}

  struct Allocation {
    std::string swap;
    bool databank_found = false;  // the swap name holds the databank's file name
  };
  // Databank::AllocateSwap, which also tells whether the databank was found.
  Allocation Allocate(const std::string& name);

  // Waits while a swap under the name the databank at `path` would give it
  // exists (a rewrite in progress, or one that died, holds the databank
  // there) and returns true; false when there is none.
  bool WaitOnHeld(const std::string& name, const std::string& path);
  // Waits, while the databank at `path` is missing or empty, on a swap file
  // that holds it (a rewrite at work, or one that died).
  void AwaitHeldDatabank(const std::string& name, const std::string& path);

  // Set's rewrite: the databank through its swap file without the lines of
  // `key`, then key=value (both trimmed) appended unless `value` is "".
  // nullopt, having changed nothing, when another program's rewrite came
  // first or the databank went: the caller looks again.
  std::optional<RewriteNumbers> RewriteKey(const std::string& name,
                                           const std::string& path,
                                           const std::string& key,
                                           const std::string& value);
  // Reads the databank at `path`, moves it to `swap`, writes the lines that
  // `keep` takes and then `appended` (unless "") in one write into a new file
  // made with the old one's permissions, and deletes the swap. nullopt as for
  // RewriteKey. A failure after the move puts the swap's lines back.
  // kAccessDenied for a databank that is a link.
  std::optional<RewriteNumbers> Rewrite(const std::string& path, const std::string& swap,
                                        const std::function<bool(std::string_view)>& keep,
                                        const std::string& appended = "");

 private:
  // The swap path of the databank `name` whose file is called `file`.
  std::string SwapPath(const std::string& name, const std::string& file);
  // Waits while a file lies at `swap`; settles one that stays too long.
  // kAccessDenied, leaving it alone, for anything else than a plain file.
  void WaitWhileSwapExists(const std::string& name, const std::string& swap);
  // Throws kAccessDenied (and logs) unless what lies at `swap` is nothing or
  // a plain file of this user or of the owner of the databank at `path`.
  void RefuseUntrustedSwap(const std::string& path, const std::string& swap);
  // What a time-out does with a leftover swap file; returns the log line
  // telling where its content went.
  std::string SettleStaleSwap(const std::string& name, const std::string& swap);
  // Appends to the databank at `path` the lines of `swap` whose key it lacks
  // (and those without "=" it lacks), after cutting off a last line without
  // its end that the swap does not hold whole (what a dying rewrite left);
  // returns how many lines came back.
  int MergeSwapInto(const std::string& path, const std::string& swap);
  // Puts the swap file's lines back after a failed rewrite that wrote (or
  // tried to write) `written`: the whole file when the new one holds nothing
  // else, else as MergeSwapInto does.
  void RestoreFromSwap(const std::string& path, const std::string& swap,
                       std::string_view written);
  Env& env_;
  Databank& databank_;
};

}  // namespace kav

#endif  // DATABANK_INTERNAL_SWAP_FILES_H_
