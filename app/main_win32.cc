// The program on Windows: the real Env, the services, the settings and the
// Win32 window, and the window's message loop.
#include "platform/host_env.h"
#include "workbench/win32/program.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  auto env = kav::HostEnvForThisProgram();
  kav::win32::Program program(*env);
  if (!program.Start()) return 0;  // closed while it started
  return program.Run();
}
