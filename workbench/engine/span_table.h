// Views into one buffer, eight bytes each instead of a string_view's
// sixteen: the job keeps millions of them, one per segment and pair.
#ifndef WORKBENCH_ENGINE_SPAN_TABLE_H_
#define WORKBENCH_ENGINE_SPAN_TABLE_H_

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "workbench/engine/large_buffer.h"

namespace kav::engine {

// Asks for the first and the last byte of `bytes` to be fetched: comparing
// a few dozen bytes reads both ends at once.
inline void FetchEnds(std::string_view bytes) {
  if (bytes.empty()) return;
  __builtin_prefetch(bytes.data());
  __builtin_prefetch(bytes.data() + bytes.size() - 1);
}

// With kFilledWhole, the table's memory comes as LargeAllocator gives it to
// containers filled to what they reserve: whole huge pages, the last one
// trimmed, instead of a small page at a time past the last whole one.
template <bool kFilledWhole>
class BasicSpanTable {
 public:
  BasicSpanTable() = default;
  // Spans will lie in the buffer that starts at `base`.
  explicit BasicSpanTable(const char* base) : base_(base) {}

  size_t size() const { return packed_.size(); }
  bool empty() const { return packed_.empty(); }
  const char* base() const { return base_; }
  void reserve(size_t count) { packed_.reserve(count); }
  size_t capacity() const { return packed_.capacity(); }
  void clear() {
    packed_.clear();
    long_sizes_.clear();
  }
  void resize(size_t count) { packed_.resize(count); }

  std::string_view operator[](size_t i) const {
    const uint64_t packed = packed_[i];
    const uint64_t offset = packed & kOffsetMask;
    uint64_t size = packed >> kOffsetBits;
    if (size == kLongSize) size = long_sizes_.at(i);
    return {base_ + offset, static_cast<size_t>(size)};
  }
  void Prefetch(size_t i) const { __builtin_prefetch(&packed_[i]); }
  // REQUIRES: `span` lies in the buffer at base().
  void Set(size_t i, std::string_view span) { packed_[i] = Pack(i, span); }
  void push_back(std::string_view span) { packed_.push_back(Pack(packed_.size(), span)); }

 private:
  // An offset takes 40 bits (a terabyte); a size 24. The rare longer span
  // keeps its size in a map.
  static constexpr unsigned kOffsetBits = 40;
  static constexpr uint64_t kOffsetMask = (uint64_t{1} << kOffsetBits) - 1;
  static constexpr uint64_t kLongSize = (uint64_t{1} << (64 - kOffsetBits)) - 1;

  // Short enough to be inlined where millions of spans are set: the rare
  // cases take a call.
  uint64_t Pack(size_t i, std::string_view span) {
    if (span.empty()) return 0;  // any empty view will do
    const auto offset = static_cast<uint64_t>(span.data() - base_);
    if (offset > kOffsetMask || span.size() >= kLongSize || !long_sizes_.empty()) {
      return PackRare(i, span, offset);
    }
    return uint64_t{span.size()} << kOffsetBits | offset;
  }
  [[gnu::noinline]] uint64_t PackRare(size_t i, std::string_view span, uint64_t offset) {
    if (offset > kOffsetMask) throw std::length_error("span beyond a span table's reach");
    uint64_t size = span.size();
    if (size >= kLongSize) {
      long_sizes_[i] = size;
      size = kLongSize;
    } else {
      long_sizes_.erase(i);
    }
    return size << kOffsetBits | offset;
  }

  const char* base_ = nullptr;
  std::vector<uint64_t, LargeAllocator<uint64_t, kFilledWhole>> packed_;
  std::unordered_map<size_t, uint64_t> long_sizes_;  // by index
};

// A table that may be reserved for many more spans than it gets: on huge
// pages, room reserved and never used is never touched.
using SpanTable = BasicSpanTable<false>;
// A table that gets about as many spans as it is reserved or sized for.
using FilledSpanTable = BasicSpanTable<true>;

}  // namespace kav::engine

#endif  // WORKBENCH_ENGINE_SPAN_TABLE_H_
