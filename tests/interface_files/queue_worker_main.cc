// A second program for the tests: writes entries to a queue file, or takes
// them from it, as programs that share a queue do.
//
//   interface_queue_worker write NAME TAG COUNT [PAUSE_MS]
//       entries "TAG i", i from 0; with PAUSE_MS, that far apart and with
//       "ok TAG i" on standard output once each is written
//   interface_queue_worker take NAME STOPFILE     takes entries, one line each
//                                                 on standard output, until the
//                                                 queue is empty and STOPFILE exists
//   interface_queue_worker taker NAME
//       takes entries for ever: "R text" when it has looked at the top entry,
//       "T text" once it has taken it (text cleaned, CR LF as "|")
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "databank/databank.h"
#include "interface_files/interface_files.h"
#include "platform/error.h"
#include "platform/host_env.h"

namespace {

int Write(kav::InterfaceFiles& files, const std::string& name, const std::string& tag,
          int count, int pause_ms) {
  for (int i = 0; i < count; ++i) {
    const std::string text = tag + " " + std::to_string(i);
    files.WriteEntry(name, text);
    if (pause_ms < 0) continue;
    std::printf("ok %s\n", text.c_str());
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
  }
  return 0;
}

// An entry's text on one line.
std::string OneLine(const std::string& entry) {
  std::string text = kav::CleanEntryText(entry);
  for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;) {
    text.replace(at, 2, "|");
  }
  return text;
}

int TakeForEver(kav::InterfaceFiles& files, const std::string& name) {
  for (;;) {
    try {
      const std::string top = files.ReadTopEntry(name);
      if (top.empty()) continue;
      std::printf("R %s\n", OneLine(top).c_str());
      std::fflush(stdout);
      const std::string taken = files.TakeTopEntry(name);
      if (taken.empty()) continue;
      std::printf("T %s\n", OneLine(taken).c_str());
      std::fflush(stdout);
    } catch (const kav::Error& e) {
      // The queue is missing for a moment while another program rewrites it.
      if (e.kind() != kav::ErrorKind::kFileNotFound) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
      }
    }
  }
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
  if (!((mode == "write" && (argc == 5 || argc == 6)) || (mode == "take" && argc == 4) ||
        (mode == "taker" && argc == 3))) {
    std::fprintf(stderr,
                 "usage: interface_queue_worker write NAME TAG COUNT [PAUSE_MS] | take NAME "
                 "STOPFILE | taker NAME\n");
    return 2;
  }
  auto env = kav::HostEnvForThisProgram();
  kav::Databank db(*env);
  kav::InterfaceFiles files(*env, db);
  try {
    if (mode == "write") {
      return Write(files, argv[2], argv[3], std::atoi(argv[4]),
                   argc == 6 ? std::atoi(argv[5]) : -1);
    }
    if (mode == "taker") return TakeForEver(files, argv[2]);
    return Take(*env, files, argv[2], argv[3]);
  } catch (const kav::Error& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
