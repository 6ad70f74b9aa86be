#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <thread>
#include <tuple>

#include "platform/code_page.h"
#include "platform/data_dir.h"
#include "platform/posix/errno_error.h"
#include "platform/posix/host_env_impl.h"
#include "platform/user_folder.h"

namespace kav {

namespace {

// A file without write bits stands for a file marked read-only on Windows.
bool MarkedReadOnly(const struct stat& st) { return (st.st_mode & 0222) == 0; }

// Only plain files are read, written, moved or measured: a folder, a device
// or a pipe (or a link to one) is refused before anything waits on it.
Error NotPlainFile(const std::string& path) {
  return Error(ErrorKind::kAccessDenied, path + ": not a plain file");
}

// rename(2) that fails with EEXIST instead of replacing `to`. A file system
// that cannot promise that gets a hard link and an unlink, which can't
// replace either; when the old name cannot be removed, the new one goes again.
bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  if (::unlink(from.c_str()) != 0) {
    const int err = errno;
    ::unlink(to.c_str());
    errno = err;
    return false;
  }
  return true;
}

std::optional<std::string> ProcessEnv(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

DateTime FromTm(const std::tm& tm) {
  return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour,        tm.tm_min,     tm.tm_sec};
}

// Splits a Windows path into its folder part and its last part.
std::pair<std::string, std::string> SplitLast(const std::string& path) {
  size_t cut = path.find_last_of("\\/");
  if (cut == std::string::npos) {
    if (path.size() >= 2 && path[1] == ':') return {path.substr(0, 2), path.substr(2)};
    return {"", path};
  }
  return {path.substr(0, cut + 1), path.substr(cut + 1)};
}

}  // namespace

HostEnv::HostEnv(DriveMap drives, std::string program_host_dir, std::string program_name)
    : drives_(std::move(drives)),
      program_host_dir_(std::move(program_host_dir)),
      program_name_(std::move(program_name)) {}

HostEnv::~HostEnv() = default;

std::unique_ptr<Env> NewHostEnv(DriveMap drives, std::string program_host_dir,
                                std::string program_name) {
  return std::make_unique<HostEnv>(std::move(drives), std::move(program_host_dir),
                                   std::move(program_name));
}

std::unique_ptr<Env> HostEnvForThisProgram() {
#ifdef __GLIBC__
  // Blocks of 128 KB and more come from the system and go back to it when
  // freed. Left to itself, glibc raises that bound after the first large
  // free and then keeps freed megabytes in its heaps, so a program that
  // runs one large job after another would hold what the largest left.
  ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  std::string dir =
      ec ? std::filesystem::current_path(ec).string() : exe.parent_path().string();
  if (auto override_dir = ProcessEnv("KAV_PROGRAM_DIR");
      override_dir && !override_dir->empty()) {
    dir = std::filesystem::absolute(*override_dir, ec).lexically_normal().string();
  }
  // A name the code page cannot hold keeps a "?" in its place, which every
  // file named after it then refuses with a clear error.
  std::string name = CodePageForReading(exe.stem().string());
  return WithDataDir(NewHostEnv(DriveMap::FromEnvironment(ProcessEnv), dir, name),
                     UserDataHostDir(ProcessEnv));
}

// Names on this host are UTF-8; the system's are in its code page. The drive
// map's roots are host folders and stay as they are.
std::string HostEnv::HostPath(const std::string& windows_path) const {
  return drives_.ToHost(Utf8FromCodePage(windows_path));
}

std::string HostEnv::WindowsPath(const std::string& host_path) const {
  const std::string windows = drives_.ToWindows(host_path);
  return CodePageFromUtf8(windows, "host name " + CodePageForReading(windows));
}

std::string HostEnv::FileHostPath(const std::string& path) const {
  // Windows refuses these in any name; this host would make such files.
  RefuseBadName(path);
  return HostPath(path);
}

