// A second program for the tests: appends COUNT lines to one file, opening
// and closing it for every line as the logs do.
//
//   platform_append_writer PATH TAG COUNT
//
// Line i is "TAG i " followed by (i % 97) * 41 copies of TAG's first letter,
// so that lines of up to 4 KB would show if two programs' lines mixed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/error.h"
#include "platform/host_env.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: platform_append_writer PATH TAG COUNT\n");
    return 2;
  }
  const std::string path = argv[1];
  const std::string tag = argv[2];
  const int count = std::atoi(argv[3]);
  auto env = kav::HostEnvForThisProgram();
  try {
    for (int i = 0; i < count; ++i) {
      auto out = env->OpenForAppend(path);
      out->WriteLine(tag + " " + std::to_string(i) + " " +
                     std::string(static_cast<size_t>(i % 97) * 41, tag[0]));
      out->Close();
    }
  } catch (const kav::Error& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
