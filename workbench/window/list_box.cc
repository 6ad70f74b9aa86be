#include "workbench/window/list_box.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <algorithm>
#include <climits>

#include "workbench/window/byte_text.h"

namespace kav::window {
namespace {

// Space left of a row's text, as an item view leaves it.
constexpr int kTextMargin = 3;

int CellWidth(const QFontMetrics& metrics) {
  return std::max(1, metrics.horizontalAdvance(QLatin1Char('M')));
}

// What a screen reader learns of a list: that it is one, its name, and its
// selected entry as its value. The rows are not offered one by one: a list
// of a million entries would take as many objects.
class ListBoxAccessible : public QAccessibleWidget {
 public:
  explicit ListBoxAccessible(ListBox* list)
      : QAccessibleWidget(list, QAccessible::List) {}

  QString text(QAccessible::Text kind) const override {
    if (kind != QAccessible::Value) return QAccessibleWidget::text(kind);
    const auto* list = static_cast<const ListBox*>(widget());
    const std::optional<int64_t> row = list->SelectedRow();
    return row ? list->EntryText(*row) : QString();
  }
};

QAccessibleInterface* MakeAccessible(const QString& class_name, QObject* object) {
  if (class_name != QLatin1String(ListBox::staticMetaObject.className())) return nullptr;
  return new ListBoxAccessible(static_cast<ListBox*>(object));
}

}  // namespace

ListBox::ListBox(std::vector<std::string> design, QWidget* parent)
    : QAbstractScrollArea(parent), rows_(std::move(design)) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  UpdateScrollBar();
  static const bool accessible = [] {
    QAccessible::installFactory(&MakeAccessible);
    return true;
  }();
  static_cast<void>(accessible);
}

void ListBox::Attach(std::shared_ptr<const engine::ListView> list) {
  rows_.Attach(std::move(list));
  verticalScrollBar()->setValue(0);
  UpdateScrollBar();
  viewport()->update();
}

void ListBox::Publish() {
  if (rows_.Publish() == form::ListRows::Change::kNone) return;
  UpdateScrollBar();
  // Only the rows in sight are drawn again, whatever changed.
  viewport()->update();
}

QString ListBox::EntryText(int64_t row) const { return DisplayText(rows_.Entry(row)); }

void ListBox::SelectRow(std::optional<int64_t> row) {
  const std::optional<int64_t> before = rows_.selected();
  rows_.Select(row);
  if (rows_.selected()) ScrollTo(*rows_.selected());
  viewport()->update();
  if (rows_.selected() == before) return;
  if (QAccessible::isActive()) {
    QAccessibleValueChangeEvent event(
        this, rows_.selected() ? EntryText(*rows_.selected()) : QString());
    QAccessible::updateAccessibility(&event);
  }
  emit SelectionChanged();
}

int ListBox::RowHeight() const { return QFontMetrics(font()).height() + 2; }

int64_t ListBox::TopRow() const { return verticalScrollBar()->value(); }

int ListBox::VisibleRows() const {
  return std::max(1, viewport()->height() / RowHeight());
}

QRect ListBox::RowRect(int64_t row) const {
  const int64_t place = row - TopRow();
  if (row < 0 || row >= rows_.count() || place < 0 ||
      place * RowHeight() >= viewport()->height()) {
    return {};
  }
  const int height = RowHeight();
  return QRect(0, static_cast<int>(place) * height, viewport()->width(), height);
}

std::optional<int64_t> ListBox::RowAt(const QPoint& point) const {
  if (!viewport()->rect().contains(point)) return std::nullopt;
  const int64_t row = TopRow() + point.y() / RowHeight();
  if (row >= rows_.count()) return std::nullopt;
  return row;
}

void ListBox::UpdateScrollBar() {
  const int visible = VisibleRows();
  const int64_t top = std::max<int64_t>(0, rows_.count() - visible);
  // A scroll bar counts in int; no list of a file Windows-1250 can name
  // comes near it.
  verticalScrollBar()->setRange(0, static_cast<int>(std::min<int64_t>(top, INT_MAX)));
  verticalScrollBar()->setPageStep(visible);
  verticalScrollBar()->setSingleStep(1);
}

void ListBox::ScrollTo(int64_t row) {
  const int64_t top = TopRow();
  const int visible = VisibleRows();
  if (row < top) {
    verticalScrollBar()->setValue(static_cast<int>(row));
  } else if (row >= top + visible) {
    verticalScrollBar()->setValue(static_cast<int>(row - visible + 1));
  }
}

void ListBox::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.setFont(font());
  const QFontMetrics metrics(font());
  const int cell = CellWidth(metrics);
  const int height = RowHeight();
  const int width = viewport()->width();
  const int64_t top = TopRow();
  const int64_t end = std::min(rows_.count(), top + viewport()->height() / height + 1);
  // Only what fits is turned into text: an entry can be a whole file.
  const size_t columns = static_cast<size_t>(width / cell + 1);
  for (int64_t row = top; row < end; ++row) {
    const QRect area(0, static_cast<int>(row - top) * height, width, height);
    const bool selected = rows_.selected() == row;
    if (selected) painter.fillRect(area, palette().color(QPalette::Highlight));
    painter.setPen(
        palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QString text = DisplayText(rows_.Entry(row).substr(0, columns));
    const int baseline = area.top() + (height - metrics.height()) / 2 + metrics.ascent();
    // One cell per character, so every byte keeps its column even where a
    // glyph comes from a fallback font of another width.
    for (qsizetype i = 0; i < text.size(); ++i) {
      painter.drawText(QPointF(kTextMargin + static_cast<double>(i) * cell, baseline),
                       QString(text[i]));
    }
    if (selected && hasFocus()) {
      QStyleOptionFocusRect option;
      option.initFrom(this);
      option.rect = area;
      option.backgroundColor = palette().color(QPalette::Highlight);
      style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
  }
}

void ListBox::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBar();
}

void ListBox::scrollContentsBy(int, int) {
  // The scroll bar counts rows, not pixels: the rows in sight are drawn anew.
  viewport()->update();
}

void ListBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton)
    return QAbstractScrollArea::mousePressEvent(event);
  // A press below the last row selects nothing and keeps what was selected.
  pressed_ = RowAt(event->position().toPoint());
  if (pressed_) SelectRow(*pressed_);
}

void ListBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton)
    return QAbstractScrollArea::mouseReleaseEvent(event);
  const std::optional<int64_t> pressed = pressed_;
  pressed_.reset();
  if (pressed && RowAt(event->position().toPoint()) == pressed) emit RowClicked();
}

void ListBox::keyPressEvent(QKeyEvent* event) {
  const int64_t count = rows_.count();
  const std::optional<int64_t> now = rows_.selected();
  const int64_t page = VisibleRows() - 1;
  std::optional<int64_t> next;
  switch (event->key()) {
    case Qt::Key_Up:
      next = now ? *now - 1 : 0;
      break;
    case Qt::Key_Down:
      next = now ? *now + 1 : 0;
      break;
    case Qt::Key_PageUp:
      next = now ? *now - std::max<int64_t>(1, page) : 0;
      break;
    case Qt::Key_PageDown:
      next = now ? *now + std::max<int64_t>(1, page) : 0;
      break;
    case Qt::Key_Home:
      next = 0;
      break;
    case Qt::Key_End:
      next = count - 1;
      break;
    default:
      return QAbstractScrollArea::keyPressEvent(event);
  }
  if (count > 0) SelectRow(std::clamp<int64_t>(*next, 0, count - 1));
  event->accept();
}

void ListBox::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  viewport()->update();
}

void ListBox::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

}  // namespace kav::window
