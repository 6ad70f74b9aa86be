/*
 * Open host files built on HostHandle: HostLineReader reads 64 KiB chunks into a buffer and cuts
 * lines at CR LF, LF or a lone CR, HostTextWriter hands appended text straight to the handle or
 * collects output and writes it at a running offset, and HostByteFile reads and writes at its own
 * position.
 */
#include "platform/internal/host_files.h"

#include <algorithm>
#include <cerrno>

#include "platform/error.h"

namespace kav {

namespace {
constexpr size_t kChunk = 1 << 16;
}

HostHandle::HostHandle(FileOwner& owner, NativeFile file, int number,
                       std::string windows_path, std::string host_path)
    : owner_(owner),
      file_(file),
      number_(number),
      windows_path_(std::move(windows_path)),
      host_path_(std::move(host_path)) {}

void HostHandle::RequireOpen() const {
  if (!open_) throw Error(ErrorKind::kIoError, windows_path_ + ": file is closed");
}

// Drops the consumed prefix and adds its length to offset_, so offset_ stays the file offset of
// buffer_[0]; once a read gives nothing, eof_ sticks and no later call reads again.
bool HostLineReader::Fill() {
  if (eof_) return false;
  // Keep the unread tail, read the next chunk behind it.
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(next_));
  offset_ += static_cast<int64_t>(next_);
  next_ = 0;
  const size_t old_size = buffer_.size();
  buffer_.resize(old_size + kChunk);
  const size_t n = handle_.ReadAt(buffer_.data() + old_size, kChunk,
                                  offset_ + static_cast<int64_t>(old_size));
  buffer_.resize(old_size + n);
  if (n == 0) eof_ = true;
  return n > 0;
}

bool HostLineReader::AtEnd() {
  handle_.RequireOpen();
  if (next_ < buffer_.size()) return false;
  return !Fill();
}

std::string HostLineReader::ReadLine() {
  if (AtEnd()) {
    throw Error(ErrorKind::kIoError, path() + ": input past end of file");
  }
  line_start_ = Position();
  // Counted from next_, which Fill() moves.
  size_t scanned = 0;
  for (;;) {
    const auto from = buffer_.begin() + static_cast<std::ptrdiff_t>(next_ + scanned);
    const auto mark =
        std::find_if(from, buffer_.end(), [](char c) { return c == '\r' || c == '\n'; });
    const size_t length = static_cast<size_t>(mark - buffer_.begin()) - next_;
    if (mark == buffer_.end()) {
      scanned = length;
      // No line end before the end of the file: the rest is the last line, with no ending to skip.
      if (!Fill()) return TakeLine(length, 0);
      continue;
    }
    if (*mark == '\n') return TakeLine(length, 1);
    // A CR ends the line; a LF right behind it belongs to the same end.
    if (next_ + length + 1 == buffer_.size() && !Fill()) return TakeLine(length, 1);
    // With "ab\r\r\n", the first call sees CR then CR and returns "ab" with ending 1; the next
    // sees CR then LF and returns an empty line with ending 2.
    return TakeLine(length, buffer_[next_ + length + 1] == '\n' ? 2 : 1);
  }
}

std::string HostLineReader::TakeLine(size_t length, size_t ending) {
  std::string line(buffer_.data() + next_, length);
  next_ += length + ending;
  return line;
}

HostTextWriter::~HostTextWriter() {
  try {
    Flush();
  } catch (const Error&) {
    // The error path that destroys us already carries an error.
  }
}

void HostTextWriter::Close() {
  if (!handle_.open()) return;
  struct CloseAnyway {
    HostHandle& handle;
    bool flushed = false;
    ~CloseAnyway() {
      if (flushed) return;
      try {
        handle.Close();
      } catch (const Error&) {
        // The failed flush is the error the caller sees.
      }
    }
  } close_anyway{handle_};
  Flush();
  close_anyway.flushed = true;
  handle_.Close();
}

void HostTextWriter::Write(std::string_view text) {
  handle_.RequireOpen();
  handle_.NoteWrite();
  if (mode_ == Mode::kAppend) {
    handle_.WriteAll(text, -1);
    return;
  }
  pending_ += text;
  if (pending_.size() >= kChunk) Flush();
}

void HostTextWriter::Flush() {
  if (pending_.empty() || !handle_.open()) return;
  std::string bytes;
  // Swapped out before writing, so pending_ is empty even when WriteAll throws, and the destructor
  // does not write the same bytes again.
  bytes.swap(pending_);
  handle_.WriteAll(bytes, offset_);
  offset_ += static_cast<int64_t>(bytes.size());
}

int64_t HostByteFile::Size() {
  handle_.RequireOpen();
  return handle_.Size();
}

size_t HostByteFile::Read(char* buffer, size_t count) {
  handle_.RequireOpen();
  const size_t n = handle_.ReadAt(buffer, count, position_);
  position_ += static_cast<int64_t>(n);
  return n;
}

void HostByteFile::Write(std::string_view bytes) {
  handle_.RequireOpen();
  handle_.NoteWrite();
  handle_.WriteAll(bytes, position_);
  position_ += static_cast<int64_t>(bytes.size());
}

void HostByteFile::Truncate(int64_t size) {
  handle_.RequireOpen();
  if (size >= handle_.Size()) return;
  handle_.NoteWrite();
  handle_.Truncate(size);
}

}  // namespace kav
