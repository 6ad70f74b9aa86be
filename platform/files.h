// Open files. Each holds a file number, the lowest from 1 that no other open
// file of the program holds, and gives it back when it is closed.
//
// These are interfaces so that an Env wrapper can wrap the files it hands
// out (tests count and fail their calls). Contracts for every implementation:
// - An open file must not outlive the Env that opened it.
// - One thread: a file is used by the thread that opened it.
// - Other programs share the files: what a file reads can change between
//   two calls, and a file can be renamed or deleted while it is open.
// - Every call that fails throws kav::Error. Close() reports a failed flush;
//   a file destroyed without Close() (on an error path) closes silently.
#ifndef PLATFORM_FILES_H_
#define PLATFORM_FILES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kav {

// The file operations a test can count and make fail.
enum class FileOp { kOpen, kRead, kWrite, kClose, kRename, kDelete, kSize, kStamp };

class OpenFile {
 public:
  virtual ~OpenFile() = default;

  // Writes what is buffered and closes; throws when that fails. The file
  // number is free again either way. A second Close() does nothing.
  virtual void Close() = 0;
  virtual int number() const = 0;
  // The Windows path the file was opened by.
  virtual const std::string& path() const = 0;
};

// Reads text lines. A line ends at CR LF, at a lone LF or at a lone CR ("\r\r\n"
// is a line and an empty line); the last line may lack its ending.
class LineReader : public OpenFile {
 public:
  virtual bool AtEnd() = 0;
  // The next line without its ending. Throws kIoError at the end of the file.
  virtual std::string ReadLine() = 0;
  // Byte offset at which the line last read starts, and of the next unread byte.
  virtual int64_t LineStart() const = 0;
  virtual int64_t Position() const = 0;
};

// Writes text at the end of a file (append) or into a fresh one (output).
//
// Appending: every Write() is handed to the system in one call on a
// descriptor opened for appending, so the text of one call lands whole at
// the end of the file even when other programs append at the same time.
// Output: writes are buffered and land at Close() or when the buffer fills.
class TextWriter : public OpenFile {
 public:
  virtual void Write(std::string_view text) = 0;
  // `text` followed by CR LF, in one Write().
  void WriteLine(std::string_view text);
};

// Reads and writes bytes at a position; only Truncate() shortens the file.
class ByteFile : public OpenFile {
 public:
  virtual int64_t Size() = 0;
  virtual int64_t Position() const = 0;
  virtual void Seek(int64_t position) = 0;
  // Reads up to `count` bytes at the position and advances; fewer at the end.
  virtual size_t Read(char* buffer, size_t count) = 0;
  // Writes `bytes` at the position and advances.
  virtual void Write(std::string_view bytes) = 0;
  // Cuts the file to its first `size` bytes; a shorter file stays as it is.
  virtual void Truncate(int64_t size) = 0;
  // True while another open file (of any program, this one included) has
  // the file open; false once none has, and where the host cannot tell.
  virtual bool OpenElsewhere() = 0;
};

}  // namespace kav

#endif  // PLATFORM_FILES_H_
