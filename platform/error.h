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

}  // namespace kav

#endif  // PLATFORM_ERROR_H_
