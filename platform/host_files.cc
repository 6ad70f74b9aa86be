/*
 * Open host files built on HostHandle: HostLineReader reads 64 KiB chunks into a buffer and cuts
 * lines from it, HostTextWriter hands appended text straight to the handle or collects output and
 * writes it at a running offset, and HostByteFile reads and writes at its own position.
 */
#include "platform/host_files.h"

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

// Drops the consumed prefix and adds its length to offset_, so offset_ is always the file offset
// of buffer_[0]; the chunk is read right behind the kept tail. Once a read gives nothing, eof_
// sticks and no later call reads again.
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
  size_t scanned = next_;
  for (;;) {
    auto begin = buffer_.begin() + static_cast<std::ptrdiff_t>(scanned);
    auto lf = std::find(begin, buffer_.end(), '\n');
    if (lf != buffer_.end()) {
      size_t end = static_cast<size_t>(lf - buffer_.begin());
      // Only a CR inside this line (end > next_) is dropped before the LF: with "ab\r\n" at next_
      // 0 the LF is at 3 and the line is "ab".
      size_t text_end = (end > next_ && buffer_[end - 1] == '\r') ? end - 1 : end;
      std::string line(buffer_.data() + next_, text_end - next_);
      next_ = end + 1;
      return line;
    }
    scanned = buffer_.size();
    const size_t before = next_;
    // No LF up to the end of the file: the rest is the last line.
    if (!Fill()) {
      std::string line(buffer_.data() + next_, buffer_.size() - next_);
      next_ = buffer_.size();
      return line;
    }
    // Fill() erased the `before` bytes already consumed, so the scan index shifts back by as many.
    scanned -= before;  // Fill() moved the unread tail to the front
  }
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
  // If Flush() throws, this guard still closes the handle and swallows that close error; after a
  // good flush, handle_.Close() runs unguarded and its error reaches the caller.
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
