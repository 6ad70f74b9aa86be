#include "workbench/form/shown_bytes.h"

#include <gtest/gtest.h>

#include <memory>

namespace kav::form {
namespace {

TEST(ShownBytesTest, TheJobsReportsChangeTheBytesAndMarkThemForDrawing) {
  ShownBytes shown;
  EXPECT_FALSE(shown.TakeDirty());
  shown.Append("abcdef");
  shown.Overwrite(4, "XYZ");  // what passes the end is not shown
  EXPECT_EQ(shown.bytes(), "abcdXY");
  EXPECT_TRUE(shown.TakeDirty());
  EXPECT_FALSE(shown.TakeDirty());
  shown.Overwrite(7, "q");  // past the end: nothing
  shown.Overwrite(-1, "q");
  EXPECT_EQ(shown.bytes(), "abcdXY");
  EXPECT_FALSE(shown.Assign("abcdXY"));  // the same bytes: nothing to draw
  EXPECT_FALSE(shown.TakeDirty());
  EXPECT_TRUE(shown.Assign("ab"));
  EXPECT_TRUE(shown.TakeDirty());
}

// While a job runs the box shows the job's own result: the job appends and
// overwrites there, and the reports only say how far it has come.
TEST(ShownBytesTest, AFollowedResultIsShownWhereTheJobWritesIt) {
  auto result = std::make_shared<engine::ByteString>();
  result->reserve(16);
  ShownBytes shown;
  shown.Append("old");
  shown.Select(1, 3);
  shown.Follow(result);
  EXPECT_EQ(shown.bytes(), "");
  EXPECT_EQ(shown.Selected(), "");
  EXPECT_TRUE(shown.TakeDirty());

  result->append("abcdef");
  shown.Append(std::string_view(*result).substr(0, 4));  // reported so far
  EXPECT_EQ(shown.bytes(), "abcd");
  EXPECT_EQ(shown.bytes().data(), result->data()) << "shown in place, not copied";
  EXPECT_TRUE(shown.TakeDirty());
  shown.Append(std::string_view(*result).substr(4));
  result->replace(1, 2, "XY");
  shown.Overwrite(1, "XY");
  EXPECT_EQ(shown.bytes(), "aXYdef");
  EXPECT_TRUE(shown.TakeDirty());

  // The job shows its whole result at the end: still in place.
  EXPECT_TRUE(shown.Assign(*result));
  EXPECT_EQ(shown.bytes().data(), result->data());
  shown.SelectAll();
  EXPECT_EQ(shown.Selected(), "aXYdef");
  // Any other text is a copy of its own, and the result is no longer shown.
  EXPECT_TRUE(shown.Assign("other"));
  result->assign("changed");
  EXPECT_EQ(shown.bytes(), "other");
  EXPECT_FALSE(shown.Assign("other"));
  shown.Follow(result);
  shown.Clear();
  result->assign("changed again");
  EXPECT_EQ(shown.bytes(), "");
}

TEST(ShownBytesTest, TheSelectionStaysInsideTheBytes) {
  ShownBytes shown;
  shown.Append("0123456789");
  const struct {
    int64_t anchor, cursor;
    const char* selected;
  } cases[] = {{2, 5, "234"}, {5, 2, "234"}, {-3, 3, "012"}, {8, 99, "89"}, {4, 4, ""}};
  for (const auto& c : cases) {
    shown.Select(c.anchor, c.cursor);
    EXPECT_EQ(shown.Selected(), c.selected) << c.anchor << " " << c.cursor;
  }
  shown.SelectAll();
  EXPECT_EQ(shown.Selected(), "0123456789");
  shown.MoveCursor(3, /*extend=*/false);
  shown.MoveCursor(6, /*extend=*/true);
  EXPECT_EQ(shown.Selected(), "345");
  // A shorter result keeps the selection inside it; a cleared box has none.
  shown.Assign("01234");
  EXPECT_EQ(shown.Selected(), "34");
  shown.Clear();
  EXPECT_EQ(shown.Selected(), "");
  EXPECT_EQ(shown.cursor(), 0);
}

}  // namespace
}  // namespace kav::form
