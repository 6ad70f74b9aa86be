// The program: the real Env, the window, and the window system's event loop.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "platform/host_env.h"
#include "workbench/core/settings_store.h"
#include "workbench/window/window.h"

namespace {

bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (!HasDisplay()) {
    std::fprintf(stderr,
                 "vetrix: no display to show the window on; run it as: "
                 "xvfb-run scripts/run\n");
    return 1;
  }
  QApplication app(argc, argv);
  auto env = kav::HostEnvForThisProgram();
  kav::window::ConnectEnvToWindowSystem(*env);
  // The settings databank comes later; until then the inputs live for the
  // run only.
  kav::workbench::MemorySettingsStore settings;
  kav::window::Window window(*env, settings);
  window.show();
  return app.exec();
}
