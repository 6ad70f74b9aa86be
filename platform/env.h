// The seam over the host: the only way any module touches files, the clock,
// the environment, random numbers, other programs and the window system.
// Every service receives an Env by reference when it is built and keeps it;
// only main() and the tools make the real one (see host_env.h). Tests wrap
// an Env in another (see env_wrapper.h) to fake or fail parts of it.
//
// What every caller relies on:
// - Paths are Windows paths ("C:\FileLoc"); the Env translates them.
// - Every failing call throws kav::Error with its kind and the host's message.
// - An Env outlives every service built on it and every file it opened.
// - One thread: an Env and everything built on it are used by one thread.
// - Other programs share the files: anything on disk can change between two
//   calls, and no call locks anything.
#ifndef PLATFORM_ENV_H_
#define PLATFORM_ENV_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"

namespace kav {

// kWrite opens a file only for writing: one that may be written but not read
// can still be a destination.
enum class ByteAccess { kRead, kWrite, kReadWrite };

// Who may read and write a file, as the host keeps it; see FilePermissions.
using Permissions = uint32_t;

// What a name stands for, a link not followed.
enum class NameKind { kNothing, kPlainFile, kLink, kOther };  // kOther: a folder, device, pipe

struct NameFacts {
  NameKind kind = NameKind::kNothing;
  bool ours = false;   // the user this program runs as owns it
  uint64_t owner = 0;  // the host's id of its owner (0 where the host has none)
};

class Env {
 public:
  Env() = default;
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;
  virtual ~Env() = default;

  // --- Files ---

  // The name (last part only) of the first plain file that `pattern` finds:
  // `*` and `?` may stand in its last part; folders and hidden files (a
  // leading dot) are never found. nullopt when nothing matches (also when
  // the folder does not exist); kPathNotFound for a drive that has no root.
  virtual std::optional<std::string> FindFile(const std::string& pattern) = 0;
  bool FileExists(const std::string& pattern) { return FindFile(pattern).has_value(); }
  // Every name that `pattern` finds, sorted, whatever it stands for (plain
  // file, link, folder ...): `*` and `?` may stand in its last part; hidden
  // names (a leading dot) are left out. None when the folder does not exist.
  virtual std::vector<std::string> FindNames(const std::string& pattern) = 0;
  // What `path` itself is, a link not followed.
  virtual NameFacts LookAtName(const std::string& path) = 0;

  // The calls below fail with kInvalidArgument for a name holding a character
  // that Windows refuses in names (* ? " < > |), kFileNotFound for a missing
  // file, and kAccessDenied for a name that is not a plain file (a folder, a
  // device, a pipe, or a link to one): only plain files are ever read,
  // written, moved or measured.
  virtual int64_t FileSize(const std::string& path) = 0;
  virtual DateTime FileModified(const std::string& path) = 0;
  // The modification date and time to the second, a space and the size; once
  // this program has changed the file, also a space and the count of its
  // changes, so that two states the program made never share a stamp.
  virtual std::string FileStamp(const std::string& path) = 0;


  virtual void DeleteFile(const std::string& path) = 0;
  // Who may read and write the file, as the host keeps it (this host: its
  // mode bits; Windows: the read-only mark), for a file made in its place.
  virtual Permissions FilePermissions(const std::string& path) = 0;
  // True when the file may not be written: marked read-only (no write
  // permission for anyone), or not writable by this program.
  virtual bool FileReadOnly(const std::string& path) = 0;
  // A move within a volume. Fails (kFileExists) when `to` exists: it never
  // replaces a file.
  virtual void RenameFile(const std::string& from, const std::string& to) = 0;

