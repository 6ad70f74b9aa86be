#include "workbench/engine/segment_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "workbench/engine/length_queues.h"
#include "workbench/engine/span_table.h"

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

// `views`, all in `buffer`, as a list takes its entries.
FilledSpanTable TableOf(const std::string& buffer,
                        const std::vector<std::string_view>& views) {
  FilledSpanTable table(buffer.data());
  for (const std::string_view view : views) table.push_back(view);
  return table;
}

// `count` entries of 1 to 3 bytes over a-b in either case, side by side in
// one buffer: many equal, many equal but for case.
struct RandomEntries {
  RandomEntries(size_t count, std::mt19937& random) {
    std::vector<size_t> sizes;
    for (size_t i = 0; i < count; ++i) {
      sizes.push_back(1 + random() % 3);
      for (size_t j = 0; j < sizes.back(); ++j) buffer += "aAbB"[random() % 4];
    }
    for (size_t at = 0; size_t size : sizes) {
      views.push_back(std::string_view(buffer).substr(at, size));
      at += size;
    }
  }
  RandomEntries(const RandomEntries&) = delete;
  RandomEntries& operator=(const RandomEntries&) = delete;
  std::string buffer;
  std::vector<std::string_view> views;
};

TEST(SegmentListTest, PositionsMatchAPlainSortedVector) {
  std::mt19937 random(7);
  const RandomEntries entries(3000, random);
  const std::vector<std::string_view>& views = entries.views;
  SegmentList list(TableOf(entries.buffer, views));
  std::vector<size_t> plain;  // insertion indexes in list order
  for (size_t i = 0; i < views.size(); ++i) {
    size_t position = 0;
    while (position < plain.size() &&
           CompareSegments(views[plain[position]], views[i]) <= 0) {
      ++position;
    }
    plain.insert(plain.begin() + static_cast<std::ptrdiff_t>(position), i);
    ASSERT_EQ(list.Insert(i), static_cast<int64_t>(position)) << i;
    if (i % 499 == 0) {  // a list still filling reads right at every position
      for (size_t j = 0; j < plain.size(); ++j) {
        ASSERT_EQ(list.at(static_cast<int64_t>(j)).data(), views[plain[j]].data()) << i;
      }
    }
  }
  // The complete list drops its tree; removals bring it back. Remove a
  // third at random positions, then compare every entry.
  std::vector<size_t> rank_of(views.size());
  for (size_t i = 0; i < views.size(); ++i) rank_of[i] = list.RankOf(i);
  list.Complete();
  for (size_t i = 0; i < plain.size(); i += 97) {
    ASSERT_EQ(list.at(static_cast<int64_t>(i)).data(), views[plain[i]].data()) << i;
  }
  for (int r = 0; r < 1000; ++r) {
    const size_t position = random() % plain.size();
    ASSERT_EQ(list.RemoveAtRank(rank_of[plain[position]]), static_cast<int64_t>(position))
        << r;
    plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(position));
  }
  ASSERT_EQ(list.size(), static_cast<int64_t>(plain.size()));
  for (size_t i = 0; i < plain.size(); ++i) {
    ASSERT_EQ(list.at(static_cast<int64_t>(i)).data(), views[plain[i]].data()) << i;
  }
}

// Putting every entry in at once, for a watcher that follows no list, leaves
// the list as inserting them one by one does: the same entries at the same
// positions, and the same positions for removals after, with or without
// working them out. Sizes around the 64-entry words and the tree's levels.
TEST(SegmentListTest, AllAtOnceIsAsOneByOne) {
  for (const size_t count : {size_t{0}, size_t{1}, size_t{63}, size_t{64}, size_t{65},
                             size_t{129}, size_t{1000}}) {
    std::mt19937 random(static_cast<unsigned>(count));
    const RandomEntries entries(count, random);
    SegmentList one_by_one(TableOf(entries.buffer, entries.views));
    SegmentList all_at_once(TableOf(entries.buffer, entries.views));
    for (size_t i = 0; i < count; ++i) one_by_one.Insert(i);
    all_at_once.InsertAll();
    ASSERT_EQ(all_at_once.size(), static_cast<int64_t>(count));
    std::vector<size_t> ranks(count);
    for (size_t i = 0; i < count; ++i) ranks[i] = one_by_one.RankOf(i);
    // Remove half, in random order; every other removal is not told where.
    std::shuffle(ranks.begin(), ranks.end(), random);
    for (size_t r = 0; r < count / 2; ++r) {
      const int64_t position = one_by_one.RemoveAtRank(ranks[r]);
      if (r % 2 == 0) {
        ASSERT_EQ(all_at_once.RemoveAtRank(ranks[r]), position) << count << " " << r;
      } else {
        all_at_once.EraseAtRank(ranks[r]);
      }
    }
    ASSERT_EQ(all_at_once.size(), one_by_one.size()) << count;
    for (int64_t p = 0; p < one_by_one.size(); ++p) {
      ASSERT_EQ(all_at_once.at(p).data(), one_by_one.at(p).data()) << count << " " << p;
    }
  }
}

