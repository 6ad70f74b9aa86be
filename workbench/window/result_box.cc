#include "workbench/window/result_box.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "workbench/window/byte_text.h"

namespace kav::window {

ResultBox::ResultBox(QWidget* parent) : QAbstractScrollArea(parent) {
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
}

void ResultBox::Clear() {
  bytes_.clear();
  dirty_ = true;
}

void ResultBox::Append(std::string_view bytes) {
  bytes_.append(bytes);
  dirty_ = true;
}

void ResultBox::Overwrite(int64_t position, std::string_view bytes) {
  if (position < 0 || static_cast<size_t>(position) > bytes_.size()) return;
  const size_t at = static_cast<size_t>(position);
  const size_t fits = std::min(bytes.size(), bytes_.size() - at);
  bytes_.replace(at, fits, bytes.substr(0, fits));
  dirty_ = true;
}

void ResultBox::SetBytes(std::string_view bytes) {
  bytes_.assign(bytes);
  dirty_ = true;
}

void ResultBox::Refresh() {
  if (!dirty_) return;
  dirty_ = false;
  UpdateScrollBar();
  viewport()->update();
}

QString ResultBox::toPlainText() const { return DisplayText(bytes_); }

int ResultBox::Columns() const {
  const int cell = std::max(1, QFontMetrics(font()).horizontalAdvance(QLatin1Char('M')));
  return std::max(1, viewport()->width() / cell);
}

void ResultBox::UpdateScrollBar() {
  const int line = std::max(1, QFontMetrics(font()).lineSpacing());
  const int64_t columns = Columns();
  const int64_t rows = (static_cast<int64_t>(bytes_.size()) + columns - 1) / columns;
  const int visible = std::max(1, viewport()->height() / line);
  const int64_t top = std::max<int64_t>(0, rows - visible);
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
  const int visible = viewport()->height() / line + 1;
  const int64_t size = static_cast<int64_t>(bytes_.size());
  for (int r = 0; r < visible; ++r) {
    const int64_t begin = (first_row + r) * columns;
    if (begin >= size) break;
    const int64_t end = std::min(size, begin + columns);
    const int baseline = r * line + metrics.ascent();
    // One cell per character, so every byte keeps its column even where a
    // glyph comes from a fallback font of another width.
    for (int64_t i = begin; i < end; ++i) {
      painter.drawText(QPointF(static_cast<double>((i - begin) * cell), baseline),
                       QString(DisplayChar(static_cast<unsigned char>(bytes_[i]))));
    }
  }
}

}  // namespace kav::window