  // Reading lines; kFileNotFound for a missing file.
  virtual std::unique_ptr<LineReader> OpenForInput(const std::string& path) = 0;
  // Appending; a missing file is created.
  virtual std::unique_ptr<TextWriter> OpenForAppend(const std::string& path) = 0;
  // As OpenForAppend; a file it makes has `permissions` (see FilePermissions)
  // from the moment it exists, so that a file made to replace another is
  // never open to more users than the one it replaces.
  virtual std::unique_ptr<TextWriter> OpenForAppendWith(const std::string& path,
                                                        Permissions permissions) = 0;
  // Writing a fresh file: created, or emptied when it exists.
  virtual std::unique_ptr<TextWriter> OpenForOutput(const std::string& path) = 0;
  // Bytes at a position. kWrite and kReadWrite create a missing file and empty
  // nothing.
  virtual std::unique_ptr<ByteFile> OpenForBinary(const std::string& path,
                                                  ByteAccess access) = 0;
  // The file for reading, when no other open file (of any program, this one
  // included) has it open; nullptr when one has, or when the file went
  // meanwhile. While the returned file is open, no other ClaimFile of the
  // same file succeeds, in any program: the claim makes one program the only
  // one to act on a file left behind.
  virtual std::unique_ptr<ByteFile> ClaimFile(const std::string& path) = 0;
  // Moves the file at `from` to `to` as RenameFile does and gives it open for
  // reading, held from before the move, so that no ClaimFile of it succeeds
  // at any moment. kAccessDenied for a link at `from`: moving it would leave
  // the file it stands for behind.
  virtual std::unique_ptr<ByteFile> MoveHeld(const std::string& from,
                                             const std::string& to) = 0;
  // How many files this Env has open now.
  virtual int OpenFileCount() const = 0;

  // Host path of a Windows path (kPathNotFound for a drive without a root),
  // and the Windows name of a host path.
  virtual std::string HostPath(const std::string& windows_path) const = 0;
  virtual std::string WindowsPath(const std::string& host_path) const = 0;

  // --- Clock ---

  virtual DateTime Now() = 0;
  // Seconds since midnight, single precision as the log lines show it.
  virtual float SecondsSinceMidnight() = 0;
  // Lets `seconds` pass; no window event runs meanwhile.
  virtual void Sleep(double seconds) = 0;

  // --- Environment and program ---

  virtual std::optional<std::string> GetEnvironment(const std::string& name) = 0;
  // Folder of the program file as a Windows path, without a trailing "\"
  // (a drive's root keeps its "\"); name of the program file without extension.
  virtual std::string ProgramDir() = 0;
  virtual std::string ProgramName() = 0;
  // Folder where the program writes the files it keeps for itself (its logs,
  // its settings databank), as a Windows path like ProgramDir(). The host's
  // Env of a program (HostEnvForThisProgram) gives the program folder when a
  // file can be made there, else the user's own folder for such files (see
  // data_dir.h); an Env without one gives the program folder.
  virtual std::string DataDir() { return ProgramDir(); }

  // Numbers in [0, 1); the same seed gives the same sequence.
  virtual void SeedRandom(double seed) = 0;
  virtual double Random() = 0;

  // Starts a program from a Windows command line without a shell and without
  // waiting. `show` is the Windows show-window code. The program gets none of
  // this program's files or handles: its standard input, output and error are
  // the null device, so it holds no pipe or terminal of ours open.
  virtual void StartProgram(const std::string& command_line, int show) = 0;

  // --- Window system: callbacks the window fills in ---

  using MessageBoxHandler =
      std::function<void(const std::string& title, const std::string& text)>;
  using YieldHandler = std::function<void()>;
  // Without a handler a yield does nothing, and a message box is the host's
  // own where it has one (Windows: MessageBoxW), else nothing.
  virtual void SetMessageBoxHandler(MessageBoxHandler handler) = 0;
  virtual void SetYieldHandler(YieldHandler handler) = 0;

  // A modal box with a warning icon and one OK button.
  virtual void MessageBox(const std::string& title, const std::string& text) = 0;
  // Lets pending window events run.
  virtual void Yield() = 0;
};

// True when what lies at `swap` may be taken for a swap file of ours: a plain
// file (not a link) of the user this program runs as, or of the owner of the
// file at `owner_of`. The temporary folder is shared by every user of the
// machine: anything else there may have been put by another user.
inline bool TrustedSwap(Env& env, const std::string& swap, const std::string& owner_of) {
  const NameFacts facts = env.LookAtName(swap);
  if (facts.kind != NameKind::kPlainFile) return false;
  if (facts.ours) return true;
  const NameFacts owner = env.LookAtName(owner_of);
  return owner.kind != NameKind::kNothing && owner.owner == facts.owner;
}

}  // namespace kav

#endif  // PLATFORM_ENV_H_
