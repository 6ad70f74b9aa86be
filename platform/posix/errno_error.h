// Errors of POSIX calls. Private to platform/posix/.
#ifndef PLATFORM_POSIX_ERRNO_ERROR_H_
#define PLATFORM_POSIX_ERRNO_ERROR_H_

#include <string>

#include "platform/error.h"

namespace kav {

// The error for a failed host call on `host_path` (named `what` in the
// message, usually the Windows path) from its errno value, with the kind
// Windows would give.
Error ErrorFromErrno(int err, const std::string& what, const std::string& host_path);

}  // namespace kav

#endif  // PLATFORM_POSIX_ERRNO_ERROR_H_
