// One of the window's four lists. It lays out nothing: a row's place follows
// from its number, and only the rows in sight are drawn, read from the job's
// list itself. An item view lays out every row again after each change of
// its model, which at a million entries costs more than the job's own work.
// One row at most is selected; a click, the arrow and page keys, Home and End
// select, and the wheel and the scroll bar scroll.
#ifndef WORKBENCH_WINDOW_LIST_BOX_H_
#define WORKBENCH_WINDOW_LIST_BOX_H_

#include <QAbstractScrollArea>
#include <QRect>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "workbench/engine/segment_list.h"
#include "workbench/form/list_rows.h"

namespace kav::window {

class ListBox : public QAbstractScrollArea {
  Q_OBJECT

 public:
  // Shows `design` until a job attaches its list.
  explicit ListBox(std::vector<std::string> design, QWidget* parent = nullptr);

  // As form::ListRows; the box is redrawn at Publish().
  void Attach(std::shared_ptr<const engine::ListView> list);
  void NoteInserted(int64_t position) { rows_.NoteInserted(position); }
  void NoteRemoved(int64_t position) { rows_.NoteRemoved(position); }
  void Publish();

  int64_t RowCount() const { return rows_.count(); }
  // The entry at `row` as the job holds it.
  std::string EntryBytes(int64_t row) const { return std::string(rows_.Entry(row)); }
  // The entry at `row` as the box shows it.
  QString EntryText(int64_t row) const;

  std::optional<int64_t> SelectedRow() const { return rows_.selected(); }
  // Selects `row` (nothing, for a row past the end) and scrolls it into
  // sight. SelectionChanged() follows when the selection changed.
  void SelectRow(std::optional<int64_t> row);

  int RowHeight() const;
  // The first row in sight.
  int64_t TopRow() const;
  // Where `row` is drawn in the viewport; empty when it is out of sight.
  QRect RowRect(int64_t row) const;
  // The row drawn at `point` of the viewport, if any.
  std::optional<int64_t> RowAt(const QPoint& point) const;

 signals:
  void SelectionChanged();
  // A click that began and ended on a row, selected or not.
  void RowClicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  int VisibleRows() const;  // whole rows the viewport holds, at least one
  void UpdateScrollBar();
  void ScrollTo(int64_t row);

  form::ListRows rows_;
  std::optional<int64_t> pressed_;  // the row a click began on
};

}  // namespace kav::window

#endif  // WORKBENCH_WINDOW_LIST_BOX_H_
