// The databank service: named text files of "key=value" lines shared with
// other programs on the machine, with small in-memory caches, in-place
// rewriting of values, swap files for whole-file rewrites (which double as a
// machine-wide lock) and an input/output log.
//
// One Databank holds the component's state for the whole run; it touches the
// host only through the Env it is built on. What callers rely on:
// - The Env outlives the Databank.
// - One thread: a Databank is used by the thread that built it.
// - Other programs share the files: a databank can change between two calls,
//   and the caches check a file's stamp before they answer. Between programs
//   the swap file of a rewrite is the only lock.
// - Every failing file step throws kav::Error unchanged to the caller; what
//   the operation wrote before stays written, and files it opened are closed
//   on every path.
#ifndef DATABANK_DATABANK_H_
#define DATABANK_DATABANK_H_

#include <cstdint>
#include <string>
#include <vector>

#include "databank/caches.h"
#include "databank/format.h"
#include "platform/env.h"
#include "platform/error.h"
#include "platform/service_log.h"

namespace kav {

// The databank every program of the machine shares.
inline constexpr const char* kMasterDatabank = "C:\\FileLoc";

// How often a write looks at a databank again when other programs keep
// changing it (or a swap keeps coming back) before it gives up with kIoError.
inline constexpr int kMaxWriteAttempts = 200;

// The number after the leading letters of `text` (from its first byte below
// "A"), rounded half to even; 0 when every byte is a letter or above.
// kOverflow past 32 bits.
int32_t NumberAfterLetters(const std::string& text);

// The temporary folder when the master databank names none: the environment
// variable KAV, TEMP or TMP (the first that is set and not empty), else the
// data folder (Env::DataDir()): swap files are made there, so it must be a
// folder the program can write.
std::string FallbackTempDir(Env& env);

class Databank {
 public:
  explicit Databank(Env& env);
  Databank(const Databank&) = delete;
  Databank& operator=(const Databank&) = delete;

  // --- Names and log ---

  // The file path `name` stands for: relative names lie in the program folder
  // once set-up has run; a name starting with "\" gets TempDir in front. The
  // last name and its path are remembered. Runs InitDatabank first while
  // TempDir is "" and no set-up is running.
  std::string ResolveDatabankPath(const std::string& name);
  // Appends one line to "Database_IO.log" in the data folder, whether
  // logging is on or not.
  void LogDatabankIO(const std::string& message);
  // Starts a fresh log (rotated to "Database_IO.log.x", or deleted) and turns
  // logging on. A failure leaves logging as it was.
  void StartDatabankLog(bool rotate);

  // --- Caches ---

  // Modification time to the second, a space, the size (and this program's
  // own write count, see Env::FileStamp), trimmed. kFileNotFound when missing.
  std::string FileStamp(const std::string& path);
  void ClearCaches();
  void ForgetDatabank(const std::string& name);

  // --- Reading and writing entries ---

  // The trimmed value of `key` in the databank `name`; "" when the databank is
  // missing or empty, or the key is absent or empty. An entry found with an
  // empty value is removed from the file. A databank found missing, empty or
  // without the key while its swap file lies beside it is waited for as a
  // rewrite waits (a swap that stays too long is taken back) and read again:
  // no answer comes from a databank that a rewrite has moved aside.
  std::string Query(const std::string& name, const std::string& key);
  // Writes `value` for `key`: nothing when already recorded, an appended line
  // for a new key, the value written in place when it fits, else a rewrite
  // through a swap file. A value that is empty after trimming removes the key.
  // Every write is checked afterwards and done again when another program
  // changed the file meanwhile (at most kMaxWriteAttempts looks).
  // kInvalidArgument for a key holding "=", CR or LF and a value holding CR
  // or LF: they would break the line apart. kAccessDenied for a rewrite of a
  // read-only databank.
  void Set(const std::string& name, const std::string& key, const std::string& value);
  void RemoveEntry(const std::string& name, const std::string& key);
  // --- Line access and reverse look-up ---

