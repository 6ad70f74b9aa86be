// The put-back of a swap that a dead taker left, on a swap and a queue of any
// bytes (the input split at its first NUL): no crash, the swap is gone, and
// the queue is the swap's content, whole, then its own less at most one
// stretch (the copy the taker made).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/fuzz/queue_on_memory.h"

namespace {

constexpr const char* kSwap = "C:\\Tmp\\ZOP.q.txt.1.7A3.TMP";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static kav::fuzz::QueueOnMemory queue;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find('\0');
  if (cut == std::string_view::npos) return 0;
  std::string swap(input.substr(0, cut));
  const std::string own(input.substr(cut + 1));
  queue.env.Put(kSwap, swap);
  queue.env.Put("C:\\Prog\\q.txt", own);
  queue.files.ListEntries("q.txt");
  if (queue.env.Get(kSwap)) __builtin_trap();
  const std::string after = queue.env.Get("C:\\Prog\\q.txt").value_or("");
  if (!swap.empty() && !swap.ends_with("\r\n")) swap += "\r\n";
  if (!after.starts_with(swap)) __builtin_trap();
  // The rest is the queue's own with one stretch taken out.
  const std::string_view rest = std::string_view(after).substr(swap.size());
  if (rest.size() > own.size()) __builtin_trap();
  size_t head = 0;
  while (head < rest.size() && rest[head] == own[head]) ++head;
  const size_t tail = rest.size() - head;
  if (std::string_view(own).substr(own.size() - tail) != rest.substr(head)) __builtin_trap();
  if (queue.env.OpenFileCount() != 0) __builtin_trap();
  return 0;
}
