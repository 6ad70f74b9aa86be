#include "workbench/engine/index_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <set>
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

// A queue gives its starts smallest first, as a multiset would, whether
// they were gathered before it opened or added behind its sorted run, and
// a sweep keeps one of each start it is told to keep, before or after the
// queue opens. Queues of four-byte starts behave as those of eight.
template <typename Position>
class StartQueueTest : public ::testing::Test {};
using PositionTypes = ::testing::Types<int64_t, uint32_t>;
TYPED_TEST_SUITE(StartQueueTest, PositionTypes);

TYPED_TEST(StartQueueTest, SmallestFirstAsAMultiset) {
  struct Case {
    size_t gathered;      // starts added before Open()
    int64_t below;        // every start is under it
    size_t steps;         // adds or pops after it opens
    int adds_in_ten;      // how many of ten steps add a start
    size_t sweep_before;  // a sweep before opening, when not 0
    size_t sweep_at;      // a sweep after this many steps, when not 0
  };
  std::mt19937_64 random(5);
  for (const Case c : {Case{0, 100, 50, 5, 0, 0}, Case{10, 100, 0, 0, 0, 0},
                       Case{10, 1000, 200, 5, 0, 0}, Case{5000, 1 << 20, 9000, 2, 0, 0},
                       Case{300, 50, 400, 7, 1, 0}, Case{300, 1 << 16, 600, 3, 0, 150},
                       Case{6000, 300, 3000, 5, 1, 1000}, Case{1, 10, 30, 9, 0, 20}}) {
    SCOPED_TRACE(::testing::Message()
                 << c.gathered << " gathered, " << c.steps << " steps");
    StartQueue<TypeParam> queue;
    typename StartQueue<TypeParam>::Items spare;
    std::multiset<int64_t> expected;
    const auto add = [&] {
      const auto start = static_cast<int64_t>(random() % static_cast<uint64_t>(c.below));
      queue.Add(start);
      expected.insert(start);
    };
    // Keeps the even starts, once each.
    const auto sweep = [&] {
      queue.Sweep([](int64_t start) { return start % 2 == 0; }, [](int64_t) {}, spare,
                  32);
      std::multiset<int64_t> kept;
      for (const int64_t start : expected) {
        if (start % 2 == 0 && !kept.contains(start)) kept.insert(start);
      }
      expected = kept;
    };
    for (size_t i = 0; i < c.gathered; ++i) add();
    if (c.sweep_before != 0) sweep();
    EXPECT_FALSE(queue.is_open());
    queue.Open(spare, 32);
    ASSERT_EQ(queue.size(), expected.size());
    for (size_t step = 0; step < c.steps; ++step) {
      if (c.sweep_at != 0 && step == c.sweep_at) sweep();
      if (static_cast<int>(random() % 10) < c.adds_in_ten || expected.empty()) {
        add();
      } else {
        ASSERT_EQ(queue.Front(), *expected.begin());
        queue.Pop();
        expected.erase(expected.begin());
      }
      ASSERT_EQ(queue.size(), expected.size());
    }
    while (!expected.empty()) {
      ASSERT_FALSE(queue.empty());
      ASSERT_EQ(queue.Front(), *expected.begin());
      queue.Pop();
      expected.erase(expected.begin());
    }
    EXPECT_TRUE(queue.empty());
  }
}

// Every key set is found, whether set directly, late or in a filter merged
// in; and few keys never set are, at sizes from the smallest filter up.
TEST(LevelFilterTest, FindsEveryKeySetAndFewOthers) {
  std::mt19937_64 random(3);
  for (const size_t keys :
       {size_t{0}, size_t{1}, size_t{31}, size_t{1000}, size_t{200000}}) {
    SCOPED_TRACE(::testing::Message() << keys << " keys");
    LevelFilter filter, other;
    filter.Reset(keys);
    other.Reset(keys);
    struct Key {
      uint32_t level, length;
      uint64_t level_hash, hash;
    };
    auto probes = [&filter](const Key& key) {
      const size_t line = filter.LineOf(key.level, key.level_hash);
      return std::pair(LevelFilter::End(line, key.length, key.hash),
                       LevelFilter::Longer(line, key.level, key.level_hash));
    };
    auto draw = [&random] {
      const uint32_t level = uint32_t{4} << random() % 6;
      return Key{level, level + static_cast<uint32_t>(random() % level), random(),
                 random()};
    };
    std::vector<Key> set(keys / 2);
    for (Key& key : set) key = draw();
    {
      LevelFilter::LateSets late(filter);
      for (size_t i = 0; i < set.size(); ++i) {
        const auto [end, longer] = probes(set[i]);
        if (i % 3 == 0) {
          filter.Set(end);
          filter.Set(longer);
        } else if (i % 3 == 1) {
          late.Set(end);
          late.Set(longer);
        } else {
          other.Set(end);
          other.Set(longer);
        }
      }
    }
    filter.Merge(other);
    for (const Key& key : set) {
      const auto [end, longer] = probes(key);
      ASSERT_TRUE(filter.Has(end));
      ASSERT_TRUE(filter.Has(longer));
    }
    size_t false_answers = 0;
    constexpr size_t kTries = 20000;
    for (size_t i = 0; i < kTries; ++i) {
      const auto [end, longer] = probes(draw());
      false_answers += filter.Has(end) + filter.Has(longer);
    }
    EXPECT_LT(false_answers, 2 * kTries / 20) << "more than 5% false answers";
  }
}

}  // namespace
}  // namespace kav::engine
