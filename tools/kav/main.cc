#include <iostream>
#include <string>
#include <vector>

#include "platform/host_env.h"
#include "tools/kav/kav_tool.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  auto env = kav::HostEnvForThisProgram();
  const int code = kav::tool::RunKav(*env, args, std::cin, std::cout, std::cerr);
  std::cout.flush();
  return code;
}
