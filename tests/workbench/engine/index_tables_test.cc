#include "workbench/engine/index_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <vector>

namespace kav::engine {
namespace {

// Positions sort as std::sort sorts them, below and above the size where
// digits take over, with widths that take one pass or several, digits
// that divide the width unevenly, and many equal positions.
TEST(SortPositionsTest, SameOrderAsComparing) {
  struct Case {
    size_t count;
    uint64_t below;  // every position is under it
  };
  std::mt19937_64 random(11);
  for (const Case c :
       {Case{0, 1}, Case{1, 5}, Case{4095, uint64_t{1} << 26},
        Case{4096, uint64_t{1} << 26}, Case{5000, 2}, Case{9000, 2048}, Case{9000, 2049},
        Case{20000, 3}, Case{20000, uint64_t{1} << 23},
        Case{30000, (uint64_t{1} << 26) - 5}, Case{12000, uint64_t{1} << 40}}) {
    SCOPED_TRACE(::testing::Message() << c.count << " below " << c.below);
    std::vector<int64_t> items(c.count), spare;
    for (auto& item : items) item = static_cast<int64_t>(random() % c.below);
    std::vector<int64_t> expected = items;
    std::sort(expected.begin(), expected.end());
    SortPositions(items, spare, static_cast<unsigned>(std::bit_width(c.below - 1)));
    EXPECT_EQ(items, expected);
  }
}

}  // namespace
}  // namespace kav::engine
