/*
 * Checks PacedSort against std::sort under a total order on key then index, so there is exactly
 * one right answer. It covers sizes around multiples of kPacedSlice and four key shapes, and
 * counts calls to the breathe callback.
 */
#include "workbench/engine/paced_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

namespace kav::engine {
namespace {

struct Item {
  uint32_t key;
  uint32_t index;
};

// Breaking key ties by the original index makes every correct sort produce the same sequence, so
// equal keys also show whether order is preserved.
bool ByKeyThenIndex(const Item& a, const Item& b) {
  return a.key != b.key ? a.key < b.key : a.index < b.index;
}

// Sizes that make the last merge's left run shorter, equal and longer than
// its right one, and keys that are random, few, rising and falling.
TEST(PacedSortTest, SortsLikeASortOfTheWholeAndBreathesBetweenSlices) {
  const size_t s = kPacedSlice;
  // The fixed seed makes every run repeat the same keys.
  std::mt19937 random(7);
  for (const size_t n : {size_t{0}, size_t{1}, s - 1, s, s + 1, 2 * s, 2 * s + 1,
                         3 * s + 17, 5 * s + 123, 8 * s}) {
    for (const int shape : {0, 1, 2, 3}) {
      SCOPED_TRACE(testing::Message() << "n " << n << " shape " << shape);
      std::vector<Item> items(n);
      for (size_t i = 0; i < n; ++i) {
        const auto rank = static_cast<uint32_t>(i);
        // Shape 0 gives random keys, 1 gives only five values with many ties, 2 rises and 3 falls.
        const uint32_t key = shape == 0   ? static_cast<uint32_t>(random())
                             : shape == 1 ? static_cast<uint32_t>(random() % 5)
                             : shape == 2 ? rank
                                          : UINT32_MAX - rank;
        items[i] = Item{key, rank};
      }
      std::vector<Item> expected = items;
      std::sort(expected.begin(), expected.end(), ByKeyThenIndex);
      size_t breaths = 0;
      PacedSort(std::span(items), ByKeyThenIndex, [&] { ++breaths; });
      ASSERT_TRUE(std::equal(items.begin(), items.end(), expected.begin(), expected.end(),
                             [](const Item& a, const Item& b) {
                               return a.key == b.key && a.index == b.index;
                             }));
      // At least one breath is expected per slice begun: n = 2s+1 needs 3, and n = 0 needs none.
      EXPECT_GE(breaths, (n + s - 1) / s);
    }
  }
}

}  // namespace
}  // namespace kav::engine
