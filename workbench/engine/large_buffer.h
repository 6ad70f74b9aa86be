// Memory for whole files and the job's large tables. Large buffers are
// mapped on their own and ask the kernel for huge pages: a 16 MB file then
// costs 8 page faults instead of 4,096, which on a virtual machine is most
// of the time of reading it.
#ifndef WORKBENCH_ENGINE_LARGE_BUFFER_H_
#define WORKBENCH_ENGINE_LARGE_BUFFER_H_

#ifndef _WIN32
#include <sys/mman.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <utility>

namespace kav::engine {

inline constexpr size_t kHugePage = size_t{2} << 20;

// `bytes` rounded up to whole huge pages.
inline size_t HugePagesFor(size_t bytes) {
  return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

#ifndef _WIN32
// Asks for huge pages under a buffer that starts on a huge page, for those
// it fills: a string's terminator past a 16 MB buffer must not cost a huge
// page of its own. A hint the system may ignore.
inline void AdviseHugePages(void* start, size_t bytes) {
  ::madvise(start, bytes / kHugePage * kHugePage, MADV_HUGEPAGE);
}
#endif

// Under AddressSanitizer every table comes from calloc, where an overrun is
// caught; a mapping of its own would hide it.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KAV_ENGINE_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KAV_ENGINE_ASAN 1
#endif
#if !defined(_WIN32) && !defined(KAV_ENGINE_ASAN)
#define KAV_MAP_LARGE_TABLES 1
#else
#define KAV_MAP_LARGE_TABLES 0
#endif

// Buffers from this size on are mappings of their own; buffers that will
// not be filled whole, from a huge page on.
inline constexpr size_t kMapFrom = size_t{256} << 10;
inline constexpr size_t MappedFrom(bool whole) { return whole ? kMapFrom : kHugePage; }
inline constexpr size_t kSmallPage = size_t{4} << 10;

#if KAV_MAP_LARGE_TABLES
// `rounded` bytes, a multiple of kHugePage, mapped on a huge-page boundary:
// mapped with a huge page to spare, then trimmed.
inline char* MapOnHugePages(size_t rounded) {
  void* mapped = ::mmap(nullptr, rounded + kHugePage, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  char* start = static_cast<char*>(mapped);
  const size_t skip =
      (kHugePage - reinterpret_cast<uintptr_t>(start) % kHugePage) % kHugePage;
  if (skip > 0) ::munmap(start, skip);
  ::munmap(start + skip + rounded, kHugePage - skip);
  return start + skip;
}

// Gives the whole small pages inside [from, to) of a mapping back to the
// system: they read as zero again and hold no memory until written.
inline void GiveBackPages(void* from, void* to) {
  const auto first = reinterpret_cast<uintptr_t>(from);
  const uintptr_t begin = (first + kSmallPage - 1) / kSmallPage * kSmallPage;
  const uintptr_t end = reinterpret_cast<uintptr_t>(to) / kSmallPage * kSmallPage;
  if (begin < end) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}
#endif

// Zeroed memory of `bytes`. From kMapFrom on it is a mapping of its own, on
// huge pages where the system gives them: a table's look-ups land all over
// it, and on small pages most of them would also miss the TLB; and on a
// virtual machine each small page's fault costs about as much as clearing a
// whole huge page. When the caller will fill it `whole`, its last huge page
// is taken at once and the part past the buffer given back: one fault, and
// no memory held past the buffer's last small page. Otherwise that last
// part keeps small pages, which cost nothing until written.
inline void* AllocateZeroed(size_t bytes, bool whole = true) {
#if KAV_MAP_LARGE_TABLES
  if (bytes >= MappedFrom(whole)) {
    const size_t rounded = HugePagesFor(bytes);
    char* start = MapOnHugePages(rounded);
    const size_t used = (bytes + kSmallPage - 1) / kSmallPage * kSmallPage;
    if (whole && used < rounded) {
      AdviseHugePages(start, rounded);
      start[rounded - kHugePage] = 0;
      ::madvise(start + used, rounded - used, MADV_DONTNEED);
    } else {
      AdviseHugePages(start, bytes);
    }
    return start;
  }
#else
  static_cast<void>(whole);
#endif
  void* p = std::calloc(bytes == 0 ? 1 : bytes, 1);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

inline void FreeZeroed(void* p, size_t bytes, bool whole = true) {
  if (p == nullptr) return;
#if KAV_MAP_LARGE_TABLES
  if (bytes >= MappedFrom(whole)) {
    ::munmap(p, HugePagesFor(bytes));
    return;
  }
#else
  static_cast<void>(bytes);
  static_cast<void>(whole);
#endif
  std::free(p);
}

// Writes a zero to every small page of [data, data + bytes), which nothing
// else reads or writes meanwhile: a buffer made ready so on another core
// costs its user no page faults.
inline void TouchPages(char* data, size_t bytes) {
  for (size_t i = 0; i < bytes; i += kSmallPage) data[i] = 0;
}

// A fixed array of zeroed elements.
template <typename T>
class ZeroedArray {
 public:
  ZeroedArray() = default;
  explicit ZeroedArray(size_t count)
      : items_(count > 0 ? static_cast<T*>(AllocateZeroed(count * sizeof(T))) : nullptr),
        size_(count) {}
  ZeroedArray(ZeroedArray&& other) noexcept
      : items_(std::exchange(other.items_, nullptr)),
        size_(std::exchange(other.size_, 0)) {}
  ZeroedArray& operator=(ZeroedArray&& other) noexcept {
    if (this != &other) {
      FreeZeroed(items_, size_ * sizeof(T));
      items_ = std::exchange(other.items_, nullptr);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  ZeroedArray(const ZeroedArray&) = delete;
  ZeroedArray& operator=(const ZeroedArray&) = delete;
  ~ZeroedArray() { FreeZeroed(items_, size_ * sizeof(T)); }

  size_t size() const { return size_; }
  // Gives back the memory under elements [from, to), which must not be read
  // again: the whole small pages inside it, when the array is a mapping of
  // its own. Its memory then falls as it is used up, not only when freed.
  void Release(size_t from, size_t to) {
#if KAV_MAP_LARGE_TABLES
    if (size_ * sizeof(T) >= MappedFrom(true)) GiveBackPages(items_ + from, items_ + to);
#else
    static_cast<void>(from);
    static_cast<void>(to);
#endif
  }
  T* data() { return items_; }
  const T* data() const { return items_; }
  T& operator[](size_t i) { return items_[i]; }
  const T& operator[](size_t i) const { return items_[i]; }

 private:
  T* items_ = nullptr;
  size_t size_ = 0;
};

// Memory for containers. Their buffers from a size on are mappings of their
// own: freeing one gives its memory back at once, and the heap's own pages
// never take the huge-page hint. A container may reserve more than it fills,
// so by default buffers are mapped from a huge page on and the part past the
// last whole one keeps small pages. With `kFilledWhole`, for containers that
// fill what they reserve or grow by doubling (a growth fills half at once),
// they are mapped from kMapFrom on, their last huge page taken whole and
// trimmed: a fault per 2 MB instead of one per 4 KB.
template <typename T, bool kFilledWhole = false>
struct LargeAllocator {
  using value_type = T;
  template <typename U>
  struct rebind {
    using other = LargeAllocator<U, kFilledWhole>;
  };
  static constexpr size_t kMappedFrom = MappedFrom(kFilledWhole);

  LargeAllocator() = default;
  template <typename U>
  LargeAllocator(const LargeAllocator<U, kFilledWhole>&) {}  // NOLINT: implicit

  T* allocate(size_t n) {
    const size_t bytes = n * sizeof(T);
    if (bytes < kMappedFrom) return static_cast<T*>(::operator new(bytes));
    return static_cast<T*>(AllocateZeroed(bytes, kFilledWhole));
  }
  void deallocate(T* p, size_t n) {
    const size_t bytes = n * sizeof(T);
    if (bytes < kMappedFrom) {
      ::operator delete(p);
    } else {
      FreeZeroed(p, bytes, kFilledWhole);
    }
  }
  template <typename U>
  bool operator==(const LargeAllocator<U, kFilledWhole>&) const {
    return true;
  }
};

template <typename T>
using GrowingAllocator = LargeAllocator<T, true>;

using ByteString = std::basic_string<char, std::char_traits<char>, LargeAllocator<char>>;

}  // namespace kav::engine

#endif  // WORKBENCH_ENGINE_LARGE_BUFFER_H_
