// A second program for the tests: rewrites one databank through the swap
// file again and again, with keys of its own, and tells which writes landed.
//
//   databank_swap_writer NAME PREFIX COUNT
//
// Each key PREFIX<i> (i from 0 to COUNT-1) must already hold a short value, so
// that its longer new value goes through a whole-file rewrite. Prints one line
// per write: "ok KEY" or "error KEY KIND".
#include <cstdio>
#include <cstdlib>
#include <string>

#include "databank/databank.h"
#include "platform/error.h"
#include "platform/host_env.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: databank_swap_writer NAME PREFIX COUNT\n");
    return 2;
  }
  const std::string name = argv[1];
  const std::string prefix = argv[2];
  const int count = std::atoi(argv[3]);
  auto env = kav::HostEnvForThisProgram();
  kav::Databank db(*env);
  if (std::getenv("SWAP_WRITER_LOG")) db.StartDatabankLog(false);
  for (int i = 0; i < count; ++i) {
    const std::string key = prefix + std::to_string(i);
    try {
      db.Set(name, key, "rewritten value of " + key);
      std::printf("ok %s\n", key.c_str());
    } catch (const kav::Error& e) {
      std::printf("error %s %s %s\n", key.c_str(), kav::ErrorKindName(e.kind()),
                  e.what());
    }
  }
  return 0;
}
