/*
 * Shows the bytes held in form::ShownBytes as a grid with one fixed-width cell per byte, wrapping
 * at the viewport's width as measured in 'M' widths. The mutators only hand their changes to
 * shown_. Refresh() repaints and resets the scroll range only when shown_.TakeDirty() reports a
 * change, so many small changes between two calls cost a single repaint. paintEvent draws only the
 * rows from the scroll bar's value down to the viewport's bottom. The mouse and key handlers turn
 * points and keys into byte positions, and then MoveCursor scrolls the cursor's row into sight.
 */
#include "workbench/window/result_box.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "workbench/window/byte_text.h"

namespace kav::window {

ResultBox::ResultBox(QWidget* parent) : QAbstractScrollArea(parent) {
  // Rows wrap at the width, so only a vertical scroll is ever needed; StrongFocus lets the keys
  // reach keyPressEvent.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
}

void ResultBox::Clear() { shown_.Clear(); }

void ResultBox::Follow(std::shared_ptr<const engine::ByteString> result) {
  shown_.Follow(std::move(result));
}

void ResultBox::Append(std::string_view bytes) { shown_.Append(bytes); }

void ResultBox::Overwrite(int64_t position, std::string_view bytes) {
  shown_.Overwrite(position, bytes);
}

void ResultBox::SetBytes(std::string_view bytes) { shown_.Assign(bytes); }

void ResultBox::Refresh() {
  // Returns early when nothing has changed since the last call, so callers may run it after every
  // step.
  if (!shown_.TakeDirty()) return;
  UpdateScrollBar();
  viewport()->update();
}

QString ResultBox::toPlainText() const { return DisplayText(shown_.bytes()); }

int ResultBox::CellWidth() const {
  return std::max(1, QFontMetrics(font()).horizontalAdvance(QLatin1Char('M')));
}

int ResultBox::LineHeight() const {
  return std::max(1, QFontMetrics(font()).lineSpacing());
}

// Never below 1, so the divisions by the column count hold even in a viewport narrower than one
// cell.
int ResultBox::Columns() const { return std::max(1, viewport()->width() / CellWidth()); }

void ResultBox::UpdateScrollBar() {
  const int line = LineHeight();
  const int64_t columns = Columns();
  // A ceiling division: 25 bytes in 10 columns make 3 rows.
  const int64_t rows = (shown_.size() + columns - 1) / columns;
  const int visible = std::max(1, viewport()->height() / line);
  // The last value puts the last row at the bottom: with 3 rows and 2 in sight the range is 0 to
  // 1.
  const int64_t top = std::max<int64_t>(0, rows - visible);
  // The scroll bar takes an int, so a larger row count is clamped to the largest int.
  verticalScrollBar()->setRange(0, static_cast<int>(std::min<int64_t>(top, INT32_MAX)));
  verticalScrollBar()->setPageStep(visible);
  verticalScrollBar()->setSingleStep(1);
}

void ResultBox::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBar();
}

void ResultBox::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.setFont(font());
  painter.setPen(palette().color(QPalette::Text));
  const QFontMetrics metrics(font());
  const int cell = std::max(1, metrics.horizontalAdvance(QLatin1Char('M')));
  const int line = std::max(1, metrics.lineSpacing());
  const int64_t columns = Columns();
  const int64_t first_row = verticalScrollBar()->value();
  // One row more than fits whole, so a row that is cut off at the bottom is still painted.
  const int visible = viewport()->height() / line + 1;
  const std::string_view bytes = shown_.bytes();
  const auto size = static_cast<int64_t>(bytes.size());
  const int64_t selected_from = selection_start(), selected_to = selection_end();
  for (int r = 0; r < visible; ++r) {
    const int64_t begin = (first_row + r) * columns;
    if (begin >= size) break;
    const int64_t end = std::min(size, begin + columns);
    const int baseline = r * line + metrics.ascent();
    // The selected part of the row on the highlight colour.
    const int64_t from = std::max(begin, selected_from), to = std::min(end, selected_to);
    if (from < to) {
      painter.fillRect(static_cast<int>((from - begin) * cell), r * line,
                       static_cast<int>((to - from) * cell), line,
                       palette().color(QPalette::Highlight));
    }
    // One cell per character, so every byte keeps its column even where a
    // glyph comes from a fallback font of another width.
    for (int64_t i = begin; i < end; ++i) {
      const bool selected = i >= selected_from && i < selected_to;
      painter.setPen(
          palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
      painter.drawText(QPointF(static_cast<double>((i - begin) * cell), baseline),
                       QString(DisplayChar(static_cast<unsigned char>(bytes[i]))));
    }
  }
}

