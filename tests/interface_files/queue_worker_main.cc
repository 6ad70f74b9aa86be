// A second program for the tests: writes entries to a queue file, or takes
// them from it, as programs that share a queue do.
//
//   interface_queue_worker write NAME TAG COUNT   entries "TAG i", i from 0
//   interface_queue_worker take NAME STOPFILE     takes entries, one line each
//                                                 on standard output, until the
//                                                 queue is empty and STOPFILE exists
#include <cstdio>
#include <cstdlib>
#include <string>

#include "databank/databank.h"
#include "interface_files/interface_files.h"
#include "platform/error.h"
#include "platform/host_env.h"

namespace {

int Write(kav::InterfaceFiles& files, const std::string& name, const std::string& tag,
          int count) {
  for (int i = 0; i < count; ++i) {
    files.WriteEntry(name, tag + " " + std::to_string(i));
  }
  return 0;
}

int Take(kav::Env& env, kav::InterfaceFiles& files, const std::string& name,
         const std::string& stop_file) {
  for (;;) {
    const bool stopping = env.FileExists(stop_file);
    std::string entry;
    try {
      entry = files.ReadTopEntry(name);
      if (!entry.empty()) files.DeleteTopEntry(name);
    } catch (const kav::Error& e) {
      // The queue is missing for a moment while a writer or we rewrite it.
      if (e.kind() != kav::ErrorKind::kFileNotFound) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
      }
      continue;
    }
    if (!entry.empty()) {
      std::printf("%s\n", kav::CleanEntryText(entry).c_str());
    } else if (stopping) {
      return 0;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (!((mode == "write" && argc == 5) || (mode == "take" && argc == 4))) {
    std::fprintf(
        stderr,
        "usage: interface_queue_worker write NAME TAG COUNT | take NAME STOPFILE\n");
    return 2;
  }
  auto env = kav::HostEnvForThisProgram();
  kav::Databank db(*env);
  kav::InterfaceFiles files(*env, db);
  try {
    if (mode == "write") return Write(files, argv[2], argv[3], std::atoi(argv[4]));
    return Take(*env, files, argv[2], argv[3]);
  } catch (const kav::Error& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
