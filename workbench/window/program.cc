#include "workbench/window/program.h"

#include "workbench/core/start_up.h"

namespace kav::window {

Program::Program(Env& env)
    : services_(env), settings_(env, services_.databank()), window_(env, settings_) {
  // The Unload event: STATUS hears that the program ends, also during a job.
  QObject::connect(&window_, &Window::unloading,
                   [this] { workbench::ShutDown(services_); });
}

bool Program::Start() {
  workbench::StartUp(services_, settings_, window_);
  if (window_.Unloaded()) return false;
  if (window_.isVisible()) return true;
  if (window_.GetWindowState() == workbench::WindowState::kMinimized) {
    window_.showMinimized();
  } else {
    window_.show();
  }
  return true;
}

}  // namespace kav::window
