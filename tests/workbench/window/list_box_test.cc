// A list box stays as cheap at a million entries as at ten: it draws only
// the rows in sight, and its selection answers to the mouse and the keys as a
// list box's does.
#include "workbench/window/list_box.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <memory>
#include <string>

#include "workbench/form/list_rows.h"

namespace kav::window {
namespace {

// A list of `n` entries "row <i>" that counts how often it is read.
class CountingList : public engine::ListView {
 public:
  explicit CountingList(int64_t n) : n_(n) {}
  int64_t size() const override { return n_; }
  // Every read adds one to reads and rebuilds text_, so the view it returns lasts only until the
  // next read; the tests use only the count.
  std::string_view at(int64_t position) const override {
    ++reads;
    text_ = "row " + std::to_string(position);
    return text_;
  }
  // Grow changes only the size the list reports; the box hears of the new entries through
  // NoteInserted and Publish.
  void Grow(int64_t by) { n_ += by; }
  mutable int64_t reads = 0;

 private:
  int64_t n_;
  mutable std::string text_;
};

class ListBoxTest : public ::testing::Test {
 protected:
  // A fixed font and a 140 by 100 box fix the row height, and with it what Visible counts; waiting
  // for the box to be exposed lets repaint draw the rows in sight.
  void SetUp() override {
    box_.setFont(QFont(QStringLiteral("Monospace"), 9));
    box_.resize(140, 100);
    box_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box_));
  }
  // Each call attaches a new list with a counter of its own; the last test attaches again to see
  // the top row go back to 0.
  void Attach(int64_t n) {
    list_ = std::make_shared<CountingList>(n);
    box_.Attach(list_);
  }
  // Counts whole rows only, by integer division: a viewport of, say, 96 pixels with rows of 14
  // counts 6, and the part row below is left out.
  int Visible() const { return box_.viewport()->height() / box_.RowHeight(); }

  ListBox box_{{"design"}};
  std::shared_ptr<CountingList> list_;
};