namespace {

// Whether two host names differ at most in letter case, as Windows compares
// names. A name the code page cannot hold matches only itself.
bool EqualNoCase(std::string_view a, std::string_view b) {
  const std::optional<std::string> ca = TryCodePageFromUtf8(a);
  const std::optional<std::string> cb = TryCodePageFromUtf8(b);
  if (!ca || !cb) return a == b;
  if (ca->size() != cb->size()) return false;
  for (size_t i = 0; i < ca->size(); ++i) {
    if (FoldCase(static_cast<unsigned char>((*ca)[i])) !=
        FoldCase(static_cast<unsigned char>((*cb)[i]))) {
      return false;
    }
  }
  return true;
}

// The smallest name in `folder` that `accept` takes, or nullopt.
template <typename Accept>
std::optional<std::string> FirstEntry(const std::string& folder, Accept accept) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> found;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || (found && *found <= name)) continue;
    if (accept(name)) found = name;
  }
  ::closedir(dir);
  return found;
}

}  // namespace

std::string HostEnv::ResolveCase(const std::string& host) const {
  struct stat st;
  if (host.empty() || ::lstat(host.c_str(), &st) == 0) return host;
  // Windows ignores letter case in names: a part that is not there as
  // written is the entry of its folder that differs only in case. Parts
  // below one that matches nothing stay as written (a file to make). The
  // usual case first: the folder is there as written, only the name is not.
  const size_t slash = host.rfind('/');
  if (slash != std::string::npos && slash > 0 && slash + 1 < host.size()) {
    const std::string folder = host.substr(0, slash);
    if (::lstat(folder.c_str(), &st) == 0) {
      const std::string last = host.substr(slash + 1);
      const auto match = FirstEntry(
          folder, [&](const std::string& name) { return EqualNoCase(name, last); });
      return match ? folder + "/" + *match : host;
    }
  }
  std::string resolved = host[0] == '/' ? "/" : "";
  size_t start = host[0] == '/' ? 1 : 0;
  bool matching = true;
  while (start <= host.size()) {
    size_t end = host.find('/', start);
    if (end == std::string::npos) end = host.size();
    const std::string part = host.substr(start, end - start);
    if (!part.empty()) {
      std::string next = resolved + part;
      if (matching && ::lstat(next.c_str(), &st) != 0) {
        const auto match = FirstEntry(
            resolved, [&](const std::string& name) { return EqualNoCase(name, part); });
        if (match) {
          next = resolved + *match;
        } else {
          matching = false;
        }
      }
      resolved = next;
    }
    if (end < host.size()) resolved += '/';
    start = end + 1;
  }
  return resolved;
}

