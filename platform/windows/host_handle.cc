// HostHandle over a Win32 HANDLE: reads and writes at offsets through an
// OVERLAPPED position, appends through a FILE_APPEND_DATA handle.
#include <algorithm>

#include "platform/internal/host_files.h"
#include "platform/windows/win32.h"

namespace kav {

namespace {

// The largest count one ReadFile or WriteFile takes.
constexpr size_t kMaxCall = size_t{1} << 30;

OVERLAPPED At(int64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  return at;
}

}  // namespace

HostHandle::~HostHandle() {
  if (open_) {
    ::CloseHandle(file_);
    owner_.ReleaseFileNumber(number_);
  }
}

void HostHandle::Close() {
  if (!open_) return;
  const BOOL closed = ::CloseHandle(file_);
  const DWORD code = ::GetLastError();
  open_ = false;
  owner_.ReleaseFileNumber(number_);
  if (!closed) Fail(static_cast<long>(code));
}

void HostHandle::Fail(long code) const {
  throw win32::ErrorFromCode(static_cast<DWORD>(code), windows_path_);
}

void HostHandle::WriteAll(std::string_view bytes, int64_t offset) {
  while (!bytes.empty()) {
    const DWORD count = static_cast<DWORD>(std::min(bytes.size(), kMaxCall));
    DWORD written = 0;
    OVERLAPPED at = At(offset);
    if (!::WriteFile(file_, bytes.data(), count, &written, offset < 0 ? nullptr : &at)) {
      Fail(static_cast<long>(::GetLastError()));
    }
    bytes.remove_prefix(written);
    if (offset >= 0) offset += written;
  }
}

size_t HostHandle::ReadAt(char* buffer, size_t count, int64_t offset) {
  size_t done = 0;
  while (done < count) {
    const DWORD chunk = static_cast<DWORD>(std::min(count - done, kMaxCall));
    DWORD got = 0;
    OVERLAPPED at = At(offset + static_cast<int64_t>(done));
    if (!::ReadFile(file_, buffer + done, chunk, &got, &at)) {
      const DWORD code = ::GetLastError();
      if (code == ERROR_HANDLE_EOF) break;
      Fail(static_cast<long>(code));
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

int64_t HostHandle::Size() {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file_, &size)) Fail(static_cast<long>(::GetLastError()));
  return size.QuadPart;
}

void HostHandle::Truncate(int64_t size) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = size;
  if (!::SetFileInformationByHandle(file_, FileEndOfFileInfo, &end, sizeof end)) {
    Fail(static_cast<long>(::GetLastError()));
  }
}

// Windows tells of other handles only to an open that shares nothing, which
// our own handle would fail; ClaimFile is how this host keeps others out.
bool HostHandle::OpenElsewhere() { return false; }

}  // namespace kav