TEST_F(ListBoxTest, ReadsOnlyTheRowsInSightWhateverTheListsLength) {
  Attach(1'000'000);
  box_.SelectRow(500'000);
  list_->reads = 0;
  box_.repaint();
  EXPECT_GT(list_->reads, 0);
  // Selecting row 500'000 brings it into sight, so the rows read lie around it; the one read
  // allowed above Visible() leaves room for a row shown only in part.
  EXPECT_LE(list_->reads, Visible() + 1);
  // A publish of a hundred thousand appended entries reads none of them.
  list_->reads = 0;
  list_->Grow(100'000);
  // Each position noted is the end of the list at that moment, so the changes are appends only and
  // Publish keeps the selection and the top row.
  for (int64_t i = 1'000'000; i < 1'100'000; ++i) box_.NoteInserted(i);
  box_.Publish();
  EXPECT_EQ(list_->reads, 0);
  EXPECT_EQ(box_.RowCount(), 1'100'000);
  // The scroll bar's value is the top row, so its maximum is the last top row that still fills the
  // viewport.
  EXPECT_EQ(box_.verticalScrollBar()->maximum(), 1'100'000 - Visible());
  EXPECT_EQ(box_.SelectedRow(), 500'000) << "an append keeps the selection";
  EXPECT_TRUE(box_.RowRect(500'000).isValid()) << "and the rows in sight";
}

TEST_F(ListBoxTest, KeysMoveTheSelectionAndKeepItInSight) {
  Attach(100);
  // A page moves one row less than the rows in sight: with 6 rows in sight the page is 5, and
  // PageDown from 50 selects 55.
  const int page = Visible() - 1;
  ASSERT_GE(page, 1);
  const struct {
    std::optional<int64_t> from;
    Qt::Key key;
    int64_t to;
  } cases[] = {
      {std::nullopt, Qt::Key_Down, 0},
      {std::nullopt, Qt::Key_Up, 0},
      {5, Qt::Key_Down, 6},
      {5, Qt::Key_Up, 4},
      {0, Qt::Key_Up, 0},
      {99, Qt::Key_Down, 99},
      {50, Qt::Key_PageDown, 50 + page},
      {50, Qt::Key_PageUp, 50 - page},
      {98, Qt::Key_PageDown, 99},
      {1, Qt::Key_PageUp, 0},
      {50, Qt::Key_Home, 0},
      {std::nullopt, Qt::Key_End, 99},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from.value_or(-1) << " key " << c.key);
    box_.SelectRow(c.from);
    QSignalSpy changes(&box_, &ListBox::SelectionChanged);
    QTest::keyClick(&box_, c.key);
    EXPECT_EQ(box_.SelectedRow(), c.to);
    // A key that leaves the row in place, such as Up on row 0, emits no SelectionChanged.
    EXPECT_EQ(changes.count(), c.from == c.to ? 0 : 1);
    EXPECT_TRUE(box_.RowRect(c.to).isValid()) << "the selected row is in sight";
  }
}

TEST_F(ListBoxTest, AClickSelectsItsRowAndReportsItself) {
  Attach(3);
  QSignalSpy changes(&box_, &ListBox::SelectionChanged);
  QSignalSpy clicks(&box_, &ListBox::RowClicked);
  QTest::mouseClick(box_.viewport(), Qt::LeftButton, {}, box_.RowRect(1).center());
  EXPECT_EQ(box_.SelectedRow(), 1);
  EXPECT_EQ(changes.count(), 1);
  EXPECT_EQ(clicks.count(), 1);
  // On the selected row: a click, but no change.
  QTest::mouseClick(box_.viewport(), Qt::LeftButton, {}, box_.RowRect(1).center());
  EXPECT_EQ(changes.count(), 1);
  EXPECT_EQ(clicks.count(), 2);
  // Below the last row: nothing at all.
  ASSERT_GT(Visible(), 3);
  QTest::mouseClick(box_.viewport(), Qt::LeftButton, {},
                    QPoint(5, box_.viewport()->height() - 2));
  EXPECT_EQ(box_.SelectedRow(), 1);
  EXPECT_EQ(changes.count(), 1);
  EXPECT_EQ(clicks.count(), 2);
}

TEST_F(ListBoxTest, AScreenReaderSeesAListAndItsSelectedEntry) {
  Attach(3);
  box_.setAccessibleName(QStringLiteral("Linkage: file 1"));
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&box_);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->role(), QAccessible::List);
  EXPECT_EQ(face->text(QAccessible::Name), "Linkage: file 1");
  EXPECT_EQ(face->text(QAccessible::Value), "");
  box_.SelectRow(2);
  EXPECT_EQ(face->text(QAccessible::Value), "row 2");
}

TEST_F(ListBoxTest, TheWheelAndTheScrollBarMoveTheRowsInSight) {
  Attach(1000);
  EXPECT_EQ(box_.TopRow(), 0);
  box_.verticalScrollBar()->setValue(400);
  EXPECT_EQ(box_.TopRow(), 400);
  EXPECT_EQ(box_.RowAt(box_.RowRect(400).center()), 400);
  EXPECT_FALSE(box_.RowRect(399).isValid());
  const QPointF inside = box_.viewport()->rect().center();
  // An angle delta of -120 is one wheel notch downward, which moves the top row by
  // QApplication::wheelScrollLines rows.
  QWheelEvent down(inside, box_.viewport()->mapToGlobal(inside), QPoint(),
                   QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                   false);
  QApplication::sendEvent(box_.viewport(), &down);
  EXPECT_EQ(box_.TopRow(), 400 + QApplication::wheelScrollLines());
  list_->reads = 0;
  box_.repaint();
  EXPECT_LE(list_->reads, Visible() + 1);
  // A new list starts at its top.
  Attach(10);
  EXPECT_EQ(box_.TopRow(), 0);
  // std::max keeps the maximum at 0 when all ten rows fit in the viewport.
  EXPECT_EQ(box_.verticalScrollBar()->maximum(), std::max(0, 10 - Visible()));
}

}  // namespace
}  // namespace kav::window
