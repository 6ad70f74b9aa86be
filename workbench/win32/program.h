// The program as wWinMain runs it on Windows: the framework services, the
// settings, the window's handlers (Form) and the Win32 window, wired
// together. Start() is the window's Load event; closing the window is its
// Unload event.
#ifndef WORKBENCH_WIN32_PROGRAM_H_
#define WORKBENCH_WIN32_PROGRAM_H_

#include "platform/env.h"
#include "services/services.h"
#include "workbench/core/settings.h"
#include "workbench/form/form.h"
#include "workbench/win32/form_window.h"

namespace kav::win32 {

class Program {
 public:
  // `env` outlives the program. Its yield runs the window's pending
  // messages; its message box stays the host's own (MessageBoxW).
  explicit Program(Env& env);

  // The start-up sequence; the window is shown (minimised when so stored)
  // once it has ended, unless the sequence showed it already. False when the
  // window was closed while the sequence let its messages run.
  bool Start();
  // The message loop, until the window is closed; the program's exit code.
  int Run();

  FormWindow& window() { return window_; }
  form::Form& form() { return form_; }

 private:
  Services services_;
  workbench::Settings settings_;
  FormWindow window_;
  form::Form form_;
};

}  // namespace kav::win32

#endif  // WORKBENCH_WIN32_PROGRAM_H_
