// The Env of a Windows host: Win32 calls with UTF-16 names. Windows paths are
// used as they are, except on the drives that a test's drive map gives a
// folder of its own (KAV_DRIVE_<LETTER>).
#include "platform/host_env.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <vector>

#include "platform/code_page.h"
#include "platform/data_dir.h"
#include "platform/file_numbers.h"
#include "platform/internal/host_files.h"
#include "platform/program_main.h"
#include "platform/user_folder.h"
#include "platform/windows/win32.h"

namespace kav {

namespace {

using win32::LastError;
using win32::Narrow;
using win32::TryNarrow;
using win32::Widen;

std::optional<std::string> ProcessEnv(const std::string& name) {
  const std::wstring wide = Widen(name);
  const DWORD needed = ::GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::wstring value(needed, L'\0');
  const DWORD n = ::GetEnvironmentVariableW(wide.c_str(), value.data(), needed);
  value.resize(n);
  return Narrow(value, "environment variable " + name);
}

DateTime FromSystemTime(const SYSTEMTIME& t) {
  return DateTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

DateTime LocalTimeOf(const FILETIME& utc) {
  FILETIME local{};
  SYSTEMTIME t{};
  ::FileTimeToLocalFileTime(&utc, &local);
  ::FileTimeToSystemTime(&local, &t);
  return FromSystemTime(t);
}

// True when the host path names a drive that has no root.
bool DriveMissing(const std::string& host) {
  return host.size() >= 2 && host[1] == ':' &&
         ::GetDriveTypeW(Widen(host.substr(0, 2) + "\\").c_str()) == DRIVE_NO_ROOT_DIR;
}

// The error of the last failed call on `path` (host path `host`): a missing
// file on a drive that has no root is a missing path, as on the other hosts.
Error FailureOn(const std::string& path, const std::string& host) {
  const DWORD code = ::GetLastError();
  if ((code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) &&
      DriveMissing(host)) {
    return Error(ErrorKind::kPathNotFound, path + ": no such drive");
  }
  return win32::ErrorFromCode(code, path);
}

// Closes a handle when it goes out of scope.
struct HandleCloser {
  HANDLE handle;
  ~HandleCloser() {
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  }
};

// Frees what InitializeProcThreadAttributeList set up.
struct AttributeListCloser {
  LPPROC_THREAD_ATTRIBUTE_LIST list;
  ~AttributeListCloser() { ::DeleteProcThreadAttributeList(list); }
};

class HostEnv : public Env, private FileOwner {
 public:
  HostEnv(DriveMap drives, std::string program_host_dir, std::string program_name)
      : drives_(std::move(drives)),
        program_host_dir_(std::move(program_host_dir)),
        program_name_(std::move(program_name)) {}

  std::optional<std::string> FindFile(const std::string& pattern) override;
  std::vector<std::string> FindNames(const std::string& pattern) override;
  NameFacts LookAtName(const std::string& path) override;
  int64_t FileSize(const std::string& path) override {
    const auto data = Attributes(path);
    return static_cast<int64_t>(uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow);
  }
  DateTime FileModified(const std::string& path) override {
    return LocalTimeOf(Attributes(path).ftLastWriteTime);
  }
  std::string FileStamp(const std::string& path) override;
  void DeleteFile(const std::string& path) override;
  bool FileReadOnly(const std::string& path) override {
    return Attributes(path).dwFileAttributes & FILE_ATTRIBUTE_READONLY;
  }
  void RenameFile(const std::string& from, const std::string& to) override;
  std::unique_ptr<LineReader> OpenForInput(const std::string& path) override {
    auto [file, host] = Open(path, GENERIC_READ, OPEN_EXISTING);
    return std::make_unique<HostLineReader>(owner(), file, numbers_.Take(), path, host);
  }
  std::unique_ptr<TextWriter> OpenForAppend(const std::string& path) override {
    // A FILE_APPEND_DATA handle puts every WriteFile at the end of the file.
    auto [file, host] = Open(path, FILE_APPEND_DATA | SYNCHRONIZE, OPEN_ALWAYS);
    return std::make_unique<HostTextWriter>(owner(), file, numbers_.Take(), path, host,
                                            HostTextWriter::Mode::kAppend);
  }
  // A file made here takes its access rights from its folder, as the file it
  // replaces did; the read-only mark is not given to it (a read-only file is
  // never replaced).
  std::unique_ptr<TextWriter> OpenForAppendWith(const std::string& path,
                                                Permissions) override {
    return OpenForAppend(path);
  }
  Permissions FilePermissions(const std::string& path) override {
    return Attributes(path).dwFileAttributes & FILE_ATTRIBUTE_READONLY;
  }
  std::unique_ptr<ByteFile> ClaimFile(const std::string& path) override {
    // Shared with nobody but a delete or a move: the open fails while any
    // other handle has the file, and every other open fails while we do.
    const std::string host = FileHostPath(path);
    const HANDLE file =
        ::CreateFileW(Widen(host).c_str(), GENERIC_READ, FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      if (::GetLastError() == ERROR_SHARING_VIOLATION) return nullptr;
      throw FailureOn(path, host);
    }
    return std::make_unique<HostByteFile>(owner(), file, numbers_.Take(), path, host);
  }
  std::unique_ptr<ByteFile> MoveHeld(const std::string& from,
                                     const std::string& to) override {
    if (LookAtName(from).kind == NameKind::kLink) {
      throw Error(ErrorKind::kAccessDenied,
                  from + ": a link; moving it would leave its file behind");
    }
    // The handle shares deleting, which lets the file move while it is open.
    auto [file, host] = Open(from, GENERIC_READ, OPEN_EXISTING);
    auto held = std::make_unique<HostByteFile>(owner(), file, numbers_.Take(), to, host);
    RenameFile(from, to);
    return held;
  }
  std::unique_ptr<TextWriter> OpenForOutput(const std::string& path) override {
    auto [file, host] = Open(path, GENERIC_WRITE, CREATE_ALWAYS);
    NoteWrite(host);
    return std::make_unique<HostTextWriter>(owner(), file, numbers_.Take(), path, host,
                                            HostTextWriter::Mode::kOutput);
  }
  std::unique_ptr<ByteFile> OpenForBinary(const std::string& path,
                                          ByteAccess access) override {
    const bool write = access != ByteAccess::kRead;
    const DWORD rights = access == ByteAccess::kRead    ? GENERIC_READ
                         : access == ByteAccess::kWrite ? GENERIC_WRITE
                                                        : GENERIC_READ | GENERIC_WRITE;
    auto [file, host] = Open(path, rights, write ? OPEN_ALWAYS : OPEN_EXISTING);
    if (write) NoteWrite(host);
    return std::make_unique<HostByteFile>(owner(), file, numbers_.Take(), path, host);
  }
  int OpenFileCount() const override { return numbers_.count(); }
  std::string HostPath(const std::string& windows_path) const override {
    return drives_.ToHost(windows_path);
  }
  std::string WindowsPath(const std::string& host_path) const override {
    return drives_.ToWindows(host_path);
  }

  DateTime Now() override {
    SYSTEMTIME t{};
    ::GetLocalTime(&t);
    return FromSystemTime(t);
  }
  float SecondsSinceMidnight() override {
    SYSTEMTIME t{};
    ::GetLocalTime(&t);
    return static_cast<float>(t.wHour * 3600.0 + t.wMinute * 60.0 + t.wSecond +
                              t.wMilliseconds / 1000.0);
  }
  void Sleep(double seconds) override {
    if (seconds > 0) ::Sleep(static_cast<DWORD>(std::ceil(seconds * 1000)));
  }
  std::optional<std::string> GetEnvironment(const std::string& name) override {
    return ProcessEnv(name);
  }
  std::string ProgramDir() override {
    if (program_dir_.empty()) program_dir_ = WindowsPath(program_host_dir_);
    return program_dir_;
  }
  std::string ProgramName() override { return program_name_; }
  void SeedRandom(double seed) override { random_.seed(std::hash<double>{}(seed)); }
  double Random() override {
    // 53 random bits: uniform in [0, 1) and never 1.
    return static_cast<double>(random_() >> 11) * 0x1.0p-53;
  }
  void StartProgram(const std::string& command_line, int show) override;

  void SetMessageBoxHandler(MessageBoxHandler handler) override {
    message_box_ = std::move(handler);
  }
  void SetYieldHandler(YieldHandler handler) override { yield_ = std::move(handler); }
  void MessageBox(const std::string& title, const std::string& text) override {
    if (message_box_) {
      message_box_(title, text);
    } else {
      ::MessageBoxW(nullptr, Widen(text).c_str(), Widen(title).c_str(),
                    MB_OK | MB_ICONWARNING);
    }
  }
  void Yield() override {
    if (yield_) yield_();
  }

 private:
  void ReleaseFileNumber(int number) override { numbers_.Give(number); }
  void NoteWrite(const std::string& host_path) override {
    ++write_counts_[ToUpper(host_path)];
  }
  FileOwner& owner() { return *this; }

  // HostPath of a path to a file; kInvalidArgument for a name holding a
  // character that Windows refuses (* ? " < > |).
  std::string FileHostPath(const std::string& path) const {
    RefuseBadName(path);
    return HostPath(path);
  }
  // The attributes of the plain file at a host path; none for a missing one
  // or a folder.
  static std::optional<DWORD> PlainFileAttributes(const std::string& host) {
    const DWORD attributes = ::GetFileAttributesW(Widen(host).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return std::nullopt;
    }
    return attributes;
  }
  // The attributes of a file; kFileNotFound for a missing one or a folder.
  WIN32_FILE_ATTRIBUTE_DATA Attributes(const std::string& path) const {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    const std::string host = FileHostPath(path);
    if (!::GetFileAttributesExW(Widen(host).c_str(), GetFileExInfoStandard, &data)) {
      throw FailureOn(path, host);
    }
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      throw Error(ErrorKind::kFileNotFound, path + ": a folder, not a file");
    }
    return data;
  }
  // CreateFileW sharing reading, writing and deleting with other programs,
  // as the files here are shared; a folder is refused (kAccessDenied).
  std::pair<HANDLE, std::string> Open(const std::string& path, DWORD access,
                                      DWORD disposition) {
    const std::string host = FileHostPath(path);
    // Windows writes to no file marked read-only, whoever asks; Wine, run by
    // root, would. The mark is asked first.
    if (access & (GENERIC_WRITE | FILE_APPEND_DATA)) {
      const std::optional<DWORD> attributes = PlainFileAttributes(host);
      if (attributes && (*attributes & FILE_ATTRIBUTE_READONLY)) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        throw FailureOn(path, host);
      }
    }
    const HANDLE file =
        ::CreateFileW(Widen(host).c_str(), access,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw FailureOn(path, host);
    return {file, host};
  }

  DriveMap drives_;
  std::string program_host_dir_;
  std::string program_dir_;  // its Windows name, worked out on first use
  std::string program_name_;
  FileNumbers numbers_;
  std::map<std::string, int64_t> write_counts_;  // by upper-case host path
  std::mt19937_64 random_{5489u};
  MessageBoxHandler message_box_;
  YieldHandler yield_;
};

std::optional<std::string> HostEnv::FindFile(const std::string& pattern) {
  const size_t cut = pattern.find_last_of("\\/");
  const std::string last = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
  if (last.empty()) return std::nullopt;
  // The drive must have a root, as on the other hosts; a missing folder or
  // name finds nothing.
  const std::string host = HostPath(pattern);
  if (DriveMissing(host))
    throw Error(ErrorKind::kPathNotFound, pattern + ": no such drive");
  // A name too long for Windows is a failed search, not "nothing found".
  if (host.size() >= MAX_PATH)
    throw Error(ErrorKind::kPathNotFound, pattern + ": name too long");
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileExW(Widen(host).c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    // A folder part that is a file is refused as a bad name (123).
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ||
        code == ERROR_NO_MORE_FILES || code == ERROR_DIRECTORY ||
        code == ERROR_INVALID_NAME) {
      return std::nullopt;
    }
    throw win32::ErrorFromCode(code, pattern);
  }
  std::optional<std::string> name;
  do {
    // Folders and hidden names (a leading dot) are never found.
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (found.cFileName[0] == L'.') continue;
    // A name the code page cannot hold is never found.
    const std::optional<std::string> candidate = TryNarrow(found.cFileName);
    if (candidate && (!name || *candidate < *name)) name = candidate;
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return name;
}

std::vector<std::string> HostEnv::FindNames(const std::string& pattern) {
  std::vector<std::string> names;
  const std::string host = HostPath(pattern);
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileExW(Widen(host).c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (found.cFileName[0] == L'.') continue;  // ".", ".." and hidden names
    if (auto name = TryNarrow(found.cFileName)) names.push_back(*name);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

NameFacts HostEnv::LookAtName(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(Widen(FileHostPath(path)).c_str());
  NameFacts facts;
  if (attributes == INVALID_FILE_ATTRIBUTES) return facts;
  // Owners are not compared here: every name counts as the program user's.
  facts.ours = true;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    facts.kind = NameKind::kLink;
  } else if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) {
    facts.kind = NameKind::kOther;
  } else {
    facts.kind = NameKind::kPlainFile;
  }
  return facts;
}

std::string HostEnv::FileStamp(const std::string& path) {
  const auto data = Attributes(path);
  const uint64_t size = uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow;
  std::string stamp =
      DateTimeText(LocalTimeOf(data.ftLastWriteTime)) + " " + std::to_string(size);
  auto count = write_counts_.find(ToUpper(FileHostPath(path)));
  if (count != write_counts_.end()) stamp += " " + std::to_string(count->second);
  return stamp;
}

void HostEnv::DeleteFile(const std::string& path) {
  const std::string host = FileHostPath(path);
  if (!::DeleteFileW(Widen(host).c_str())) throw FailureOn(path, host);
  NoteWrite(host);
}

void HostEnv::RenameFile(const std::string& from, const std::string& to) {
  const std::string host_from = FileHostPath(from);
  const std::string host_to = FileHostPath(to);
  // No MOVEFILE_REPLACE_EXISTING: a name that is taken fails (183, kFileExists).
  if (!::MoveFileExW(Widen(host_from).c_str(), Widen(host_to).c_str(), 0)) {
    const bool source_missing = ::GetLastError() == ERROR_FILE_NOT_FOUND;
    throw source_missing ? FailureOn(from, host_from) : FailureOn(to, host_to);
  }
  NoteWrite(host_from);
  NoteWrite(host_to);
}

void HostEnv::StartProgram(const std::string& command_line, int show) {
  const std::optional<ProgramAndRest> split =
      SplitProgram(command_line, [this](const std::string& path) {
        try {
          return PlainFileAttributes(HostPath(path)).has_value();
        } catch (const Error&) {
          return false;  // a stretch that is no path at all
        }
      });
  if (!split) throw Error(ErrorKind::kInvalidArgument, "empty command line");
  // The program's own path goes through the drive map, in quotes; the rest
  // stays as written.
  const std::string line = "\"" + HostPath(split->program) + "\"" + split->rest;
  std::wstring wide = Widen(line);

  // The program gets none of our handles: its standard handles are NUL, and
  // the handle list lets that one handle through and no other, also none
  // that another thread makes inheritable meanwhile. A standard handle must
  // be inheritable to reach the program at all.
  SECURITY_ATTRIBUTES inheritable{};
  inheritable.nLength = sizeof inheritable;
  inheritable.bInheritHandle = TRUE;
  const HandleCloser null{::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                        OPEN_EXISTING, 0, nullptr)};
  if (null.handle == INVALID_HANDLE_VALUE) throw LastError("NUL");
  HANDLE passed = null.handle;
  SIZE_T list_size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
  std::vector<char> list_bytes(list_size);
  const auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_bytes.data());
  if (!::InitializeProcThreadAttributeList(list, 1, 0, &list_size)) {
    throw LastError(split->program);
  }
  const AttributeListCloser list_closer{list};
  if (!::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &passed,
                                   sizeof passed, nullptr, nullptr)) {
    throw LastError(split->program);
  }

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
  startup.StartupInfo.wShowWindow = static_cast<WORD>(show);
  startup.StartupInfo.hStdInput = passed;
  startup.StartupInfo.hStdOutput = passed;
  startup.StartupInfo.hStdError = passed;
  startup.lpAttributeList = list;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(nullptr, wide.data(), nullptr, nullptr, TRUE,
                        EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                        &startup.StartupInfo, &started)) {
    const DWORD code = ::GetLastError();
    // A program that is not there, in whichever folder, as on the other hosts.
    if (code == ERROR_PATH_NOT_FOUND) {
      throw Error(ErrorKind::kFileNotFound, split->program + ": file not found");
    }
    throw win32::ErrorFromCode(code, split->program);
  }
  ::CloseHandle(started.hThread);
  ::CloseHandle(started.hProcess);
}

}  // namespace