  // The entry on line `line` (from 1; every line counts) of the databank
  // `name`, key and value trimmed; the empty entry when that line holds no
  // entry or does not exist, or the databank is missing or empty. Answers
  // from the line cache while the file keeps its stamp.
  DatabankEntry QueryByLineNumber(const std::string& name, int32_t line);
  // The number of lines, a last empty line not counted; 0 for an empty file.
  // kFileNotFound for a missing databank.
  int32_t CountLines(const std::string& name);
  // The key of the last entry whose value contains `text` (trimmed, any
  // letter case); "" when none does or the databank is missing.
  std::string FindEntry(const std::string& name, const std::string& text);

  // --- Serial lists: values under Item1, Item2, ... without gaps ---

  // The lowest number from 1 whose key has no value (a Query each, until
  // the serial cache knows). kFileNotFound for a missing databank.
  int32_t NextFreeSerial(const std::string& name, const std::string& serial);
  // `value` under the next free number.
  void AppendSerial(const std::string& name, const std::string& serial,
                    const std::string& value);
  // `value`, as passed, under `serial` (trimmed) + `number`, replacing every
  // line of that key.
  void SimpleAddSerial(const std::string& name, const std::string& serial,
                       const std::string& value, int32_t number);
  // The key of the last entry whose key holds `serial` and whose value is
  // `value` (both trimmed, any letter case); "" when none.
  std::string FindSerial(const std::string& name, const std::string& serial,
                         const std::string& value);
  // The number of FindSerial's key after the serial name's length; 0 when none.
  int32_t SerialNumberOf(const std::string& name, const std::string& serial,
                         const std::string& value);
  // Removes `value` from the list, the last value taking its place; nothing
  // when no serial of the list holds it.
  void RemoveSerial(const std::string& name, const std::string& serial,
                    const std::string& value);
  // Removes every entry whose key holds `serial`, through a swap file.
  void RemoveAllSerials(const std::string& name, const std::string& serial);

  // --- Internal flags and free names ---

  // Makes a missing databank with "INTERNAL FLAG = EXISTS!" and "TDS = <time>
  // <date>"; gives an existing one a "TDS" (its modification time) and the
  // flag "EXISTS!" where they are missing.
  void EnsureDatabank(const std::string& name);
  // Deletes the databank, or only flags it "DELETED!" when it holds
  // "Unreal delete" = "YES"; nothing for a missing one.
  void DeleteDatabank(const std::string& name);
  // `directory`, a "\" unless it ends with one, and the first number from 1
  // at which no file exists.
  std::string FreeNumberedName(const std::string& directory);

  // Every entry line of the databank `name`, in file order, read past the
  // caches and without log lines; none when the databank is missing. A
  // databank held in its swap file is read once it is back, as Query does.
  std::vector<DatabankEntry> ReadEntries(const std::string& name);

  // --- Swap files ---

  // The swap path of the databank `name` (TempDir\DSP.<folder>.<file>.TMP),
  // returned once no file lies there. A swap that stays longer than 7 seconds
  // is taken for a leftover of a rewrite that died: it goes back to the
  // databank's path when the databank is missing; else every line of it whose
  // key the databank lacks is added to the databank, and it is deleted. The
  // swap of a missing databank is looked for under the databank's own name.
  // Only a plain file of this user or of the databank's owner is taken for a
  // swap: anything else under the swap's name fails with kAccessDenied and is
  // left alone. kInvalidArgument for a name without a folder part.
  std::string AllocateSwap(const std::string& name);

  // --- Set-up ---

  // Finds TempDir (master databank, then KAV, TEMP, TMP, the data folder;
  // a value not found in the master databank is stored there) and the run path.
  void InitDatabank();

  // --- State ---

  const std::string& TempDir() const { return temp_dir_; }
  const std::string& DatabankRunPath() const { return run_path_; }
  bool DatabankLogging() const { return log_.on(); }
  bool DatabankInitializing() const { return initializing_; }
  const std::string& LastDatabankName() const { return last_name_; }
  const std::string& LastDatabankPath() const { return last_path_; }
  // The five caches; the line and serial operations fill their own.
  DatabankCaches& caches() { return caches_; }
  const DatabankCaches& caches() const { return caches_; }

 private:
  Env& env_;
  std::string temp_dir_;
  std::string run_path_;
  bool initializing_ = false;
  std::string last_name_;
  std::string last_path_;
  DatabankCaches caches_;
  ServiceLog log_;  // "Database_IO.log"
};

}  // namespace kav

#endif  // DATABANK_DATABANK_H_
