// Sorting a large vector in slices, with a call between slices and merges,
// so a caller that must stay responsive (the window) never waits long.
#ifndef WORKBENCH_ENGINE_PACED_SORT_H_
#define WORKBENCH_ENGINE_PACED_SORT_H_

#include <algorithm>
#include <functional>
#include <span>

namespace kav::engine {

// Sorting takes slices of this many items; a shorter range is sorted whole.
inline constexpr size_t kPacedSlice = size_t{1} << 15;

template <typename T, typename Less>
void PacedSort(std::span<T> items, Less less, const std::function<void()>& breathe) {
  const size_t n = items.size();
  for (size_t first = 0; first < n; first += kPacedSlice) {
    std::sort(items.begin() + first, items.begin() + std::min(n, first + kPacedSlice),
              less);
    if (breathe) breathe();
  }
  for (size_t width = kPacedSlice; width < n; width *= 2) {
    for (size_t first = 0; first + width < n; first += 2 * width) {
      std::inplace_merge(items.begin() + first, items.begin() + first + width,
                         items.begin() + std::min(n, first + 2 * width), less);
      if (breathe) breathe();
    }
  }
}

}  // namespace kav::engine

#endif  // WORKBENCH_ENGINE_PACED_SORT_H_
