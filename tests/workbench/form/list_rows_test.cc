#include "workbench/form/list_rows.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kav::form {
namespace {

// A job's list as the job changes it: entries inserted and removed anywhere.
class GrowingList : public engine::ListView {
 public:
  int64_t size() const override { return static_cast<int64_t>(entries.size()); }
  std::string_view at(int64_t position) const override {
    return entries[static_cast<size_t>(position)];
  }
  std::vector<std::string> entries;
};

struct Step {
  char kind;  // '+' inserts a new entry at `position`, '-' removes the one there
  int64_t position;
};

TEST(ListRowsTest, ShowsTheDesignUntilAJobAttachesItsList) {
  ListRows rows({"SegList1"});
  EXPECT_EQ(rows.count(), 1);
  EXPECT_EQ(rows.Entry(0), "SegList1");
  EXPECT_EQ(rows.Entry(1), "");
  EXPECT_EQ(rows.Publish(), ListRows::Change::kNone);

  rows.Select(0);
  auto list = std::make_shared<GrowingList>();
  list->entries = {"a", "b"};
  rows.Attach(list);
  EXPECT_EQ(rows.count(), 2);
  EXPECT_EQ(rows.Entry(1), "b");
  EXPECT_FALSE(rows.selected()) << "a new list starts with nothing selected";
}

// The job changes the list between two publishes; the control learns the new
// count at the publish, and the selected row still names the entry that was
// selected, or nothing once that entry is gone.
TEST(ListRowsTest, TheSelectionFollowsItsEntryThroughTheJobsChanges) {
  const struct {
    const char* what;
    int64_t selected;  // in a list of "e0" .. "e9"
    std::vector<Step> steps;
    ListRows::Change change;
    std::optional<std::string> entry;  // selected afterwards
  } cases[] = {
      {"appends", 3, {{'+', 10}, {'+', 11}}, ListRows::Change::kAppended, "e3"},
      {"inserts before", 3, {{'+', 0}, {'+', 2}}, ListRows::Change::kRewritten, "e3"},
      {"insert at its row", 3, {{'+', 3}}, ListRows::Change::kRewritten, "e3"},
      {"inserts after", 3, {{'+', 4}, {'+', 9}}, ListRows::Change::kRewritten, "e3"},
      {"removals before", 5, {{'-', 0}, {'-', 3}}, ListRows::Change::kRewritten, "e5"},
      {"removal after", 5, {{'-', 6}}, ListRows::Change::kRewritten, "e5"},
      {"its removal",
       5,
       {{'-', 4}, {'-', 4}},
       ListRows::Change::kRewritten,
       std::nullopt},
      {"many of each",
       9,
       {{'+', 0}, {'-', 1}, {'+', 5}, {'-', 0}, {'+', 0}, {'+', 0}, {'-', 10}, {'+', 11}},
       ListRows::Change::kRewritten,
       "e9"},
      {"removed, then one inserted in its place",
       2,
       {{'-', 2}, {'+', 2}},
       ListRows::Change::kRewritten,
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto list = std::make_shared<GrowingList>();
    for (int i = 0; i < 10; ++i) list->entries.push_back("e" + std::to_string(i));
    ListRows rows({});
    rows.Attach(list);
    rows.Select(c.selected);
    int made = 0;
    for (const Step& step : c.steps) {
      const auto at = list->entries.begin() + step.position;
      if (step.kind == '+') {
        list->entries.insert(at, "new" + std::to_string(made++));
        rows.NoteInserted(step.position);
      } else {
        list->entries.erase(at);
        rows.NoteRemoved(step.position);
      }
    }
    EXPECT_EQ(rows.count(), 10) << "before the publish the control knows the old count";
    EXPECT_EQ(rows.Publish(), c.change);
    EXPECT_EQ(rows.count(), list->size());
    EXPECT_EQ(rows.Publish(), ListRows::Change::kNone);
    if (c.entry) {
      ASSERT_TRUE(rows.selected());
      EXPECT_EQ(rows.Entry(*rows.selected()), *c.entry);
    } else {
      EXPECT_FALSE(rows.selected());
    }
  }
}

TEST(ListRowsTest, OnlyARowTheControlKnowsCanBeSelected) {
  auto list = std::make_shared<GrowingList>();
  list->entries = {"a", "b", "c"};
  ListRows rows({});
  rows.Attach(list);
  for (const int64_t row : {-1, 3, 100}) {
    rows.Select(1);
    rows.Select(row);
    EXPECT_FALSE(rows.selected()) << row;
  }
  // An entry the job has added but the control has not yet been told of.
  list->entries.push_back("d");
  rows.NoteInserted(3);
  rows.Select(3);
  EXPECT_FALSE(rows.selected());
  rows.Publish();
  rows.Select(3);
  EXPECT_EQ(rows.selected(), 3);
  // A list that shrinks past the selected row between publishes.
  list->entries.clear();
  rows.NoteRemoved(3);  // the selected one
  EXPECT_FALSE(rows.selected());
  EXPECT_EQ(rows.Entry(0), "") << "the control may still ask for rows the list has lost";
  EXPECT_EQ(rows.Publish(), ListRows::Change::kRewritten);
  EXPECT_EQ(rows.count(), 0);
}

}  // namespace
}  // namespace kav::form
