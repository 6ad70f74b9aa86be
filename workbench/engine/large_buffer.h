// Byte strings for whole files. Buffers of 2 MB and more ask the kernel for
// huge pages: a 16 MB file then costs 8 page faults instead of 4,096, which
// on a virtual machine is most of the time of reading it.
#ifndef WORKBENCH_ENGINE_LARGE_BUFFER_H_
#define WORKBENCH_ENGINE_LARGE_BUFFER_H_

#ifdef _WIN32
#include <malloc.h>
#else
#include <sys/mman.h>
#endif

#include <cstdlib>
#include <memory>
#include <new>
#include <string>

namespace kav::engine {

template <typename T>
struct LargeAllocator {
  using value_type = T;
  static constexpr size_t kHugePage = size_t{2} << 20;

  LargeAllocator() = default;
  template <typename U>
  LargeAllocator(const LargeAllocator<U>&) {}  // NOLINT: allocators convert implicitly

  T* allocate(size_t n) {
    const size_t bytes = n * sizeof(T);
    if (bytes < kHugePage) return static_cast<T*>(::operator new(bytes));
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
#ifdef _WIN32
    // Large pages need a privilege on Windows: aligned memory, small pages.
    void* p = ::_aligned_malloc(rounded, kHugePage);
#else
    void* p = std::aligned_alloc(kHugePage, rounded);
#endif
    if (p == nullptr) throw std::bad_alloc();
#ifndef _WIN32
    // A hint, and only for the huge pages the buffer fills: a string's
    // terminator past a 16 MB buffer must not cost a huge page of its own.
    ::madvise(p, bytes / kHugePage * kHugePage, MADV_HUGEPAGE);
#endif
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t n) {
    if (n * sizeof(T) < kHugePage) {
      ::operator delete(p);
    } else {
#ifdef _WIN32
      ::_aligned_free(p);
#else
      std::free(p);
#endif
    }
  }
  template <typename U>
  bool operator==(const LargeAllocator<U>&) const {
    return true;
  }
};

using ByteString = std::basic_string<char, std::char_traits<char>, LargeAllocator<char>>;

// A fixed array of zeroed elements from calloc: a large one comes as fresh
// pages that cost nothing until written, so making it takes no time of its
// own, and a table written in a few places costs only those pages.
template <typename T>
class ZeroedArray {
 public:
  ZeroedArray() = default;
  explicit ZeroedArray(size_t count)
      : items_(static_cast<T*>(std::calloc(count, sizeof(T)))), size_(count) {
    if (items_ == nullptr && count > 0) throw std::bad_alloc();
  }
  size_t size() const { return size_; }
  T& operator[](size_t i) { return items_.get()[i]; }
  const T& operator[](size_t i) const { return items_.get()[i]; }

 private:
  struct Free {
    void operator()(T* items) const { std::free(items); }
  };
  std::unique_ptr<T, Free> items_;
  size_t size_ = 0;
};

}  // namespace kav::engine

#endif  // WORKBENCH_ENGINE_LARGE_BUFFER_H_
