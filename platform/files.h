// Open files. Each holds a file number, the lowest from 1 that no other open
// file of the program holds, and gives it back when it is closed. Every call
// that fails throws kav::Error; a file closed by its destructor after an
// error closes silently, a file closed by Close() reports a failed flush.
#ifndef PLATFORM_FILES_H_
#define PLATFORM_FILES_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kav {

// The file operations a test can make fail.
enum class FileOp { kOpen, kRead, kWrite, kRename, kDelete, kSize, kStamp };

// What an open file needs from the environment that opened it.
class FileOwner {
 public:
  virtual ~FileOwner() = default;
  // Throws when the environment makes this operation fail (tests).
  virtual void CheckFileOp(FileOp op, const std::string& windows_path) = 0;
  virtual void ReleaseFileNumber(int number) = 0;
  // The program changed the file at `host_path` (see Env::FileStamp).
  virtual void NoteWrite(const std::string& host_path) = 0;
};

class OpenFile {
 public:
  OpenFile(FileOwner& owner, int fd, int number, std::string windows_path,
           std::string host_path);
  virtual ~OpenFile();
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  // Writes what is buffered and closes; throws when that fails. The file
  // number is free again either way.
  void Close();
  bool is_open() const { return fd_ >= 0; }
  int number() const { return number_; }
  // The Windows path the file was opened by.
  const std::string& path() const { return windows_path_; }

 protected:
  virtual void Flush() {}
  void RequireOpen() const;
  void Check(FileOp op) { owner_.CheckFileOp(op, windows_path_); }
  void WriteAll(std::string_view bytes, int64_t offset);
  size_t ReadAt(char* buffer, size_t count, int64_t offset);
  [[noreturn]] void Fail(int err) const;

  FileOwner& owner_;
  int fd_;
  int number_;
  std::string windows_path_;
  std::string host_path_;
};

// Reads text lines. A line ends at CR LF or at a lone LF; the last line may
// lack its ending. A lone CR stays part of the line.
class LineReader : public OpenFile {
 public:
  using OpenFile::OpenFile;

  bool AtEnd();
  // The next line without its ending. Throws kIoError at the end of the file.
  std::string ReadLine();
  // Byte offset at which the line last read starts, and of the next unread byte.
  int64_t LineStart() const { return line_start_; }
  int64_t Position() const { return offset_ + static_cast<int64_t>(next_); }

 private:
  bool Fill();

  std::vector<char> buffer_;
  size_t next_ = 0;
  int64_t offset_ = 0;  // file offset of buffer_[0]
  int64_t line_start_ = 0;
  bool eof_ = false;
};

// Writes text at the end of a file (append) or into a fresh one (output).
class TextWriter : public OpenFile {
 public:
  TextWriter(FileOwner& owner, int fd, int number, std::string windows_path,
             std::string host_path, int64_t start);
  ~TextWriter() override;

  void Write(std::string_view text);
  // `text` followed by CR LF.
  void WriteLine(std::string_view text);

 protected:
  void Flush() override;

 private:
  std::string pending_;
  int64_t offset_;
};

// Reads and writes bytes at a position; never truncates.
class ByteFile : public OpenFile {
 public:
  using OpenFile::OpenFile;

  int64_t Size();
  int64_t Position() const { return position_; }
  void Seek(int64_t position) { position_ = position; }
  // Reads up to `count` bytes at the position and advances; fewer at the end.
  size_t Read(char* buffer, size_t count);
  // Writes `bytes` at the position and advances.
  void Write(std::string_view bytes);

 private:
  int64_t position_ = 0;
};

}  // namespace kav

#endif  // PLATFORM_FILES_H_
