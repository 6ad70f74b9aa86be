/*
 * Maps each ErrorKind to its fixed lower-case name.
 */
#include "platform/error.h"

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
  // Reached only for a value outside the enumerators, which the switch does not name.
  return "io-error";
}

}  // namespace kav
