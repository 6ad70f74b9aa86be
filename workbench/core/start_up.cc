/*
 * Runs the program's start-up and shutdown as sequences of guarded steps: logs, interface files,
 * databank, STATUS registration, settings load, caption, then showing the window. A step that
 * throws a std::exception is skipped and the next one still runs.
 */
#include "workbench/core/start_up.h"

#include "workbench/core/guard.h"

namespace kav::workbench {

void StartUp(Services& services, Settings& settings, ProgramView& view) {
  Databank& databank = services.databank();
  InterfaceFiles& interface_files = services.interface_files();
  Status& status = services.status();
  // The empty handler drops log failures.
  services.StartLogs([](const Error&) {});  // each start guarded on its own
  Guard([&] { interface_files.InitInterfaceFiles(); });
  Guard([&] { databank.InitDatabank(); });
  Guard([&] { status.LocateStatusDatabank(); });
  Guard([&] { status.RegisterApplication(kApplicationName); });
  Guard([&] { status.RegisterInfo(kApplicationName, "ID", kCaption); });
  Guard([&] { status.RegisterInfo(kApplicationName, "Author", kAuthorCredit); });
  // Load guards each of its own steps, so it needs no guard here.
  settings.Load(view);
  Guard([&] { view.SetCaption(kCaption); });
  // A window that starts minimised is shown, minimised, once the load ends.
  Guard([&] {
    if (view.GetWindowState() != WindowState::kMinimized) view.Show();
  });
}

void ShutDown(Services& services) {
  Guard([&] { services.status().UnregisterApplication(kApplicationName); });
}

}  // namespace kav::workbench
