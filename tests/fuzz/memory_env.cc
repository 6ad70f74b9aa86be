/*
 * Implements MemoryEnv's file services over a map from upper-cased path to shared File records.
 * Lookups go through Existing, which throws kFileNotFound, or Made, which creates an empty record.
 * Each open file holds a shared_ptr to its record and takes a number from the env's FileNumbers
 * pool, giving it back on Close or destruction; that is what OpenFileCount counts. Every change
 * bumps the record's changes counter, which FileStamp reports. Listings scan the whole map, match
 * the folder part without regard to case, and skip names that begin with '.'.
 */
#include "tests/fuzz/memory_env.h"

#include <algorithm>

#include "platform/error.h"
#include "platform/host_env.h"
#include "platform/text.h"

namespace kav::fuzz {

namespace {

// The text before the last backslash: "C:\Tmp\a.txt" gives "C:\Tmp". A path with no backslash
// gives "", which is the folder of bare names.
std::string Folder(const std::string& path) {
  const size_t cut = path.rfind('\\');
  return cut == std::string::npos ? "" : path.substr(0, cut);
}

// The text after the last backslash: "C:\Tmp\a.txt" gives "a.txt". A path with no backslash comes
// back whole.
std::string LastPart(const std::string& path) {
  const size_t cut = path.rfind('\\');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Shared base of the open files. number_ 0 marks the file closed, and RequireOpen checks it before
// each access.
template <typename Interface>
class MemoryFile : public Interface {
 public:
  MemoryFile(MemoryEnv& env, std::shared_ptr<MemoryEnv::File> file, std::string path)
      : env_(env),
        file_(std::move(file)),
        path_(std::move(path)),
        number_(env.numbers().Take()) {}
  // Close gives the number back only once. A second Close, or the destructor after Close, finds
  // number_ at 0 and does nothing.
  ~MemoryFile() override { MemoryFile::Close(); }
  void Close() override {
    if (number_ == 0) return;
    env_.numbers().Give(number_);
    number_ = 0;
  }
  int number() const override { return number_; }
  const std::string& path() const override { return path_; }

 protected:
  void RequireOpen() const {
    if (number_ == 0) throw Error(ErrorKind::kIoError, path_ + ": file is closed");
  }
  MemoryEnv& env_;
  std::shared_ptr<MemoryEnv::File> file_;
  std::string path_;
  int number_;
};

class MemoryLineReader : public MemoryFile<LineReader> {
 public:
  using MemoryFile::MemoryFile;
  bool AtEnd() override {
    RequireOpen();
    return next_ >= file_->bytes.size();
  }
  // A line ends at CR, LF or CRLF, so "a\r\nb\rc" reads as "a", "b", "c". A final terminator
  // leaves no empty last line, because next_ then equals the size and AtEnd is true.
  std::string ReadLine() override {
    if (AtEnd()) throw Error(ErrorKind::kIoError, path_ + ": input past end of file");
    const std::string& bytes = file_->bytes;
    line_start_ = static_cast<int64_t>(next_);
    const size_t end = bytes.find_first_of("\r\n", next_);
    if (end == std::string::npos) {
      std::string line = bytes.substr(next_);
      next_ = bytes.size();
      return line;
    }
    std::string line = bytes.substr(next_, end - next_);
    // The bounds check keeps a CR that is the last byte from reading past the end; that CR ends
    // the line alone.
    const bool crlf =
        bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n';
    next_ = end + (crlf ? 2 : 1);
    return line;
  }
  int64_t LineStart() const override { return line_start_; }
  int64_t Position() const override { return static_cast<int64_t>(next_); }

 private:
  size_t next_ = 0;
  int64_t line_start_ = 0;
};

class MemoryTextWriter : public MemoryFile<TextWriter> {
 public:
  using MemoryFile::MemoryFile;
  void Write(std::string_view text) override {
    RequireOpen();
    file_->bytes += text;
    ++file_->changes;
  }
};

class MemoryByteFile : public MemoryFile<ByteFile> {
 public:
  MemoryByteFile(MemoryEnv& env, std::shared_ptr<MemoryEnv::File> file, std::string path,
                 bool writable)
      : MemoryFile(env, std::move(file), std::move(path)), writable_(writable) {}
  int64_t Size() override {
    RequireOpen();
    return static_cast<int64_t>(file_->bytes.size());
  }
  int64_t Position() const override { return position_; }
  // Seek takes any position. Read there gives 0 bytes, and Write there grows the file with NUL
  // padding: at position 10 of a 4-byte file, writing "ab" gives 12 bytes, with bytes 4 to 9 all
  // NUL.
  void Seek(int64_t position) override { position_ = position; }
  size_t Read(char* buffer, size_t count) override {
    RequireOpen();
    const size_t at = static_cast<size_t>(position_);
    if (at >= file_->bytes.size()) return 0;
    const size_t n = std::min(count, file_->bytes.size() - at);
    std::copy_n(file_->bytes.data() + at, n, buffer);
    position_ += static_cast<int64_t>(n);
    return n;
  }
  void Write(std::string_view bytes) override {
    RequireWritable();
    const size_t at = static_cast<size_t>(position_);
    if (file_->bytes.size() < at + bytes.size()) file_->bytes.resize(at + bytes.size());
    std::copy(bytes.begin(), bytes.end(),
              file_->bytes.begin() + static_cast<ptrdiff_t>(at));
    position_ += static_cast<int64_t>(bytes.size());
    ++file_->changes;
  }
  bool OpenElsewhere() override { return false; }
  // Only shrinks: a size at or above the current one changes neither the bytes nor the changes
  // count.
  void Truncate(int64_t size) override {
    RequireWritable();
    if (static_cast<size_t>(size) < file_->bytes.size()) {
      file_->bytes.resize(static_cast<size_t>(size));
      ++file_->changes;
    }
  }

 private:
  void RequireWritable() const {
    RequireOpen();
    if (!writable_) throw Error(ErrorKind::kAccessDenied, path_ + ": opened for reading");
  }
  bool writable_;
  int64_t position_ = 0;
};

}  // namespace

// Keeps an existing record, so files already open on the path see the new bytes.
void MemoryEnv::Put(const std::string& path, std::string bytes) {
  auto file = Made(path);
  file->bytes = std::move(bytes);
  ++file->changes;
}

std::optional<std::string> MemoryEnv::Get(const std::string& path) const {
  auto it = files_.find(ToUpper(path));
  if (it == files_.end()) return std::nullopt;
  return it->second->bytes;
}

std::shared_ptr<MemoryEnv::File> MemoryEnv::Existing(const std::string& path) {
  RefuseBadName(path);
  auto it = files_.find(ToUpper(path));
  if (it == files_.end()) throw Error(ErrorKind::kFileNotFound, path + ": no such file");
  return it->second;
}

// A new record takes the last part of the path as given, while the map key is upper-cased. An
// existing record keeps the name it was stored with.
std::shared_ptr<MemoryEnv::File> MemoryEnv::Made(const std::string& path) {
  RefuseBadName(path);
  auto& slot = files_[ToUpper(path)];
  if (!slot) slot = std::make_shared<File>(File{LastPart(path), "", 0});
  return slot;
}

// Returns the first match in map order, which is the order of upper-case paths, not of names.
std::optional<std::string> MemoryEnv::FindFile(const std::string& pattern) {
  const std::string folder = ToUpper(Folder(pattern));
  const std::string wanted = LastPart(pattern);
  for (const auto& [key, file] : files_) {
    if (ToUpper(Folder(key)) != folder) continue;
    if (file->name.empty() || file->name[0] == '.') continue;
    if (WildcardMatch(wanted, file->name)) return file->name;
  }
  return std::nullopt;
}

std::vector<std::string> MemoryEnv::FindNames(const std::string& pattern) {
  const std::string folder = ToUpper(Folder(pattern));
  const std::string wanted = LastPart(pattern);
  std::vector<std::string> names;
  for (const auto& [key, file] : files_) {
    if (ToUpper(Folder(key)) != folder) continue;
    if (file->name.empty() || file->name[0] == '.') continue;
    if (WildcardMatch(wanted, file->name)) names.push_back(file->name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Only paths in the map are reported as plain files; any other path gets default NameFacts.
NameFacts MemoryEnv::LookAtName(const std::string& path) {
  NameFacts facts;
  if (files_.count(ToUpper(path))) facts = NameFacts{NameKind::kPlainFile, true, 0};
  return facts;
}

int64_t MemoryEnv::FileSize(const std::string& path) {
  return static_cast<int64_t>(Existing(path)->bytes.size());
}

DateTime MemoryEnv::FileModified(const std::string& path) {
  Existing(path);
  return Now();
}

// The clock stands still, so a rewrite that keeps the size changes the stamp only through the
// changes count.
std::string MemoryEnv::FileStamp(const std::string& path) {
  auto file = Existing(path);
  return DateTimeText(Now()) + " " + std::to_string(file->bytes.size()) + " " +
         std::to_string(file->changes);
}

// Open files keep their shared_ptr, so they still reach the record's bytes after the delete.
void MemoryEnv::DeleteFile(const std::string& path) {
  Existing(path);
  files_.erase(ToUpper(path));
}

bool MemoryEnv::FileReadOnly(const std::string& path) {
  Existing(path);
  return false;
}

// A target that differs from the source only in case is already a key, so it fails with
// kFileExists.
void MemoryEnv::RenameFile(const std::string& from, const std::string& to) {
  auto file = Existing(from);
  RefuseBadName(to);
  if (files_.count(ToUpper(to))) {
    throw Error(ErrorKind::kFileExists, to + ": file already exists");
  }
  files_.erase(ToUpper(from));
  file->name = LastPart(to);
  files_[ToUpper(to)] = file;
}

std::unique_ptr<LineReader> MemoryEnv::OpenForInput(const std::string& path) {
  return std::make_unique<MemoryLineReader>(*this, Existing(path), path);
}

std::unique_ptr<TextWriter> MemoryEnv::OpenForAppend(const std::string& path) {
  return std::make_unique<MemoryTextWriter>(*this, Made(path), path);
}

// Empties the existing record in place, so other handles open on it see it emptied.
std::unique_ptr<TextWriter> MemoryEnv::OpenForOutput(const std::string& path) {
  auto file = Made(path);
  file->bytes.clear();
  ++file->changes;
  return std::make_unique<MemoryTextWriter>(*this, file, path);
}

// Opening for reading needs an existing file; any other access makes the file if it is missing.
std::unique_ptr<ByteFile> MemoryEnv::OpenForBinary(const std::string& path,
                                                   ByteAccess access) {
  const bool writable = access != ByteAccess::kRead;
  return std::make_unique<MemoryByteFile>(*this, writable ? Made(path) : Existing(path),
                                          path, writable);
}

}  // namespace kav::fuzz
