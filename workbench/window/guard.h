// Every statement of the window's handlers runs on its own: one that fails is
// skipped and the handler goes on with the next. This is the only place the
// window swallows errors.
#ifndef WORKBENCH_WINDOW_GUARD_H_
#define WORKBENCH_WINDOW_GUARD_H_

#include <exception>

namespace kav::window {

// Runs `statement`; an exception it throws ends that statement only. Returns
// whether it completed, for the few callers that must know.
template <typename Statement>
bool Guard(Statement&& statement) noexcept {
  try {
    statement();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace kav::window

#endif  // WORKBENCH_WINDOW_GUARD_H_