std::vector<std::string> WindowsProgramArguments(int argc, wchar_t** argv) {
  for (FILE* stream : {stdin, stdout, stderr}) ::_setmode(::_fileno(stream), _O_BINARY);
  // The tools speak UTF-8 on every host; a console is told so.
  ::SetConsoleOutputCP(CP_UTF8);
  ::SetConsoleCP(CP_UTF8);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(win32::Utf8Of(argv[i]));
  return args;
}

std::unique_ptr<Env> NewHostEnv(DriveMap drives, std::string program_host_dir,
                                std::string program_name) {
  return std::make_unique<HostEnv>(std::move(drives), std::move(program_host_dir),
                                   std::move(program_name));
}

std::unique_ptr<Env> HostEnvForThisProgram() {
  std::wstring exe(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n =
        ::GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
    if (n < exe.size()) {
      exe.resize(n);
      break;
    }
    exe.resize(exe.size() * 2);
  }
  // A folder the code page cannot hold is taken by its short name, which
  // Windows keeps in ASCII where it keeps one at all.
  std::optional<std::string> held = TryNarrow(exe);
  if (!held) {
    std::wstring short_name(MAX_PATH, L'\0');
    const DWORD n = ::GetShortPathNameW(exe.c_str(), short_name.data(),
                                        static_cast<DWORD>(short_name.size()));
    if (n > 0 && n < short_name.size()) {
      short_name.resize(n);
      held = TryNarrow(short_name);
    }
  }
  const std::string path =
      held ? *held : CodePageForReading(std::u16string(exe.begin(), exe.end()));
  const size_t cut = path.find_last_of("\\/");
  std::string dir = path.substr(0, cut);
  if (dir.size() == 2 && dir[1] == ':') dir += '\\';  // a drive's root keeps its "\"
  std::string name = path.substr(cut + 1);
  if (const size_t dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
  // The folders the environment names, as far as the code page can hold
  // them: one it cannot (a user folder in Cyrillic, say) counts as not set,
  // and the program starts all the same.
  const DriveMap::Lookup folder_env = [](const std::string& variable) {
    try {
      return ProcessEnv(variable);
    } catch (const Error&) {
      return std::optional<std::string>();
    }
  };
  if (auto override_dir = folder_env("KAV_PROGRAM_DIR");
      override_dir && !override_dir->empty()) {
    dir = *override_dir;
  }
  return WithDataDir(NewHostEnv(DriveMap::FromEnvironment(folder_env), dir, name),
                     UserDataHostDir(folder_env));
}

}  // namespace kav
