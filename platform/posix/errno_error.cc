// Errors of POSIX calls, with the kinds Windows would give.
#include "platform/posix/errno_error.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace kav {

namespace {

// A missing file whose folder is missing too is a missing path, as on Windows.
bool ParentMissing(const std::string& host_path) {
  std::filesystem::path parent = std::filesystem::path(host_path).parent_path();
  if (parent.empty()) return false;
  struct stat st;
  return ::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
}

}  // namespace

Error ErrorFromErrno(int err, const std::string& what, const std::string& host_path) {
  std::string message = what + ": " + std::strerror(err);
  switch (err) {
    case ENOENT:
      return Error(
          ParentMissing(host_path) ? ErrorKind::kPathNotFound : ErrorKind::kFileNotFound,
          message);
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return Error(ErrorKind::kPathNotFound, message);
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ENOTEMPTY:
    case ETXTBSY:
    case EBUSY:
    case EBADF:  // reading a file opened only for writing, or the other way
      return Error(ErrorKind::kAccessDenied, message);
    case EEXIST:
      return Error(ErrorKind::kFileExists, message);
    case EINVAL:
      return Error(ErrorKind::kInvalidArgument, message);
    default:
      return Error(ErrorKind::kIoError, message);
  }
}

}  // namespace kav
