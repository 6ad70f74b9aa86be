/*
 * Builds one program's databank, interface files and STATUS on a shared Env, and starts their
 * three logs one by one.
 */
#include "services/services.h"

namespace kav {

Services::Services(Env& env)
    : env_(env),
      databank_(env),
      interface_files_(env, databank_),
      status_(env, databank_, interface_files_) {}

void Services::StartLogs(const std::function<void(const Error&)>& failed) {
  const std::function<void()> starts[] = {
      [this] { databank_.StartDatabankLog(true); },
      [this] { interface_files_.StartInterfaceLog(true); },
      [this] { status_.StartStatusLog(false); },
  };
  for (const auto& start : starts) {
    // A failed start is only reported, so the logs after it still start.
    try {
      start();
    } catch (const Error& e) {
      failed(e);
    }
  }
}

}  // namespace kav