// --- Selecting and copying ---

void ResultBox::Select(int64_t anchor, int64_t cursor) {
  shown_.Select(anchor, cursor);
  viewport()->update();
}

void ResultBox::SelectAll() { Select(0, Size()); }

void ResultBox::Copy() const {
  if (shown_.Selected().empty()) return;
  QApplication::clipboard()->setText(DecodeText(shown_.Selected()));
}

int64_t ResultBox::PositionAt(const QPoint& point) const {
  const int64_t columns = Columns();
  const int64_t row =
      verticalScrollBar()->value() + std::max(0, point.y()) / LineHeight();
  // Adding half a cell rounds to the nearest cell boundary: with 8-pixel cells, x = 14 gives (14 +
  // 4) / 8 = 2. A column equal to the column count is the end of the row.
  const int64_t column =
      std::clamp<int64_t>((point.x() + CellWidth() / 2) / CellWidth(), 0, columns);
  // A point below the last byte maps to the end of the text.
  return std::min(Size(), row * columns + column);
}

void ResultBox::MoveCursor(int64_t position, bool extend) {
  shown_.MoveCursor(position, extend);
  // Keep the cursor's row in sight.
  const int64_t row = shown_.cursor() / Columns();
  const int visible = std::max(1, viewport()->height() / LineHeight());
  QScrollBar* bar = verticalScrollBar();
  // If the row lies above the top, it becomes the top row. If it lies below the last row in sight,
  // it becomes the bottom row: with 4 rows in sight at value 0, row 5 sets the value to 2.
  if (row < bar->value()) bar->setValue(static_cast<int>(row));
  if (row >= bar->value() + visible) bar->setValue(static_cast<int>(row - visible + 1));
  viewport()->update();
}

void ResultBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  MoveCursor(PositionAt(event->position().toPoint()),
             event->modifiers() & Qt::ShiftModifier);
}

void ResultBox::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  // Dragging past the top or the bottom scrolls on.
  const QPoint point = event->position().toPoint();
  QScrollBar* bar = verticalScrollBar();
  // Each move event outside the viewport scrolls one row, so a held drag keeps scrolling only as
  // long as the mouse moves.
  if (point.y() < 0) bar->setValue(bar->value() - 1);
  if (point.y() > viewport()->height()) bar->setValue(bar->value() + 1);
  MoveCursor(PositionAt(point), true);
}

void ResultBox::mouseDoubleClickEvent(QMouseEvent*) { SelectAll(); }

void ResultBox::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) return Copy();
  if (event->matches(QKeySequence::SelectAll)) return SelectAll();
  const bool extend = event->modifiers() & Qt::ShiftModifier;
  const int64_t cursor = shown_.cursor();
  const int64_t columns = Columns();
  // One page is the rows in sight times the column count, in bytes.
  const int64_t page = columns * std::max(1, viewport()->height() / LineHeight());
  const bool control = event->modifiers() & Qt::ControlModifier;
  switch (event->key()) {
    case Qt::Key_Left:
      return MoveCursor(cursor - 1, extend);
    case Qt::Key_Right:
      return MoveCursor(cursor + 1, extend);
    case Qt::Key_Up:
      return MoveCursor(cursor - columns, extend);
    case Qt::Key_Down:
      return MoveCursor(cursor + columns, extend);
    case Qt::Key_PageUp:
      return MoveCursor(cursor - page, extend);
    case Qt::Key_PageDown:
      return MoveCursor(cursor + page, extend);
    case Qt::Key_Home:
      // Goes to the start of the cursor's row: cursor 23 in 10 columns goes to 20. With Ctrl it
      // goes to the start of the text.
      return MoveCursor(control ? 0 : cursor - cursor % columns, extend);
    case Qt::Key_End:
      // Goes to the end of the row: cursor 23 goes to 30, or to Size() if that is smaller. With
      // Ctrl it goes to the end of the text.
      return MoveCursor(
          control ? Size() : std::min(Size(), cursor - cursor % columns + columns),
          extend);
    default:
      QAbstractScrollArea::keyPressEvent(event);
  }
}

void ResultBox::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* copy = menu.addAction(QStringLiteral("&Copy"), this, &ResultBox::Copy);
  copy->setShortcut(QKeySequence::Copy);
  // Copy is offered only when something is selected; Copy() also does nothing on an empty
  // selection.
  copy->setEnabled(selection_start() != selection_end());
  QAction* all =
      menu.addAction(QStringLiteral("Select &All"), this, &ResultBox::SelectAll);
  all->setShortcut(QKeySequence::SelectAll);
  menu.exec(event->globalPos());
}

}  // namespace kav::window
