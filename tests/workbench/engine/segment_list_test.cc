#include "workbench/engine/segment_list.h"

#include <gtest/gtest.h>

#include <random>

namespace kav::engine {
namespace {

TEST(CompareSegmentsTest, CaseFoldedUnsignedPrefixFirst) {
  const struct {
    std::string a, b;
    int sign;
  } cases[] = {
      {"abc", "ABC", 0},  {"a", "ab", -1}, {"B", "a", 1},
      {"Z", "_", 1},      {"z", "_", 1},   {"\xff", "a", 1},
      {"a\x80", "a~", 1}, {"", "", 0},     {"", std::string("\0", 1), -1},
      {"[", "a", -1},     {"[", "A", -1},  {"ab\n", "AB\n", 0},
  };
  for (const auto& c : cases) {
    const int got = CompareSegments(c.a, c.b);
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
  }
}

TEST(SegmentListTest, PositionsMatchAPlainSortedVector) {
  std::mt19937 random(7);
  std::vector<std::string> storage;
  for (int i = 0; i < 3000; ++i) {
    std::string s(1 + random() % 3, ' ');
    for (char& c : s) c = "aAbB"[random() % 4];
    storage.push_back(s);
  }
  std::vector<std::string_view> views(storage.begin(), storage.end());
  SegmentList list(views);
  std::vector<size_t> plain;  // insertion indexes in list order
  for (size_t i = 0; i < views.size(); ++i) {
    size_t position = 0;
    while (position < plain.size() &&
           CompareSegments(views[plain[position]], views[i]) <= 0) {
      ++position;
    }
    plain.insert(plain.begin() + static_cast<std::ptrdiff_t>(position), i);
    ASSERT_EQ(list.Insert(i), static_cast<int64_t>(position)) << i;
  }
  // Remove a third at random positions, then compare every entry.
  for (int r = 0; r < 1000; ++r) {
    const size_t position = random() % plain.size();
    ASSERT_EQ(list.Remove(plain[position]), static_cast<int64_t>(position));
    plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(position));
  }
  ASSERT_EQ(list.size(), static_cast<int64_t>(plain.size()));
  for (size_t i = 0; i < plain.size(); ++i) {
    ASSERT_EQ(list.at(static_cast<int64_t>(i)).data(), views[plain[i]].data()) << i;
  }
}

}  // namespace
}  // namespace kav::engine
