#include "workbench/engine/large_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace kav::engine {
namespace {

// Sizes on both sides of the one where tables get mappings of their own.
TEST(ZeroedArrayTest, ZeroedAndWholeOnBothSidesOfTheHugePage) {
  for (const size_t bytes :
       {size_t{8}, kHugePage - 8, kHugePage, kHugePage + 8, 3 * kHugePage + 4096 + 8}) {
    SCOPED_TRACE(bytes);
    ZeroedArray<uint64_t> table(bytes / 8);
    ASSERT_EQ(table.size(), bytes / 8);
    uint64_t sum = 0;
    for (size_t i = 0; i < table.size(); i += 509) sum += table[i];
    sum += table[table.size() - 1];
    EXPECT_EQ(sum, 0u);
    // Every page of it can be written, the last element too.
    for (size_t i = 0; i < table.size(); i += 512) table[i] = i + 1;
    EXPECT_EQ(table[0], 1u);
    table[table.size() - 1] = 7;
    EXPECT_EQ(table[table.size() - 1], 7u);
#if KAV_MAP_LARGE_TABLES
    if (bytes >= kHugePage) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(&table[0]) % kHugePage, 0u);
    }
#endif
  }
}

TEST(ZeroedArrayTest, MovesHandOverTheElements) {
  ZeroedArray<uint32_t> a(kHugePage);  // mapped
  a[5] = 42;
  ZeroedArray<uint32_t> b(16);
  b = std::move(a);  // b's own elements are freed
  EXPECT_EQ(b.size(), kHugePage);
  EXPECT_EQ(b[5], 42u);
  EXPECT_EQ(a.size(), 0u);  // NOLINT(bugprone-use-after-move): moved-from is empty
  ZeroedArray<uint32_t> c(std::move(b));
  EXPECT_EQ(c[5], 42u);
  c = ZeroedArray<uint32_t>(3);
  EXPECT_EQ(c.size(), 3u);
  EXPECT_EQ(c[2], 0u);
}

}  // namespace
}  // namespace kav::engine
