// The fields keep to the code page; the result box can be selected and
// copied.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>

#include "tests/workbench/window/window_fixture.h"

namespace kav::window {
namespace {

// Types `text` a character at a time, as a keyboard of any language would.
void Type(QWidget* widget, const QString& text) {
  for (QChar c : text) {
    QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c),
                        Qt::NoModifier);
  }
}

TEST_F(WindowTest, FieldsKeepWhatTheCodePageHoldsOfATypedOrPastedText) {
  QLineEdit* file1 = Field("File1");
  file1->clear();
  Type(file1, QString::fromUtf8("C:\\a\u4e2d\u03a9b\u010d"));
  // "č" is in Windows-1250; the CJK sign and omega are not.
  EXPECT_EQ(file1->text(), QString::fromUtf8("C:\\ab\u010d"));
  EXPECT_EQ(FieldBytes("File1"), "C:\\ab\xe8");
  // A paste keeps every character the code page holds, wherever the others
  // stand in it (a character outside the BMP is two UTF-16 units), and the
  // cursor stays behind what was pasted.
  struct Case {
    const char* pasted;
    const char* kept;
  } cases[] = {
      {"x\u4e2dy", "xy"},
      {"C:\\\u017dlu\u0165ou\u010dk\u00fd k\u016f\u0148.txt",
       "C:\\\u017dlu\u0165ou\u010dk\u00fd k\u016f\u0148.txt"},
      {"\u20ac\u0414\U0001F600\u20ac", "\u20ac\u20ac"},
      {"\u0414\u0414", ""},
  };
  for (const Case& c : cases) {
    file1->setText(QStringLiteral("[]"));
    file1->setCursorPosition(1);
    QApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
    QTest::keySequence(file1, QKeySequence::Paste);
    const QString kept = QString::fromUtf8(c.kept);
    EXPECT_EQ(file1->text(), "[" + kept + "]") << c.pasted;
    EXPECT_EQ(file1->cursorPosition(), 1 + kept.size()) << c.pasted;
  }
  QApplication::clipboard()->setText(QStringLiteral("C:\\pasted"));
  file1->selectAll();
  QTest::keySequence(file1, QKeySequence::Paste);
  EXPECT_EQ(file1->text(), QStringLiteral("C:\\pasted"));
  EXPECT_EQ(store_.ValuesOf("File1").back(), "C:\\pasted");
}

TEST_F(WindowTest, TheResultCanBeSelectedAndCopied) {
  Show();
  ResultBox* result = Result();
  // 300 bytes: more rows than the box shows.
  std::string bytes;
  for (int i = 0; i < 300; ++i)
    bytes += static_cast<char>(i % 10 == 9 ? '\n' : 'a' + i % 26);
  bytes[5] = '\xe8';
  result->SetBytes(bytes);
  result->Refresh();
  result->setFocus();

  QTest::keySequence(result, QKeySequence::SelectAll);
  EXPECT_EQ(result->selection_start(), 0);
  EXPECT_EQ(result->selection_end(), 300);
  QTest::keySequence(result, QKeySequence::Copy);
  EXPECT_EQ(QApplication::clipboard()->text(), DecodeText(bytes));

  // The keyboard: Ctrl+Home, then Shift with the arrows.
  QTest::keyClick(result, Qt::Key_Home, Qt::ControlModifier);
  for (int i = 0; i < 3; ++i) QTest::keyClick(result, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(result->selection_start(), 0);
  EXPECT_EQ(result->selection_end(), 3);
  QTest::keyClick(result, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(result->selection_end(), 300);
  EXPECT_GT(result->verticalScrollBar()->value(), 0);  // the end came into sight

  // The mouse: a drag from the first cell across two cells.
  result->verticalScrollBar()->setValue(0);
  const int cell = QFontMetrics(result->font()).horizontalAdvance(QLatin1Char('M'));
  const int line = QFontMetrics(result->font()).lineSpacing();
  QWidget* viewport = result->viewport();
  QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(1, line / 2));
  QMouseEvent move(QEvent::MouseMove, QPointF(2 * cell + 1, line / 2),
                   viewport->mapToGlobal(QPointF(2 * cell + 1, line / 2)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &move);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(2 * cell + 1, line / 2));
  EXPECT_EQ(result->selection_start(), 0);
  EXPECT_EQ(result->selection_end(), 2);
  QTest::keySequence(result, QKeySequence::Copy);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("ab"));
  EXPECT_TRUE(result->isReadOnly());
  EXPECT_EQ(result->bytes(), bytes);
}

}  // namespace
}  // namespace kav::window
