// The window from the keyboard and to assistive technology: every tab stop
// in its order, named, and visibly focused; every caption leads to its field.
#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QShortcut>

#include "tests/workbench/window/window_fixture.h"

namespace kav::window {
namespace {

class KeyboardTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }

  // What a screen reader announces for the control.
  static QString AccessibleName(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face == nullptr ? QString() : face->text(QAccessible::Name);
  }

  // The window as drawn, and the part of it around `widget` (a pixel of
  // margin each side, where a frame drawn around it would stand).
  QImage Drawn() const { return window_->grab().toImage(); }
  QRect Around(QWidget* widget) const {
    return QRect(widget->mapTo(window_.get(), QPoint(0, 0)), widget->size())
        .adjusted(-1, -1, 1, 1)
        .intersected(window_->rect());
  }
  static int PixelsThatDiffer(const QImage& a, const QImage& b, const QRect& area) {
    int differ = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        if (a.pixel(x, y) != b.pixel(x, y)) ++differ;
      }
    }
    return differ;
  }
};

// The tab key's order, with what each stop is called.
const struct {
  const char* name;
  const char* called;
} kStops[] = {
    {"File1", "File 1:"},
    {"File2", "File 2:"},
    {"Destination", "Destination file"},
    {"SegList2", "Segments of file 2:"},
    {"SegList1", "Segments of file 1:"},
    {"SplitCode", "Split 'genes' at code:"},
    {"xGo", "Go"},
    {"Linkage1", "Linkage: file 1"},
    {"PrBframe", "Progress of the pass"},
    {"PrB", "Part of the pass done"},
    {"Linkage2", "Linkage: file 2"},
    {"xResult", "Result:"},
    {"xEverything", "Cross everything possible"},
    {"Option2", "Cross randomly"},
};

TEST_F(KeyboardTest, EveryTabStopIsNamedAndShowsItHasTheFocus) {
  // Nothing focused: how every control looks without the focus.
  if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  QApplication::processEvents();
  const QImage unfocused = Drawn();

  Find(kStops[0].name)->setFocus(Qt::TabFocusReason);
  for (size_t i = 0; i < std::size(kStops); ++i) {
    SCOPED_TRACE(kStops[i].name);
    QWidget* stop = QApplication::focusWidget();
    ASSERT_NE(stop, nullptr);
    ASSERT_EQ(stop->objectName(), kStops[i].name);
    EXPECT_TRUE(stop->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(AccessibleName(stop).toStdString(), kStops[i].called);
    QApplication::processEvents();
    EXPECT_GT(PixelsThatDiffer(unfocused, Drawn(), Around(stop)), 0)
        << "nothing shows the focus";
    // The option buttons are one group, which the tab key enters once; the
    // arrow keys move inside it.
    const bool into_group = std::string_view(kStops[i].name) == "xEverything";
    if (i + 1 < std::size(kStops)) {
      QTest::keyClick(stop, into_group ? Qt::Key_Right : Qt::Key_Tab);
    }
  }
}

// Whether some device line of one edge of `area` differs between `a` and `b`
// over a quarter of the edge's middle part at least: a dotted frame drawn on
// that edge in one of them.
bool EdgeDiffers(const QImage& a, const QImage& b, double scale, const QRect& area,
                 Qt::Edge edge) {
  const EdgeLines lines(area, edge, scale);
  for (int line = lines.first; line <= lines.last; ++line) {
    int differ = 0;
    for (int i = lines.start; i <= lines.stop; ++i) {
      if (a.pixel(lines.At(line, i)) != b.pixel(lines.At(line, i))) ++differ;
    }
    if (differ * 4 >= lines.length()) return true;
  }
  return false;
}

// The controls that draw no focus of their own get a frame on all four
// sides, also where the scale has a fraction.
TEST_F(KeyboardTest, TheFocusFrameIsWholeAtEveryScale) {
  env_.WriteFile("C:\\one.txt", "ab;cd;");
  env_.WriteFile("C:\\two.txt", "xy;zw;");
  SetField("File1", "C:\\one.txt");
  SetField("File2", "C:\\two.txt");
  SetField("Destination", "C:\\out.txt");
  SetField("SplitCode", "59");
  Go();  // the lists have entries, and the bar's fill its full width
  const Qt::Edge edges[] = {Qt::TopEdge, Qt::LeftEdge, Qt::BottomEdge, Qt::RightEdge};
  for (const char* name :
       {"SegList2", "SegList1", "Linkage1", "PrBframe", "PrB", "Linkage2", "xResult"}) {
    QWidget* stop = Find(name);
    const QRect area(stop->mapTo(window_.get(), QPoint(0, 0)), stop->size());
    for (const double scale : {1.0, 1.25, 1.5, 2.0}) {
      Find("File1")->setFocus(Qt::TabFocusReason);
      const QImage unfocused = DrawnAt(window_.get(), scale);
      stop->setFocus(Qt::TabFocusReason);
      const QImage focused = DrawnAt(window_.get(), scale);
      for (const Qt::Edge edge : edges) {
        EXPECT_TRUE(EdgeDiffers(unfocused, focused, scale, area, edge))
            << name << " at " << scale << ", " << EdgeName(edge);
      }
    }
  }
}

TEST_F(KeyboardTest, EveryCaptionIsItsFieldsBuddyWithAMnemonic) {
  const struct {
    const char* caption;  // a label, or the frame that names its field
    Qt::Key letter;
    const char* field;
  } captions[] = {
      {"Label1", Qt::Key_1, "File1"},       {"Label2", Qt::Key_2, "File2"},
      {"Frame3", Qt::Key_D, "Destination"}, {"Label3", Qt::Key_S, "SplitCode"},
      {"Label4", Qt::Key_E, "SegList1"},    {"Label5", Qt::Key_M, "SegList2"},
      {"Label6", Qt::Key_L, "Linkage1"},    {"Label7", Qt::Key_R, "xResult"},
  };
  // Start far from every field, so that each key has somewhere to move.
  Find("xGo")->setFocus();
  for (const auto& c : captions) {
    SCOPED_TRACE(c.caption);
    QWidget* field = Find(c.field);
    if (auto* label = qobject_cast<QLabel*>(Find(c.caption))) {
      EXPECT_EQ(label->buddy(), field);
    }
    QTest::keyClick(window_.get(), c.letter, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), field);
  }
  // Each letter leads to one field only.
  for (QShortcut* shortcut : window_->findChildren<QShortcut*>()) {
    int same = 0;
    for (QShortcut* other : window_->findChildren<QShortcut*>()) {
      if (other->key() == shortcut->key()) ++same;
    }
    EXPECT_EQ(same, 1) << shortcut->key().toString().toStdString();
  }
}

}  // namespace
}  // namespace kav::window
