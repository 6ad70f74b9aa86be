/*
 * Runs kav on the host environment with the standard streams, telling it whether standard output
 * is a terminal so that tables align.
 */
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "platform/host_env.h"
#include "platform/program_main.h"
#include "tools/kav/kav_tool.h"

namespace {

int Main(const std::vector<std::string>& args) {
  auto env = kav::HostEnvForThisProgram();
  const int code = kav::tool::RunKav(*env, args, std::cin, std::cout, std::cerr,
                                     ::isatty(STDOUT_FILENO) != 0);
  // Flushes buffered answers before the exit code is returned.
  std::cout.flush();
  return code;
}

}  // namespace

KAV_PROGRAM_MAIN(Main)
