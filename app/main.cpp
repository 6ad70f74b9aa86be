// The program: the real Env, the services, the settings and the window, and
// the window system's event loop.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "platform/host_env.h"
#include "workbench/window/program.h"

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
  kav::window::Program program(*env);
  if (!program.Start()) return 0;  // closed while it started
  return app.exec();
}