std::optional<std::string> HostEnv::FindFile(const std::string& pattern) {
  const std::pair<std::string, std::string> split = SplitLast(pattern);
  const std::string& folder = split.first;
  const std::string& last = split.second;
  if (last.empty()) return std::nullopt;
  const std::string written_folder = folder.empty() ? "." : HostPath(folder);
  auto plain_file = [](const std::string& folder_path, const std::string& name) {
    struct stat st;
    return name[0] != '.' && ::stat((folder_path + "/" + name).c_str(), &st) == 0 &&
           S_ISREG(st.st_mode);
  };
  // What the folder holds is found by the name the system gives it; a host
  // name that the code page cannot hold (or that is no UTF-8) is never found.
  auto system_name = [](const std::optional<std::string>& host_name) {
    return host_name ? TryCodePageFromUtf8(*host_name) : std::nullopt;
  };
  if (last.find_first_of("*?") == std::string::npos) {
    // The name as written first: one look at the file system in the usual case.
    struct stat st;
    const std::string host_last = Utf8FromCodePage(last);
    const std::string host = written_folder + "/" + host_last;
    if (::stat(host.c_str(), &st) == 0) {
      if (last[0] != '.' && S_ISREG(st.st_mode)) return last;
      return std::nullopt;
    }
    if (errno != ENOENT && errno != ENOTDIR) throw ErrorFromErrno(errno, pattern, host);
    const std::string host_folder = ResolveCase(written_folder);
    return system_name(FirstEntry(host_folder, [&](const std::string& name) {
      return EqualNoCase(name, host_last) && plain_file(host_folder, name);
    }));
  }
  // A folder that is not there finds nothing; a name the file system
  // refuses (too long, say) is a failed search.
  const std::string host_folder = ResolveCase(written_folder);
  struct stat st;
  if (::stat(host_folder.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    throw ErrorFromErrno(errno, pattern, host_folder);
  }
  // As on Windows, "name.*" also finds "name" without an extension.
  const bool any_extension =
      last.size() >= 2 && last.compare(last.size() - 2, 2, ".*") == 0;
  const std::string stem = any_extension ? last.substr(0, last.size() - 2) : "";
  return system_name(FirstEntry(host_folder, [&](const std::string& host_name) {
    const std::optional<std::string> name = TryCodePageFromUtf8(host_name);
    if (!name) return false;
    const bool matches = WildcardMatch(last, *name) ||
                         (any_extension && name->find('.') == std::string::npos &&
                          WildcardMatch(stem, *name));
    return matches && plain_file(host_folder, host_name);
  }));
}

std::vector<std::string> HostEnv::FindNames(const std::string& pattern) {
  const std::pair<std::string, std::string> split = SplitLast(pattern);
  std::vector<std::string> names;
  if (split.second.empty()) return names;
  const std::string folder =
      ResolveCase(split.first.empty() ? "." : HostPath(split.first));
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = ::readdir(dir)) {
    const std::optional<std::string> name = TryCodePageFromUtf8(entry->d_name);
    if (name && (*name)[0] != '.' && WildcardMatch(split.second, *name)) {
      names.push_back(*name);
    }
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

NameFacts HostEnv::LookAtName(const std::string& path) {
  const std::string host = ResolveCase(FileHostPath(path));
  struct stat st;
  NameFacts facts;
  if (::lstat(host.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return facts;
    throw ErrorFromErrno(errno, path, host);
  }
  facts.kind = S_ISREG(st.st_mode)   ? NameKind::kPlainFile
               : S_ISLNK(st.st_mode) ? NameKind::kLink
                                     : NameKind::kOther;
  facts.ours = st.st_uid == ::geteuid();
  facts.owner = st.st_uid;
  return facts;
}

bool HostEnv::StatFile(std::string& host, struct stat& st) const {
  if (::stat(host.c_str(), &st) == 0) return true;
  if (errno != ENOENT && errno != ENOTDIR) return false;
  const std::string resolved = ResolveCase(host);
  if (resolved == host) {
    errno = ENOENT;
    return false;
  }
  host = resolved;
  return ::stat(host.c_str(), &st) == 0;
}

int64_t HostEnv::FileSize(const std::string& path) {
  std::string host = FileHostPath(path);
  struct stat st;
  if (!StatFile(host, st)) throw ErrorFromErrno(errno, path, host);
  if (!S_ISREG(st.st_mode)) throw NotPlainFile(path);
  return st.st_size;
}

DateTime HostEnv::FileModified(const std::string& path) {
  std::string host = FileHostPath(path);
  struct stat st;
  if (!StatFile(host, st)) throw ErrorFromErrno(errno, path, host);
  if (!S_ISREG(st.st_mode)) throw NotPlainFile(path);
  std::tm tm{};
  localtime_r(&st.st_mtime, &tm);
  return FromTm(tm);
}

std::string HostEnv::FileStamp(const std::string& path) {
  std::string host = FileHostPath(path);
  struct stat st;
  if (!StatFile(host, st)) throw ErrorFromErrno(errno, path, host);
  if (!S_ISREG(st.st_mode)) throw NotPlainFile(path);
  std::tm tm{};
  localtime_r(&st.st_mtime, &tm);
  std::string stamp = DateTimeText(FromTm(tm)) + " " + std::to_string(st.st_size);
  auto count = write_counts_.find(host);
  if (count != write_counts_.end()) stamp += " " + std::to_string(count->second);
  return stamp;
}

void HostEnv::DeleteFile(const std::string& path) {
  std::string host = FileHostPath(path);
  if (::unlink(host.c_str()) != 0) {
    const int err = errno;
    const std::string resolved = err == ENOENT ? ResolveCase(host) : host;
    if (resolved == host) throw ErrorFromErrno(err, path, host);
    if (::unlink(resolved.c_str()) != 0) throw ErrorFromErrno(errno, path, resolved);
    host = resolved;
  }
  NoteWrite(host);
}

bool HostEnv::FileReadOnly(const std::string& path) {
  std::string host = FileHostPath(path);
  struct stat st;
  if (!StatFile(host, st)) throw ErrorFromErrno(errno, path, host);
  if (MarkedReadOnly(st)) return true;
  if (::access(host.c_str(), W_OK) == 0) return false;
  if (errno == EACCES || errno == EROFS) return true;
  throw ErrorFromErrno(errno, path, host);
}

void HostEnv::RenameFile(const std::string& from, const std::string& to) {
  // The target in the case it has, if it exists: a rename onto it must fail.
  std::string host_from = FileHostPath(from);
  const std::string host_to = ResolveCase(FileHostPath(to));
  struct stat from_st;
  if (!StatFile(host_from, from_st)) {
    host_from = FileHostPath(from);
  } else if (!S_ISREG(from_st.st_mode)) {
    throw NotPlainFile(from);
  }
  if (!RenameWithoutReplacing(host_from, host_to)) {
    const int err = errno;
    if (err == EEXIST) throw Error(ErrorKind::kFileExists, to + ": file already exists");
    // Which of the two paths failed is not told; a missing source is the usual case.
    struct stat st;
    if (err == ENOENT && ::stat(host_from.c_str(), &st) == 0) {
      throw ErrorFromErrno(err, to, host_to);
    }
    throw ErrorFromErrno(err, from, host_from);
  }
  NoteWrite(host_from);
  NoteWrite(host_to);
}

void HostEnv::ReleaseFileNumber(int number) { numbers_.Give(number); }

void HostEnv::NoteWrite(const std::string& host_path) { ++write_counts_[host_path]; }

std::pair<int, std::string> HostEnv::OpenHost(const std::string& path, int flags,
                                              mode_t mode) {
  std::string host = FileHostPath(path);
  // A file that may be made is made in the case its folder and name already
  // have; one that must exist is looked for in another case only if missing.
  if (flags & O_CREAT) host = ResolveCase(host);
  struct stat st;
  if (::stat(host.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) throw NotPlainFile(path);
    // Windows writes to no file marked read-only, whoever asks: such a file
    // is refused before it is opened (an output would empty it first), also
    // to root, whom the host lets by.
    if ((flags & O_ACCMODE) != O_RDONLY && MarkedReadOnly(st)) {
      throw ErrorFromErrno(EACCES, path, host);
    }
  }
  // Not blocking: a pipe put in the file's place meanwhile must not hang the
  // open; it is refused below.
  flags |= O_CLOEXEC | O_NONBLOCK;
  int fd = ::open(host.c_str(), flags, mode);
  // A program that looks whether anyone has the file open holds a lease on
  // it for a moment, which fails a non-blocking open: try again.
  for (int tries = 0; fd < 0 && errno == EWOULDBLOCK && tries < 1000; ++tries) {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
    fd = ::open(host.c_str(), flags, mode);
  }
  if (fd < 0 && errno == ENOENT && !(flags & O_CREAT)) {
    const std::string resolved = ResolveCase(host);
    if (resolved != host) {
      host = resolved;
      fd = ::open(host.c_str(), flags, mode);
    } else {
      errno = ENOENT;
    }
  }
  if (fd < 0) throw ErrorFromErrno(errno, path, host);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = errno;
    const bool plain = S_ISREG(st.st_mode);
    ::close(fd);
    if (!plain) throw NotPlainFile(path);
    throw ErrorFromErrno(err, path, host);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return {fd, host};
}

std::unique_ptr<LineReader> HostEnv::OpenForInput(const std::string& path) {
  auto [fd, host] = OpenHost(path, O_RDONLY);
  return std::make_unique<HostLineReader>(owner(), fd, numbers_.Take(), path, host);
}

std::unique_ptr<TextWriter> HostEnv::OpenForAppend(const std::string& path) {
  auto [fd, host] = OpenHost(path, O_WRONLY | O_CREAT | O_APPEND);
  NoteWrite(host);
  return std::make_unique<HostTextWriter>(owner(), fd, numbers_.Take(), path, host,
                                          HostTextWriter::Mode::kAppend);
}

Permissions HostEnv::FilePermissions(const std::string& path) {
  std::string host = FileHostPath(path);
  struct stat st;
  if (!StatFile(host, st)) throw ErrorFromErrno(errno, path, host);
  if (!S_ISREG(st.st_mode)) throw NotPlainFile(path);
  return st.st_mode & 07777;
}

std::unique_ptr<TextWriter> HostEnv::OpenForAppendWith(const std::string& path,
                                                       Permissions permissions) {
  const mode_t mode = static_cast<mode_t>(permissions & 07777);
  int fd = -1;
  std::string host;
  try {
    // Made here with the mode (less what the umask takes, which comes back
    // before the first byte is written), or else taken as another program
    // made it meanwhile.
    std::tie(fd, host) = OpenHost(path, O_WRONLY | O_CREAT | O_EXCL | O_APPEND, mode);
  } catch (const Error& e) {
    if (e.kind() != ErrorKind::kFileExists) throw;
    return OpenForAppend(path);
  }
  if (::fchmod(fd, mode) != 0) {
    const int err = errno;
    ::close(fd);
    throw ErrorFromErrno(err, path, host);
  }
  NoteWrite(host);
  return std::make_unique<HostTextWriter>(owner(), fd, numbers_.Take(), path, host,
                                          HostTextWriter::Mode::kAppend);
}

std::unique_ptr<ByteFile> HostEnv::ClaimFile(const std::string& path) {
  auto [fd, host] = OpenHost(path, O_RDONLY);
  auto file = std::make_unique<HostByteFile>(owner(), fd, numbers_.Take(), path, host);
  if (file->OpenElsewhere()) return nullptr;
  // The program that held it may have deleted it (or put another in its
  // place) and closed it between our open and our look: then the file we
  // hold is one that nobody can take any more.
  struct stat held, named;
  if (::fstat(fd, &held) != 0 || held.st_nlink == 0 || ::stat(host.c_str(), &named) != 0 ||
      held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
    return nullptr;
  }
  return file;
}

std::unique_ptr<ByteFile> HostEnv::MoveHeld(const std::string& from,
                                            const std::string& to) {
  if (LookAtName(from).kind == NameKind::kLink) {
    throw Error(ErrorKind::kAccessDenied,
                from + ": a link; moving it would leave its file behind");
  }
  auto [fd, host] = OpenHost(from, O_RDONLY);
  auto file = std::make_unique<HostByteFile>(owner(), fd, numbers_.Take(), to, host);
  RenameFile(from, to);
  // Another program may have moved the file away and made a new one between
  // the open and the move: what moved is then that one, opened by its name.
  struct stat held, moved;
  const std::string host_to = ResolveCase(FileHostPath(to));
  if (::fstat(fd, &held) == 0 && ::stat(host_to.c_str(), &moved) == 0 &&
      (held.st_dev != moved.st_dev || held.st_ino != moved.st_ino)) {
    file.reset();
    return OpenForBinary(to, ByteAccess::kRead);
  }
  return file;
}

std::unique_ptr<TextWriter> HostEnv::OpenForOutput(const std::string& path) {
  auto [fd, host] = OpenHost(path, O_WRONLY | O_CREAT | O_TRUNC);
  NoteWrite(host);
  return std::make_unique<HostTextWriter>(owner(), fd, numbers_.Take(), path, host,
                                          HostTextWriter::Mode::kOutput);
}

std::unique_ptr<ByteFile> HostEnv::OpenForBinary(const std::string& path,
                                                 ByteAccess access) {
  const int flags = access == ByteAccess::kRead    ? O_RDONLY
                    : access == ByteAccess::kWrite ? O_WRONLY | O_CREAT
                                                   : O_RDWR | O_CREAT;
  auto [fd, host] = OpenHost(path, flags);
  if (access != ByteAccess::kRead) NoteWrite(host);
  return std::make_unique<HostByteFile>(owner(), fd, numbers_.Take(), path, host);
}

DateTime HostEnv::Now() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return FromTm(tm);
}

float HostEnv::SecondsSinceMidnight() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  localtime_r(&ts.tv_sec, &tm);
  const double seconds = tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec +
                         static_cast<double>(ts.tv_nsec) / 1e9;
  return static_cast<float>(seconds);
}

void HostEnv::Sleep(double seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

std::optional<std::string> HostEnv::GetEnvironment(const std::string& name) {
  const std::optional<std::string> value = ProcessEnv(Utf8FromCodePage(name));
  if (!value) return std::nullopt;
  return CodePageFromUtf8(*value, "environment variable " + name);
}

std::string HostEnv::ProgramDir() {
  // Asked for by every log line; the folder does not move during a run.
  if (program_dir_.empty()) program_dir_ = WindowsPath(program_host_dir_);
  return program_dir_;
}

void HostEnv::SeedRandom(double seed) { random_.seed(std::hash<double>{}(seed)); }

double HostEnv::Random() {
  // 53 random bits: uniform in [0, 1) and never 1.
  return static_cast<double>(random_() >> 11) * 0x1.0p-53;
}

}  // namespace kav