// The list's ranks of the entries at `spans` (offset, size) of `buffer`
// are those of a stable sort by CompareSegments.
void ExpectRanksOfAStableSort(const std::string& buffer,
                              const std::vector<std::pair<size_t, size_t>>& spans) {
  std::vector<std::string_view> views;
  for (const auto& [at, size] : spans)
    views.push_back(std::string_view(buffer).substr(at, size));
  std::vector<size_t> expected(views.size());
  for (size_t i = 0; i < views.size(); ++i) expected[i] = i;
  std::stable_sort(expected.begin(), expected.end(), [&](size_t a, size_t b) {
    return CompareSegments(views[a], views[b]) < 0;
  });
  SegmentList list(TableOf(buffer, views));
  for (size_t rank = 0; rank < expected.size(); ++rank) {
    ASSERT_EQ(list.AtRank(rank).data(), views[expected[rank]].data()) << rank;
  }
}

// Entries that agree on their first twelve or sixteen bytes and well past
// them, that differ only in case or in a zero byte against their end, and
// copies of one another: their order is CompareSegments', copies in
// insertion order.
TEST(SegmentListTest, RanksFollowTheComparisonPastLongSharedStarts) {
  std::mt19937 random(11);
  const std::string stems[] = {std::string(40, 'x'), std::string(15, 'x'),
                               std::string(16, 'x'), std::string(23, 'X') + "x",
                               std::string(11, 'x'), std::string(12, 'X'),
                               std::string(20, 'x')};
  std::string buffer;
  std::vector<std::pair<size_t, size_t>> spans;  // offset, size
  for (int i = 0; i < 4000; ++i) {
    std::string entry = stems[random() % std::size(stems)];
    entry.resize(entry.size() - random() % 3);
    const size_t tail = random() % 12;
    for (size_t j = 0; j < tail; ++j) entry += std::string("aA\0b", 5)[random() % 5];
    if (random() % 4 == 0 && !spans.empty()) {  // a copy of an earlier entry
      const auto& [at, size] = spans[random() % spans.size()];
      entry = buffer.substr(at, size);
    }
    spans.emplace_back(buffer.size(), entry.size());
    buffer += entry;
  }
  ExpectRanksOfAStableSort(buffer, spans);
}

// Every byte value, in entries long and short: only A-Z fold, whatever the
// byte's high bit, and bytes sort unsigned.
TEST(SegmentListTest, RanksFollowTheComparisonOnAnyBytes) {
  std::mt19937 random(5);
  std::string buffer;
  std::vector<std::pair<size_t, size_t>> spans;  // offset, size
  for (int i = 0; i < 5000; ++i) {
    const size_t size = 1 + random() % 30;  // a list holds no empty entry
    spans.emplace_back(buffer.size(), size);
    // Half the entries share a start, so their later bytes decide.
    for (size_t j = 0; j < size; ++j) {
      buffer +=
          static_cast<char>(i % 2 == 0 && j < 12 ? "AbC\xc1z[@Z"[j % 8] : random() % 256);
    }
  }
  ExpectRanksOfAStableSort(buffer, spans);
}

// Views are packed into eight bytes; one too long for that keeps its size
// aside, and loses it again when overwritten.
TEST(SpanTableTest, KeepsEveryViewWhateverItsLength) {
  const std::string buffer((size_t{1} << 24) + 10, 'x');
  const std::string_view all(buffer);
  const std::string_view views[] = {
      all.substr(0, 0),
      all.substr(3, 1),
      all.substr(5, (size_t{1} << 24) - 2),
      all.substr(2),
      all.substr(1, (size_t{1} << 24) - 1),
      all.substr(all.size()),
      all,
  };
  SpanTable table(buffer.data());
  for (std::string_view view : views) table.push_back(view);
  ASSERT_EQ(table.size(), std::size(views));
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].size(), views[i].size()) << i;
    if (!views[i].empty()) {
      EXPECT_EQ(table[i].data(), views[i].data()) << i;
    }
  }
  table.Set(3, all.substr(7, 2));
  EXPECT_EQ(table[3].data(), buffer.data() + 7);
  EXPECT_EQ(table[3].size(), 2u);
  EXPECT_EQ(table[6].size(), all.size());
}

// Each length's ranks come out in ascending order, once each, whether the
// length finds its queue by index or through the map.
TEST(LengthQueuesTest, TakesEachLengthsRanksInOrder) {
  const std::vector<size_t> lengths = {5, 2, 9, 5, 70000, 2, 9, 70000, 5, 3};
  for (const size_t direct : {size_t{1} << 16, size_t{4}, size_t{0}}) {
    LengthQueues queues(
        lengths.size(), [&](size_t rank) { return lengths[rank]; }, direct);
    const struct {
      size_t length;
      std::optional<uint32_t> rank;
    } takes[] = {{5, 0},  {5, 3},  {9, 2},     {70000, 4},   {5, 8},
                 {5, {}}, {2, 1},  {70000, 7}, {70000, {}},  {2, 5},
                 {3, 9},  {3, {}}, {4, {}},    {123456, {}}, {9, 6}};
    for (const auto& take : takes) {
      EXPECT_EQ(queues.Take(take.length), take.rank)
          << "length " << take.length << ", direct " << direct;
    }
  }
}

}  // namespace
}  // namespace kav::engine
