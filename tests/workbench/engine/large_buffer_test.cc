#include "workbench/engine/large_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace kav::engine {
namespace {

// Sizes on both sides of the one where tables get mappings of their own,
// and of a huge page, with last parts that keep small pages or take one.
TEST(ZeroedArrayTest, ZeroedAndWholeOnBothSidesOfTheHugePage) {
  for (const size_t bytes :
       {size_t{8}, kMapFrom - 8, kMapFrom, kMapFrom + 8, kHugePage - 8, kHugePage,
        kHugePage + 8, 3 * kHugePage + 4096 + 8, 2 * kHugePage + kHugePage / 2}) {
    SCOPED_TRACE(bytes);
    ZeroedArray<uint64_t> table(bytes / 8);
    ASSERT_EQ(table.size(), bytes / 8);
    uint64_t sum = 0;
    for (size_t i = 0; i < table.size(); i += 509) sum += table[i];
    sum += table[table.size() - 1];
    EXPECT_EQ(sum, 0u);
    // Every element of it holds what is written, up to the last.
    for (size_t i = 0; i < table.size(); ++i) table[i] = i * 3 + 1;
    bool all_held = true;
    for (size_t i = 0; i < table.size(); ++i)
      all_held = all_held && table[i] == i * 3 + 1;
    EXPECT_TRUE(all_held);
#if KAV_MAP_LARGE_TABLES
    if (bytes >= kMapFrom) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(&table[0]) % kHugePage, 0u);
    }
#endif
  }
}

// Giving back a range keeps every element outside it, up to the ones that
// share its first and last small pages, on arrays small and mapped.
TEST(ZeroedArrayTest, ReleaseKeepsEveryElementOutsideTheRange) {
  struct Case {
    size_t count, from, to;
  };
  constexpr size_t kPage = kSmallPage / 4;  // elements per small page
  for (const Case c : {Case{1000, 10, 900}, Case{kHugePage / 4, 1, kHugePage / 4 - 1},
                       Case{kHugePage / 4, kPage + 3, 5 * kPage - 3},
                       Case{kHugePage / 4, 7, kPage}, Case{kMapFrom / 4 + 5, 100, 100},
                       Case{3 * kHugePage / 4, kHugePage / 4 + 9, 3 * kHugePage / 4}}) {
    SCOPED_TRACE(::testing::Message()
                 << c.count << " [" << c.from << ", " << c.to << ")");
    ZeroedArray<uint32_t> table(c.count);
    for (size_t i = 0; i < c.count; ++i) table[i] = static_cast<uint32_t>(i * 7 + 1);
    table.Release(c.from, c.to);
    size_t lost = 0;
    for (size_t i = 0; i < c.count; ++i) {
      if ((i < c.from || i >= c.to) && table[i] != i * 7 + 1) ++lost;
    }
    EXPECT_EQ(lost, 0u);
  }
}

// Vectors keep what they hold as they grow and shrink across the sizes
// where their memory becomes a mapping of its own.
template <typename Allocator>
void GrowAndShrinkAcrossTheMappedSizes() {
  std::vector<uint64_t, Allocator> items;
  for (uint64_t i = 0; i < 3 * kHugePage / 8 + 5; ++i) items.push_back(i ^ 0x5a5a);
  bool all_held = true;
  for (uint64_t i = 0; i < items.size(); ++i) {
    all_held = all_held && items[i] == (i ^ 0x5a5a);
  }
  EXPECT_TRUE(all_held);
  items.resize(kMapFrom / 8);
  items.shrink_to_fit();
  EXPECT_EQ(items[kMapFrom / 8 - 1], (kMapFrom / 8 - 1) ^ 0x5a5a);
  items.resize(kMapFrom / 16);
  items.shrink_to_fit();
  EXPECT_EQ(items.back(), (kMapFrom / 16 - 1) ^ 0x5a5a);
}

TEST(LargeAllocatorTest, VectorsGrowAndShrinkAcrossTheMappedSizes) {
  GrowAndShrinkAcrossTheMappedSizes<LargeAllocator<uint64_t>>();
}

TEST(GrowingAllocatorTest, VectorsGrowAndShrinkAcrossTheMappedSizes) {
  GrowAndShrinkAcrossTheMappedSizes<GrowingAllocator<uint64_t>>();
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
