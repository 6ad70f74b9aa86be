#include "platform/error.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace kav {

const char* ErrorKindName(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::kFileNotFound:
      return "file-not-found";
    case ErrorKind::kPathNotFound:
      return "path-not-found";
    case ErrorKind::kAccessDenied:
      return "access-denied";
    case ErrorKind::kInvalidArgument:
      return "invalid-argument";
    case ErrorKind::kOverflow:
      return "overflow";
    case ErrorKind::kIoError:
      return "io-error";
    case ErrorKind::kTimeout:
      return "timeout";
    case ErrorKind::kFileExists:
      return "file-exists";
  }
  return "io-error";
}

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
