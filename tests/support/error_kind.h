// The kind of the kav::Error a call throws, for tests that check failures.
#ifndef TESTS_SUPPORT_ERROR_KIND_H_
#define TESTS_SUPPORT_ERROR_KIND_H_

#include <gtest/gtest.h>

#include <functional>

#include "platform/error.h"

namespace kav::testing {

// Fails the test (and gives kIoError) when `call` throws nothing.
inline ErrorKind KindOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Error& e) {
    return e.kind();
  }
  ADD_FAILURE() << "no error";
  return ErrorKind::kIoError;
}

}  // namespace kav::testing

#endif  // TESTS_SUPPORT_ERROR_KIND_H_
