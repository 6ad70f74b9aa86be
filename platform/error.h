// The one error type of the system. Every failing platform call throws it;
// the services let it pass unchanged to their callers.
#ifndef PLATFORM_ERROR_H_
#define PLATFORM_ERROR_H_

#include <stdexcept>
#include <string>

namespace kav {

enum class ErrorKind {
  kFileNotFound,
  kPathNotFound,
  kAccessDenied,
  kInvalidArgument,
  kOverflow,
  kIoError,
  kTimeout,     // a wait on another program that did not end in time
  kFileExists,  // a rename onto a name that another file has
};

// "file-not-found", "path-not-found", "access-denied", "invalid-argument",
// "overflow", "io-error", "timeout", "file-exists".
const char* ErrorKindName(ErrorKind kind);

class Error : public std::runtime_error {
 public:
  Error(ErrorKind kind, const std::string& message)
      : std::runtime_error(message), kind_(kind) {}
  ErrorKind kind() const { return kind_; }

 private:
  ErrorKind kind_;
};

// The error for a failed host call on `host_path` (named `what` in the
// message, usually the Windows path) from its errno value.
Error ErrorFromErrno(int err, const std::string& what, const std::string& host_path);

}  // namespace kav

#endif  // PLATFORM_ERROR_H_
