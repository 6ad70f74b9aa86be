#include "workbench/form/shown_bytes.h"

#include <gtest/gtest.h>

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
