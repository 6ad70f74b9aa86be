#include "workbench/win32/program.h"

#include <chrono>

#include "workbench/core/start_up.h"

namespace kav::win32 {
namespace {

int64_t SteadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

Program::Program(Env& env)
    : services_(env),
      settings_(env, services_.databank()),
      form_(env, settings_, window_, SteadyNanoseconds) {
  window_.Attach(&form_);
  // The Unload event: STATUS hears that the program ends, also during a job.
  form_.SetUnloadHandler([this] { workbench::ShutDown(services_); });
  window_.SetDestroyedHandler([] { PostQuitMessage(0); });
  // The repair wait of the start-up yields too: the window stays alive.
  env.SetYieldHandler([this] { window_.PumpMessages(); });
}

bool Program::Start() {
  workbench::StartUp(services_, settings_, form_);
  if (form_.unloaded()) return false;
  window_.ShowAsStored();
  return true;
}

int Program::Run() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (!window_.TakeDialogMessage(message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return message.message == WM_QUIT ? static_cast<int>(message.wParam) : 0;
}

}  // namespace kav::win32
