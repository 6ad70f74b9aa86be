// Every statement of the window's handlers, of the start-up and of the
// shutdown runs on its own: one that fails is skipped and the sequence goes
// on with the next. This is the only place the workbench swallows errors.
#ifndef WORKBENCH_CORE_GUARD_H_
#define WORKBENCH_CORE_GUARD_H_

#include <exception>

namespace kav::workbench {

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

}  // namespace kav::workbench

#endif  // WORKBENCH_CORE_GUARD_H_
