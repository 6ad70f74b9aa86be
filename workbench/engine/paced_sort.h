// Sorting a large vector in slices, with a call between slices and merges,
// so a caller that must stay responsive (the window) never waits long.
#ifndef WORKBENCH_ENGINE_PACED_SORT_H_
#define WORKBENCH_ENGINE_PACED_SORT_H_

#include <algorithm>
#include <functional>
#include <span>
#include <type_traits>

#include "workbench/engine/large_buffer.h"

namespace kav::engine {

// Sorting takes slices of this many items; a shorter range is sorted whole.
inline constexpr size_t kPacedSlice = size_t{1} << 15;

namespace paced_sort_detail {

// Merges the sorted runs [first, middle) and [middle, last), moving the
// shorter one out to `spare` first; the merge then fills the range from the
// far side of that run, never overtaking what it has still to read.
template <typename T, typename Less>
void MergeRuns(T* first, T* middle, T* last, T* spare, Less& less) {
  if (!less(*middle, *(middle - 1))) return;  // already in order
  if (middle - first <= last - middle) {
    T* const spare_end = std::copy(first, middle, spare);
    T* a = spare;
    T* b = middle;
    T* out = first;
    while (a != spare_end && b != last) *out++ = less(*b, *a) ? *b++ : *a++;
    std::copy(a, spare_end, out);
  } else {
    T* const spare_end = std::copy(middle, last, spare);
    T* a = middle;
    T* b = spare_end;
    T* out = last;
    while (a != first && b != spare) *--out = less(*(b - 1), *(a - 1)) ? *--a : *--b;
    std::copy_backward(spare, b, out);
  }
}

}  // namespace paced_sort_detail

// Equal items keep no particular order: `less` should tell every two apart.
template <typename T, typename Less>
void PacedSort(std::span<T> items, Less less, const std::function<void()>& breathe) {
  static_assert(std::is_trivially_copyable_v<T>);
  const size_t n = items.size();
  for (size_t first = 0; first < n; first += kPacedSlice) {
    std::sort(items.begin() + first, items.begin() + std::min(n, first + kPacedSlice),
              less);
    if (breathe) breathe();
  }
  if (n <= kPacedSlice) return;
  // One spare buffer for every merge, as long as the shorter run of the
  // last: fresh memory for each merge would cost its page faults again.
  ZeroedArray<T> spare(n / 2);
  T* const data = items.data();
  for (size_t width = kPacedSlice; width < n; width *= 2) {
    for (size_t first = 0; first + width < n; first += 2 * width) {
      paced_sort_detail::MergeRuns(data + first, data + first + width,
                                   data + std::min(n, first + 2 * width), spare.data(),
                                   less);
      if (breathe) breathe();
    }
  }
}

}  // namespace kav::engine

#endif  // WORKBENCH_ENGINE_PACED_SORT_H_
