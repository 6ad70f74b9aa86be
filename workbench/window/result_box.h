// The result box: a read-only, multi-line view of a byte text with a vertical
// scroll bar. It wraps at its width and paints only the rows in sight, so a
// result of megabytes that grows a byte at a time stays cheap to show. Text
// is selected with the mouse (drag, double click for all) or the keyboard
// (Ctrl+A, Shift with the arrows, Home, End and the page keys) and copied
// with Ctrl+C or the context menu, as Windows-1250 text.
#ifndef WORKBENCH_WINDOW_RESULT_BOX_H_
#define WORKBENCH_WINDOW_RESULT_BOX_H_

#include <QAbstractScrollArea>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "workbench/form/shown_bytes.h"

namespace kav::window {

class ResultBox : public QAbstractScrollArea {
  Q_OBJECT
  Q_PROPERTY(QString plainText READ toPlainText)
  Q_PROPERTY(bool readOnly READ isReadOnly)

 public:
  explicit ResultBox(QWidget* parent = nullptr);

  // What the box shows (see form::ShownBytes); the view catches up at
  // Refresh().
  void Clear();
  void Follow(std::shared_ptr<const engine::ByteString> result);
  void Append(std::string_view bytes);
  void Overwrite(int64_t position, std::string_view bytes);
  void SetBytes(std::string_view bytes);
  void Refresh();

  std::string_view bytes() const { return shown_.bytes(); }
  // The selected bytes: [start, end) of bytes().
  int64_t selection_start() const { return shown_.selection_start(); }
  int64_t selection_end() const { return shown_.selection_end(); }
  void SelectAll();
  void Select(int64_t anchor, int64_t cursor);
  // The selection to the clipboard.
  void Copy() const;
  // One character per byte, as the box shows them.
  QString toPlainText() const;
  bool isReadOnly() const { return true; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  int Columns() const;
  int CellWidth() const;
  int LineHeight() const;
  void UpdateScrollBar();
  // The byte position nearest to a point of the viewport.
  int64_t PositionAt(const QPoint& point) const;
  // Moves the cursor (and with `extend` keeps the anchor) and scrolls to it.
  void MoveCursor(int64_t position, bool extend);
  int64_t Size() const { return shown_.size(); }

  form::ShownBytes shown_;
};

}  // namespace kav::window

#endif  // WORKBENCH_WINDOW_RESULT_BOX_H_
