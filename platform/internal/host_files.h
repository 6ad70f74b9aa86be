// The host's open files behind the interfaces of files.h: the buffering and
// line splitting here, the system calls in the host's HostHandle (posix/ or
// windows/). Private to platform/: other modules reach them through Env.
#ifndef PLATFORM_INTERNAL_HOST_FILES_H_
#define PLATFORM_INTERNAL_HOST_FILES_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace kav {

// What an open file needs from the Env that opened it.
class FileOwner {
 public:
  virtual ~FileOwner() = default;
  virtual void ReleaseFileNumber(int number) = 0;
  // The program changed the file at `host_path` (see Env::FileStamp).
  virtual void NoteWrite(const std::string& host_path) = 0;
};

// The system's handle of an open file: a descriptor, or a Windows HANDLE.
#ifdef _WIN32
using NativeFile = void*;
#else
using NativeFile = int;
#endif

// The handle, the file number and the two names of one open file.
class HostHandle {
 public:
  HostHandle(FileOwner& owner, NativeFile file, int number, std::string windows_path,
             std::string host_path);
  ~HostHandle();  // closes silently
  HostHandle(const HostHandle&) = delete;
  HostHandle& operator=(const HostHandle&) = delete;

  // Closes the handle and frees the number; throws when the system's close fails.
  void Close();
  bool open() const { return open_; }
  int number() const { return number_; }
  const std::string& windows_path() const { return windows_path_; }
  const std::string& host_path() const { return host_path_; }

  void RequireOpen() const;
  void NoteWrite() { owner_.NoteWrite(host_path_); }
  // All of `bytes` at `offset`, or at the end of the file in one system
  // call on an append-mode handle when `offset` is negative.
  void WriteAll(std::string_view bytes, int64_t offset);
  // Up to `count` bytes at `offset`; fewer only at the end of the file.
  size_t ReadAt(char* buffer, size_t count, int64_t offset);
  int64_t Size();
  void Truncate(int64_t size);
  // See ByteFile::OpenElsewhere.
  bool OpenElsewhere();
  // Throws the error of the system's error code `code`.
  [[noreturn]] void Fail(long code) const;

 private:
  FileOwner& owner_;
  NativeFile file_;
  bool open_ = true;
  int number_;
  std::string windows_path_;
  std::string host_path_;
};

// One of the interfaces of files.h over a HostHandle.
template <typename Interface>
class HostFile : public Interface {
 public:
  HostFile(FileOwner& owner, NativeFile file, int number, std::string windows_path,
           std::string host_path)
      : handle_(owner, file, number, std::move(windows_path), std::move(host_path)) {}

  void Close() override { handle_.Close(); }
  int number() const override { return handle_.number(); }
  const std::string& path() const override { return handle_.windows_path(); }

 protected:
  HostHandle handle_;
};

class HostLineReader : public HostFile<LineReader> {
 public:
  using HostFile::HostFile;

  bool AtEnd() override;
  std::string ReadLine() override;
  int64_t LineStart() const override { return line_start_; }
  int64_t Position() const override { return offset_ + static_cast<int64_t>(next_); }

 private:
  bool Fill();
  // The next `length` bytes as a line, and the `ending` bytes of its line end
  // passed over.
  std::string TakeLine(size_t length, size_t ending);

  std::vector<char> buffer_;
  size_t next_ = 0;
  int64_t offset_ = 0;  // file offset of buffer_[0]
  int64_t line_start_ = 0;
  bool eof_ = false;
};

class HostTextWriter : public HostFile<TextWriter> {
 public:
  enum class Mode { kAppend, kOutput };
  HostTextWriter(FileOwner& owner, NativeFile file, int number, std::string windows_path,
                 std::string host_path, Mode mode)
      : HostFile(owner, file, number, std::move(windows_path), std::move(host_path)),
        mode_(mode) {}
  ~HostTextWriter() override;

  void Close() override;
  void Write(std::string_view text) override;

 private:
  void Flush();

  Mode mode_;
  std::string pending_;  // output mode only
  int64_t offset_ = 0;   // output mode: where pending_ goes
};

class HostByteFile : public HostFile<ByteFile> {
 public:
  using HostFile::HostFile;

  int64_t Size() override;
  int64_t Position() const override { return position_; }
  void Seek(int64_t position) override { position_ = position; }
  size_t Read(char* buffer, size_t count) override;
  void Write(std::string_view bytes) override;
  void Truncate(int64_t size) override;
  bool OpenElsewhere() override { return handle_.OpenElsewhere(); }

 private:
  int64_t position_ = 0;
};

}  // namespace kav

#endif  // PLATFORM_INTERNAL_HOST_FILES_H_
