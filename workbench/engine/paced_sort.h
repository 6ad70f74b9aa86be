// Sorting a large vector in slices, with a call between slices and merges,
// so a caller that must stay responsive (the window) never waits long.
#ifndef WORKBENCH_ENGINE_PACED_SORT_H_
#define WORKBENCH_ENGINE_PACED_SORT_H_

#include <algorithm>
#include <functional>
#include <vector>

namespace kav::engine {

template <typename T, typename Allocator, typename Less>
void PacedSort(std::vector<T, Allocator>& items, Less less,
               const std::function<void()>& breathe) {
  constexpr size_t kSlice = size_t{1} << 15;
  const size_t n = items.size();
  for (size_t first = 0; first < n; first += kSlice) {
    std::sort(items.begin() + first, items.begin() + std::min(n, first + kSlice), less);
    if (breathe) breathe();
  }
  for (size_t width = kSlice; width < n; width *= 2) {
    for (size_t first = 0; first + width < n; first += 2 * width) {
      std::inplace_merge(items.begin() + first, items.begin() + first + width,
                         items.begin() + std::min(n, first + 2 * width), less);
      if (breathe) breathe();
    }
  }
}

}  // namespace kav::engine

#endif  // WORKBENCH_ENGINE_PACED_SORT_H_
