// The queue files' services on files in memory, with the temporary folder
// C:\Tmp, set up once: what the queue fuzz targets run on.
#ifndef TESTS_FUZZ_QUEUE_ON_MEMORY_H_
#define TESTS_FUZZ_QUEUE_ON_MEMORY_H_

#include "databank/databank.h"
#include "interface_files/interface_files.h"
#include "tests/fuzz/memory_env.h"

namespace kav::fuzz {

struct QueueOnMemory {
  QueueOnMemory() {
    env.Put("C:\\FileLoc", "Temporary path=C:\\Tmp\r\n");
    files.InitInterfaceFiles();
  }

  MemoryEnv env;
  Databank db{env};
  InterfaceFiles files{env, db};
};

}  // namespace kav::fuzz

#endif  // TESTS_FUZZ_QUEUE_ON_MEMORY_H_
