/*
 * Checks how the progress bar turns a fill into colours and a width. ColoursFor maps a level g to
 * a fill colour that fades from red to green and a green bar colour that darkens to black at the
 * middle. The ProgressBar widget takes a scale and a fill, and after Refresh shows them as the
 * width and colours of its child box PrB, inside a 585 by 17 bar whose inner width is 583. A pass
 * whose scale is zero or less keeps its old fill until EndPass shows the bar full.
 */
#include "workbench/window/progress_bar.h"

#include <gtest/gtest.h>

#include <QPalette>

namespace kav::window {
namespace {

QColor Background(const QWidget* widget) {
  return widget->palette().color(QPalette::Window);
}

TEST(BarColoursTest, ColoursForTheFill) {
  // The cases fit a fill of (round(255 − g), round(g), 0) and a bar green of round(|128 − g|),
  // halves to even: at g 0.5 the red 254.5 becomes 254, and at 255 the bar's green is 127.
  const struct {
    float g;
    QColor fill, bar;
  } cases[] = {
      {0.0f, QColor(255, 0, 0), QColor(0, 128, 0)},
      {127.5f, QColor(128, 128, 0), QColor(0, 0, 0)},  // halves to even
      {255.0f, QColor(0, 255, 0), QColor(0, 127, 0)},
      {63.75f, QColor(191, 64, 0), QColor(0, 64, 0)},
      {0.5f, QColor(254, 0, 0), QColor(0, 128, 0)},
      // Outside 0-255 the nearest end holds.
      {-40.0f, QColor(255, 0, 0), QColor(0, 128, 0)},
      {300.0f, QColor(0, 255, 0), QColor(0, 127, 0)},
  };
  for (const auto& c : cases) {
    const BarColours colours = ColoursFor(c.g);
    EXPECT_EQ(colours.fill, c.fill) << c.g;
    EXPECT_EQ(colours.bar, c.bar) << c.g;
  }
}

class ProgressBarTest : public ::testing::Test {
 protected:
  void SetUp() override { bar_.setGeometry(0, 0, 585, 17); }
  int FillWidth() const { return bar_.fill_box()->width(); }
  ProgressBar bar_;
};

TEST_F(ProgressBarTest, DesignColours) {
  EXPECT_EQ(Background(&bar_), QColor(0, 128, 0));
  EXPECT_EQ(Background(bar_.fill_box()), QColor(255, 0, 0));
  EXPECT_EQ(bar_.fill_box()->objectName(), "PrB");
}

TEST_F(ProgressBarTest, FillCountsInTheScale) {
  bar_.SetScale(10);
  // A fill of 5 on a scale of 10 is g 127.5, the middle case of the colour table above: a fill of
  // (128, 128, 0) on a black bar.
  bar_.SetFill(5);
  bar_.Refresh();
  EXPECT_EQ(FillWidth(), 583 / 2 + 1);  // half of the inner width, rounded
  EXPECT_EQ(Background(bar_.fill_box()), QColor(128, 128, 0));
  EXPECT_EQ(Background(&bar_), QColor(0, 0, 0));
  bar_.SetFill(10);
  bar_.Refresh();
  EXPECT_EQ(FillWidth(), 583);
  EXPECT_EQ(Background(bar_.fill_box()), QColor(0, 255, 0));
  EXPECT_EQ(Background(&bar_), QColor(0, 127, 0));
}

TEST_F(ProgressBarTest, PassWithoutTotalShowsFullAtItsEnd) {
  bar_.SetScale(10);
  bar_.SetFill(3);
  bar_.Refresh();
  for (double total : {0.0, -1.0}) {
    bar_.SetScale(total);
    bar_.SetFill(0);  // one step of a pass of one entry
    bar_.Refresh();
    EXPECT_EQ(bar_.fill(), 3) << "nothing to divide by until the pass ends";
    bar_.EndPass();
    bar_.Refresh();
    EXPECT_EQ(FillWidth(), 583) << total;
    EXPECT_EQ(Background(bar_.fill_box()), QColor(0, 255, 0));
    bar_.SetScale(10);
    bar_.SetFill(3);
  }
}

TEST_F(ProgressBarTest, ANewPassShowsItsScaleAtOnce) {
  // The last pass ended full; the next one reads and sorts before its first
  // step: the bar shows it empty, in its own colours, before any fill.
  bar_.SetScale(10);
  bar_.SetFill(10);
  bar_.Refresh();
  EXPECT_EQ(FillWidth(), 583);
  bar_.SetScale(4000);
  bar_.Refresh();
  EXPECT_EQ(FillWidth(), 0);
  EXPECT_EQ(Background(bar_.fill_box()), QColor(255, 0, 0));
  EXPECT_EQ(Background(&bar_), QColor(0, 128, 0));
  EXPECT_TRUE(bar_.contentsRect().contains(bar_.fill_box()->geometry()));
}

}  // namespace
}  // namespace kav::window
