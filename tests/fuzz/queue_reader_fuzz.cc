// ReadTopEntry and DeleteTopEntry on a queue file of any bytes: no crash, the
// top entry is the first of the entries, and the delete takes exactly it:
// no entry is lost or invented.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/fuzz/queue_on_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static kav::fuzz::QueueOnMemory queue;
  queue.env.Put("C:\\Prog\\q.txt",
                std::string(reinterpret_cast<const char*>(data), size));
  const std::vector<std::string> before = queue.files.ListEntries("q.txt");
  const std::string top = queue.files.ReadTopEntry("q.txt");
  if (top != (before.empty() ? std::string() : before.front())) __builtin_trap();
  queue.files.DeleteTopEntry("q.txt");
  const std::vector<std::string> after = queue.files.ListEntries("q.txt");
  if (!before.empty() &&
      after != std::vector<std::string>(before.begin() + 1, before.end())) {
    __builtin_trap();
  }
  if (before.empty() && !after.empty()) __builtin_trap();
  if (queue.env.OpenFileCount() != 0) __builtin_trap();
  return 0;
}
