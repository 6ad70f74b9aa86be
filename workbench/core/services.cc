/*
 * Builds the program's services over one Env and starts their three logs, each start run on its
 * own so that a failed one neither stops the others nor escapes.
 */
#include "workbench/core/services.h"

namespace kav::workbench {

Services::Services(Env& env)
    : env_(env),
      databank_(env),
      interface_log_(env, "ZOP_use.log"),
      status_log_(env, "STATUS.log") {}

void Services::StartLogs(const std::function<void(const Error&)>& failed) {
  const std::function<void()> starts[] = {
      [this] { databank_.StartDatabankLog(true); },
      [this] { interface_log_.Start(true); },
      [this] { status_log_.Start(false); },
  };
  // A start that throws kav::Error is handed to `failed`, and the next start still runs.
  for (const auto& start : starts) {
    try {
      start();
    } catch (const Error& e) {
      failed(e);
    }
  }
}

}  // namespace kav::workbench
