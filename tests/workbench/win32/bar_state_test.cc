// The bar's colours and passes as the Win32 window paints them.
#include "workbench/win32/bar_state.h"

#include <gtest/gtest.h>

#include <limits>

namespace kav::win32 {
namespace {

TEST(BarColoursTest, FollowTheFill) {
  const struct {
    float g;
    Rgb fill, bar;
  } cases[] = {
      {0.0f, {255, 0, 0}, {0, 128, 0}},    // the design colours
      {127.5f, {128, 128, 0}, {0, 0, 0}},  // halves go to the even neighbour
      {255.0f, {0, 255, 0}, {0, 127, 0}},
      {-3.0f, {255, 0, 0}, {0, 128, 0}},  // outside 0-255: the nearest end
      {300.0f, {0, 255, 0}, {0, 127, 0}},
      {std::numeric_limits<float>::quiet_NaN(), {255, 0, 0}, {0, 128, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.g);
    const BarColours colours = ColoursFor(c.g);
    EXPECT_EQ(colours.fill, c.fill);
    EXPECT_EQ(colours.bar, c.bar);
  }
}

TEST(BarStateTest, APassStartsEmptyAndFillsInItsScale) {
  BarState bar(8745, 15);
  EXPECT_TRUE(bar.TakeChange());  // drawn once at the start
  EXPECT_FALSE(bar.TakeChange());
  bar.SetScale(200);
  EXPECT_TRUE(bar.TakeChange());
  EXPECT_EQ(bar.Share(), 0.0);
  bar.SetFill(50);
  EXPECT_TRUE(bar.TakeChange());
  EXPECT_EQ(bar.Share(), 0.25);
  bar.SetFill(50);  // the same fill is no change
  EXPECT_FALSE(bar.TakeChange());
  bar.SetFill(200);
  EXPECT_EQ(bar.Colours().fill, (Rgb{0, 255, 0}));
}

TEST(BarStateTest, APassWithoutTotalShowsFullOnceItEnds) {
  BarState bar(100, 40);
  bar.TakeChange();
  bar.SetScale(0);  // cannot be divided by: its fills are not shown
  bar.SetFill(7);
  EXPECT_FALSE(bar.TakeChange());
  EXPECT_EQ(bar.Share(), 0.4);
  bar.EndPass();
  EXPECT_TRUE(bar.TakeChange());
  EXPECT_EQ(bar.Share(), 1.0);
}

}  // namespace
}  // namespace kav::win32
