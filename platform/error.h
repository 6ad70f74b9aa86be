// The one error type of the system. Every failing platform call throws it;
// the services let it pass unchanged to their callers.
#ifndef PLATFORM_ERROR_H_
#define PLATFORM_ERROR_H_

#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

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

// Runs `step`, for which a missing file (one that is not there, or that
// another program moved away meanwhile) is an answer and not a failure: what
// `step` returns, or nullopt when it fails with kFileNotFound. A step that
// returns nothing gives whether it ran to its end. Every other error passes.
template <typename Step>
auto UnlessFileNotFound(Step&& step) {
  using Result = std::invoke_result_t<Step&>;
  try {
    if constexpr (std::is_void_v<Result>) {
      step();
      return true;
    } else {
      return std::optional<Result>(step());
    }
  } catch (const Error& e) {
    if (e.kind() != ErrorKind::kFileNotFound) throw;
  }
  if constexpr (std::is_void_v<Result>) {
    return false;
  } else {
    return std::optional<Result>();
  }
}

}  // namespace kav

#endif  // PLATFORM_ERROR_H_
