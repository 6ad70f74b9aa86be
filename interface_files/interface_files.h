// The interface files: queue files of entries through which programs on the
// machine pass messages, the time-stamped log writer that STATUS shares, and
// the component's path rule and set-up.
//
// One InterfaceFiles holds the component's state for the whole run. What
// callers rely on:
// - The Env and the Databank outlive it; one thread uses it.
// - Other programs share the files and take no lock: an entry is appended in
//   one write, so entries of several writers never mix; an entry appended
//   while DeleteTopEntry copies the queue is carried over until no writer
//   has the swap open. Two takers (TakeTopEntry) never take the same entry:
//   each takes the top of the file it moved aside. Two programs that read
//   with ReadTopEntry and then delete may both read the entry one deletes.
// - A swap that a taker left when it died is taken back by the next
//   operation on the queue (see TakeBackLeftSwaps).
// - Only plain files are queues: a folder, device, pipe or link to one fails
//   with kAccessDenied, and a queue that is a link is never moved.
// - Every failing step throws kav::Error unchanged; files it opened are
//   closed on every path.
#ifndef INTERFACE_FILES_INTERFACE_FILES_H_
#define INTERFACE_FILES_INTERFACE_FILES_H_

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "databank/databank.h"
#include "platform/env.h"
#include "platform/service_log.h"

namespace kav {

class QueueFilter;

class InterfaceFiles {
 public:
  InterfaceFiles(Env& env, Databank& databank);
  InterfaceFiles(const InterfaceFiles&) = delete;
  InterfaceFiles& operator=(const InterfaceFiles&) = delete;

  // --- Log writer and paths ---

  // Appends one log line to the log `log_name`: a name without ":" lies in the
  // data folder (Env::DataDir(), where the program's own logs lie), and a
  // path without "." gets ".log". Always writes.
  void WriteLog(const std::string& log_name, const std::string& message);
  // Appends `line` and CR LF to the file `path` stands for (made when missing).
  void AppendLine(const std::string& path, const std::string& line);
  // The full path of `name`: in the program folder unless it holds ":"; a path
  // starting with "\" gets InterfaceTempDir in front. The last name and its
  // path are remembered. Runs InitInterfaceFiles first while InterfaceTempDir
  // is "" and no set-up is running.
  std::string ResolveInterfacePath(const std::string& name);

  // --- Set-up ---

  // Starts "ZOP_use.log" (rotated to ".x", or deleted) and turns logging on.
  void StartInterfaceLog(bool rotate);
  // Finds InterfaceTempDir as the databank finds its own: the master
  // databank's "Temporary path", else KAV, TEMP, TMP, the data folder (then
  // stored in the master databank).
  void InitInterfaceFiles();

  // --- Entries ---

  // Appends a banner and `text` as one entry, in one write; a queue that ends
  // inside a line gets a line end first, and a write cut short is cut back.
  // Nothing for a blank name or text.
  void WriteEntry(const std::string& name, const std::string& text);
  // The lines of the top entry, each followed by CR LF; "" for an empty file.
  // kFileNotFound for a missing file.
  std::string ReadTopEntry(const std::string& name);
  // Removes the top entry by moving the file to a swap and copying the rest
  // back. On a failure after the move, the file is put back as it was when
  // nobody appended to the new one meanwhile; else both stay and the log says
  // where the entries are. A swap is deleted only once all of it was copied.
  void DeleteTopEntry(const std::string& name);
  // Removes the top entry as DeleteTopEntry does and gives its lines as
  // ReadTopEntry would: what it removes is what it read. "" for an empty
  // queue or a blank name, and then nothing is removed.
  std::string TakeTopEntry(const std::string& name);
  // Every entry's lines (each followed by CR LF), oldest first, as
  // ReadTopEntry would give them while DeleteTopEntry takes them one by one;
  // none for an empty file. Changes nothing, logs nothing.
  std::vector<std::string> ListEntries(const std::string& name);
  // A swap path for the file at `path` that no file has:
  // InterfaceTempDir\ZOP.<name>.<counter>.<random>.TMP, both numbers in hex.
  std::string FreeSwapName(const std::string& path);

  // --- State ---

  const std::string& InterfaceTempDir() const { return temp_dir_; }
  bool InterfaceLogging() const { return log_.on(); }
  bool InterfaceInitializing() const { return initializing_; }
  const std::string& LastInterfaceName() const { return last_name_; }
  const std::string& LastInterfacePath() const { return last_path_; }

 private:
  void Log(const std::string& message) {
    if (log_.on()) WriteLog("ZOP_use.log", message);
  }
  struct Rewrite;
  // DeleteTopEntry; the removed entry's lines, nullopt for an empty queue.
  // With `log_read`, the entry is logged as ReadTopEntry logs it.
  std::optional<std::string> RemoveTopEntry(const std::string& name, bool log_read);
  // Moves the queue at `path` to a fresh swap, held open, writes under its
  // name what `filter` makes of its content and of what writers append to
  // the swap meanwhile, and deletes the swap. A failure after the move puts
  // the queue back when nobody appended to the new file.
  Rewrite RewriteQueue(const std::string& path, QueueFilter& filter);
  // Puts the queue back after RewriteQueue failed past its move; `written`
  // is everything it handed to the new file.
  void RestoreFromSwap(const std::string& path, const std::string& swap,
                       const std::string& written);
  // Takes back the swaps of the queue at `path` that a taker left when it
  // died (no program holds them open): their entries go back in front of
  // the queue's own, whole, each once, and the swap is deleted. A swap that
  // is not a plain file of this user or of the queue's owner is left alone.
  void TakeBackLeftSwaps(const std::string& path);
  // The swap `swap` of the queue at `path`, claimed; nullptr when it is gone
  // or is no plain file of this user or of the queue's owner (logged).
  std::unique_ptr<ByteFile> ClaimSwap(const std::string& path, const std::string& swap);
  // The swap, claimed; nullptr once it is gone, or when another program
  // holds it for longer than a take lasts.
  std::unique_ptr<ByteFile> ClaimOrOutwait(const std::string& swap);

  Env& env_;
  Databank& databank_;
  ServiceLog log_;  // "ZOP_use.log"
  std::string temp_dir_;
  bool initializing_ = false;
  std::string last_name_;
  std::string last_path_;
  std::set<std::string> untrusted_swaps_;  // names like swaps that are not ours, logged
};

// `text` without one leading and one trailing CR LF, then without its outer
// spaces.
std::string CleanEntryText(const std::string& text);

}  // namespace kav

#endif  // INTERFACE_FILES_INTERFACE_FILES_H_
