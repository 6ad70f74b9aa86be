// HostHandle over a POSIX descriptor.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/internal/host_files.h"
#include "platform/posix/errno_error.h"

namespace kav {

HostHandle::~HostHandle() {
  if (open_) {
    ::close(file_);
    owner_.ReleaseFileNumber(number_);
  }
}

void HostHandle::Close() {
  if (!open_) return;
  const int result = ::close(file_);
  const int err = errno;
  open_ = false;
  owner_.ReleaseFileNumber(number_);
  if (result != 0 && err != EINTR) Fail(err);
}

void HostHandle::Fail(long code) const {
  throw ErrorFromErrno(static_cast<int>(code), windows_path_, host_path_);
}

void HostHandle::WriteAll(std::string_view bytes, int64_t offset) {
  while (!bytes.empty()) {
    const ssize_t n = offset < 0 ? ::write(file_, bytes.data(), bytes.size())
                                 : ::pwrite(file_, bytes.data(), bytes.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    // A regular file takes a whole write unless the disk fills: the rest
    // then fails on the next call with the error that tells why.
    bytes.remove_prefix(static_cast<size_t>(n));
    if (offset >= 0) offset += n;
  }
}

size_t HostHandle::ReadAt(char* buffer, size_t count, int64_t offset) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n =
        ::pread(file_, buffer + done, count - done, offset + static_cast<int64_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

int64_t HostHandle::Size() {
  struct stat st;
  if (::fstat(file_, &st) != 0) Fail(errno);
  return st.st_size;
}

void HostHandle::Truncate(int64_t size) {
  while (::ftruncate(file_, size) != 0) {
    if (errno != EINTR) Fail(errno);
  }
}

bool HostHandle::OpenElsewhere() {
  // A write lease is granted only while no descriptor but this one has the
  // file open; it is given back at once. Where leases are not to be had
  // (another owner's file, a file system without them) nobody can tell.
  // A program that opens the file while we hold the lease tells us with a
  // signal: SIGURG, which is ignored unless a program asks for it, and not
  // SIGIO, which would end this one.
  ::fcntl(file_, F_SETSIG, SIGURG);
  if (::fcntl(file_, F_SETLEASE, F_WRLCK) == 0) {
    ::fcntl(file_, F_SETLEASE, F_UNLCK);
    return false;
  }
  return errno == EAGAIN;
}

}  // namespace kav
