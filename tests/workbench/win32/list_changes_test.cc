// Where a list box's selected row goes when the job changes its list between
// two publishes.
#include "workbench/win32/list_changes.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace kav::win32 {
namespace {

struct Step {
  bool inserted;
  int64_t position;
};

// A list of `size` entries changed by `steps`, noted as the box hears of them.
ListChanges Apply(int64_t& size, const std::vector<Step>& steps) {
  ListChanges changes;
  for (const Step& step : steps) {
    if (step.inserted) {
      changes.Inserted(step.position, ++size);
    } else {
      --size;
      changes.Removed(step.position);
    }
  }
  return changes;
}

constexpr Step Ins(int64_t position) { return {true, position}; }
constexpr Step Del(int64_t position) { return {false, position}; }

TEST(ListChangesTest, ARowFollowsItsEntry) {
  const struct {
    const char* name;
    int64_t size;
    std::vector<Step> steps;
    int64_t row;
    std::optional<int64_t> after;
  } cases[] = {
      {"appends", 5, {Ins(5), Ins(6), Ins(7)}, 2, 2},
      {"an entry in before it", 5, {Ins(0)}, 2, 3},
      {"an entry in at its place", 5, {Ins(2)}, 2, 3},
      {"an entry in after it", 5, {Ins(3)}, 2, 2},
      {"an entry out before it", 5, {Del(1)}, 2, 1},
      {"an entry out after it", 5, {Del(4)}, 2, 2},
      {"its own entry out: the next takes its place", 5, {Del(2)}, 2, 2},
      {"in and out around it", 5, {Ins(0), Ins(0), Del(5), Ins(1), Del(0)}, 2, 4},
      {"a sorted list growing before and after it",
       3,
       {Ins(0), Ins(4), Ins(2), Ins(6), Ins(0)},
       1,
       4},
      {"the list emptied", 3, {Del(0), Del(0), Del(0)}, 0, std::nullopt},
      {"its place gone past the end", 4, {Del(3), Del(2)}, 3, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int64_t size = c.size;
    const ListChanges changes = Apply(size, c.steps);
    EXPECT_EQ(changes.Follow(c.row, size), c.after);
  }
}

// The selected row goes with its entry, as a list box drops the selection of
// an entry deleted from it; the top row keeps its place.
TEST(ListChangesTest, ASelectedRowGoesWithItsEntry) {
  const struct {
    const char* name;
    std::vector<Step> steps;
    std::optional<int64_t> after;  // of row 2 in a list of 5
  } cases[] = {
      {"its own entry out", {Del(2)}, std::nullopt},
      {"moved down, then out", {Ins(0), Del(3)}, std::nullopt},
      {"moved up, then out", {Del(0), Del(1)}, std::nullopt},
      {"an entry out before it, at its old place", {Ins(0), Del(2)}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int64_t size = 5;
    const ListChanges changes = Apply(size, c.steps);
    EXPECT_EQ(changes.Follow(2, size, ListChanges::OnRemoval::kGone), c.after);
  }
}

TEST(ListChangesTest, OnlyAppendsMoveNoRow) {
  int64_t size = 2;
  ListChanges changes = Apply(size, {Ins(2), Ins(3)});
  EXPECT_TRUE(changes.any());
  EXPECT_TRUE(changes.only_appends());
  changes.Inserted(0, ++size);
  EXPECT_FALSE(changes.only_appends());
  changes.Clear();
  EXPECT_FALSE(changes.any());
  EXPECT_TRUE(changes.only_appends());
  changes.Removed(3);  // an entry out, even the last, is no append
  EXPECT_FALSE(changes.only_appends());
}

TEST(ListChangesTest, PastTheChangesItKeepsARowKeepsItsPlace) {
  // More entries in at the top than a publish keeps: the selection stays on
  // its row, as long as the list still has it.
  int64_t size = 10;
  std::vector<Step> steps(5000, Ins(0));
  const ListChanges grown = Apply(size, steps);
  EXPECT_FALSE(grown.only_appends());
  EXPECT_EQ(grown.Follow(7, size), 7);

  size = 6000;
  const ListChanges shrunk = Apply(size, std::vector<Step>(5000, Del(0)));
  EXPECT_EQ(shrunk.Follow(700, size), 700);
  EXPECT_EQ(shrunk.Follow(1000, size), std::nullopt);
}

}  // namespace
}  // namespace kav::win32
