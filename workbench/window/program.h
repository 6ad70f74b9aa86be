// The program as main() runs it: the framework services, the settings and
// the window, wired together. Start() is the window's Load event; closing the
// window is its Unload event.
#ifndef WORKBENCH_WINDOW_PROGRAM_H_
#define WORKBENCH_WINDOW_PROGRAM_H_

#include "platform/env.h"
#include "services/services.h"
#include "workbench/core/settings.h"
#include "workbench/window/window.h"

namespace kav::window {

class Program {
 public:
  // `env` outlives the program.
  explicit Program(Env& env);

  // The start-up sequence; the window is shown (minimised when so stored)
  // once it has ended, unless the sequence showed it already. False when the
  // window was closed while the sequence let its events run: the program ends
  // then, without showing it again.
  bool Start();

  Window& window() { return window_; }
  Services& services() { return services_; }
  workbench::Settings& settings() { return settings_; }

 private:
  Services services_;
  workbench::Settings settings_;
  Window window_;
};

}  // namespace kav::window

#endif  // WORKBENCH_WINDOW_PROGRAM_H_
