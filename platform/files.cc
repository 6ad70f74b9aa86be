#include "platform/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/error.h"

namespace kav {

namespace {
constexpr size_t kChunk = 1 << 16;
}

OpenFile::OpenFile(FileOwner& owner, int fd, int number, std::string windows_path,
                   std::string host_path)
    : owner_(owner),
      fd_(fd),
      number_(number),
      windows_path_(std::move(windows_path)),
      host_path_(std::move(host_path)) {}

OpenFile::~OpenFile() {
  if (fd_ >= 0) {
    ::close(fd_);
    owner_.ReleaseFileNumber(number_);
  }
}

void OpenFile::Close() {
  if (fd_ < 0) return;
  struct Release {
    OpenFile* file;
    ~Release() {
      ::close(file->fd_);
      file->fd_ = -1;
      file->owner_.ReleaseFileNumber(file->number_);
    }
  } release{this};
  Flush();
}

void OpenFile::RequireOpen() const {
  if (fd_ < 0) throw Error(ErrorKind::kIoError, windows_path_ + ": file is closed");
}

void OpenFile::Fail(int err) const {
  throw ErrorFromErrno(err, windows_path_, host_path_);
}

void OpenFile::WriteAll(std::string_view bytes, int64_t offset) {
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
    offset += n;
  }
}

size_t OpenFile::ReadAt(char* buffer, size_t count, int64_t offset) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n =
        ::pread(fd_, buffer + done, count - done, offset + static_cast<int64_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

bool LineReader::Fill() {
  if (eof_) return false;
  // Keep the unread tail, read the next chunk behind it.
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(next_));
  offset_ += static_cast<int64_t>(next_);
  next_ = 0;
  const size_t old_size = buffer_.size();
  buffer_.resize(old_size + kChunk);
  const size_t n =
      ReadAt(buffer_.data() + old_size, kChunk, offset_ + static_cast<int64_t>(old_size));
  buffer_.resize(old_size + n);
  if (n == 0) eof_ = true;
  return n > 0;
}

bool LineReader::AtEnd() {
  RequireOpen();
  if (next_ < buffer_.size()) return false;
  return !Fill();
}

std::string LineReader::ReadLine() {
  RequireOpen();
  Check(FileOp::kRead);
  if (AtEnd()) {
    throw Error(ErrorKind::kIoError, windows_path_ + ": input past end of file");
  }
  line_start_ = Position();
  size_t scanned = next_;
  for (;;) {
    auto begin = buffer_.begin() + static_cast<std::ptrdiff_t>(scanned);
    auto lf = std::find(begin, buffer_.end(), '\n');
    if (lf != buffer_.end()) {
      size_t end = static_cast<size_t>(lf - buffer_.begin());
      size_t text_end = (end > next_ && buffer_[end - 1] == '\r') ? end - 1 : end;
      std::string line(buffer_.data() + next_, text_end - next_);
      next_ = end + 1;
      return line;
    }
    scanned = buffer_.size();
    const size_t before = next_;
    if (!Fill()) {
      std::string line(buffer_.data() + next_, buffer_.size() - next_);
      next_ = buffer_.size();
      return line;
    }
    scanned -= before;  // Fill() moved the unread tail to the front
  }
}

TextWriter::TextWriter(FileOwner& owner, int fd, int number, std::string windows_path,
                       std::string host_path, int64_t start)
    : OpenFile(owner, fd, number, std::move(windows_path), std::move(host_path)),
      offset_(start) {}

TextWriter::~TextWriter() {
  if (is_open()) {
    try {
      Flush();
    } catch (const Error&) {
      // The error path that destroys us already carries an error.
    }
  }
}

void TextWriter::Write(std::string_view text) {
  RequireOpen();
  Check(FileOp::kWrite);
  owner_.NoteWrite(host_path_);
  pending_ += text;
  if (pending_.size() >= kChunk) Flush();
}

void TextWriter::WriteLine(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  Write(line);
}

void TextWriter::Flush() {
  if (pending_.empty()) return;
  std::string bytes;
  bytes.swap(pending_);
  WriteAll(bytes, offset_);
  offset_ += static_cast<int64_t>(bytes.size());
}

int64_t ByteFile::Size() {
  RequireOpen();
  Check(FileOp::kSize);
  struct stat st;
  if (::fstat(fd_, &st) != 0) Fail(errno);
  return st.st_size;
}

size_t ByteFile::Read(char* buffer, size_t count) {
  RequireOpen();
  Check(FileOp::kRead);
  const size_t n = ReadAt(buffer, count, position_);
  position_ += static_cast<int64_t>(n);
  return n;
}

void ByteFile::Write(std::string_view bytes) {
  RequireOpen();
  Check(FileOp::kWrite);
  owner_.NoteWrite(host_path_);
  WriteAll(bytes, position_);
  position_ += static_cast<int64_t>(bytes.size());
}

}  // namespace kav
