// A second program for the tests: writes one databank shared with other
// programs and tells, line by line, which writes landed.
//
//   databank_writer rewrite NAME PREFIX KEYS FIRST_ROUND
//     Round after round (at most 1000), gives each key PREFIX<i> (i below
//     KEYS) a value longer than its last, so that every Set rewrites the
//     databank through its swap file. Meant to be killed.
//   databank_writer mixed NAME PREFIX KEYS OPS SEED
//     OPS random writes on the keys PREFIX<i>: values of 1 to 16 characters
//     (appended, inscribed or rewritten, as they fit) and removals.
//
// Prints "ok KEY VALUE" after each write that returned ("-" for a removal),
// "error KEY VALUE KIND MESSAGE" after one that failed. Each line goes out in one
// write, so that a kill never leaves half a line.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "databank/databank.h"
#include "platform/error.h"
#include "platform/host_env.h"

namespace {

std::string RoundValue(int round) {
  return std::string(static_cast<size_t>(round), 'x') + "#" + std::to_string(round);
}

void Report(const char* verdict, const std::string& key, const std::string& value,
            const kav::Error* error = nullptr) {
  if (error) {
    std::printf("%s %s %s %s %s\n", verdict, key.c_str(), value.c_str(),
                kav::ErrorKindName(error->kind()), error->what());
  } else {
    std::printf("%s %s %s\n", verdict, key.c_str(), value.c_str());
  }
}

// One write: Set, or RemoveEntry for "-".
void Write(kav::Databank& db, const std::string& name, const std::string& key,
           const std::string& value) {
  try {
    if (value == "-") {
      db.RemoveEntry(name, key);
    } else {
      db.Set(name, key, value);
    }
    Report("ok", key, value);
  } catch (const kav::Error& e) {
    Report("error", key, value, &e);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (!((mode == "rewrite" && argc == 6) || (mode == "mixed" && argc == 7))) {
    std::fprintf(stderr,
                 "usage: databank_writer rewrite NAME PREFIX KEYS FIRST_ROUND\n"
                 "       databank_writer mixed NAME PREFIX KEYS OPS SEED\n");
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 1 << 12);
  const std::string name = argv[2];
  const std::string prefix = argv[3];
  const int keys = std::atoi(argv[4]);
  auto env = kav::HostEnvForThisProgram();
  kav::Databank db(*env);

  if (mode == "rewrite") {
    const int first = std::atoi(argv[5]);
    for (int round = first; round < first + 1000; ++round) {
      for (int i = 0; i < keys; ++i) {
        Write(db, name, prefix + std::to_string(i), RoundValue(round));
      }
    }
    return 0;
  }

  const int ops = std::atoi(argv[5]);
  std::mt19937 random(static_cast<unsigned>(std::atoi(argv[6])));
  const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int op = 0; op < ops; ++op) {
    const std::string key =
        prefix + std::to_string(random() % static_cast<unsigned>(keys));
    std::string value = "-";
    if (random() % 100 >= 15) {
      value.assign(1 + random() % 16, ' ');
      for (char& c : value) c = letters[random() % letters.size()];
    }
    Write(db, name, key, value);
  }
  return 0;
}
