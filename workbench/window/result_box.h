// The result box: a read-only, multi-line view of a byte text with a vertical
// scroll bar. It wraps at its width and paints only the rows in sight, so a
// result of megabytes that grows a byte at a time stays cheap to show.
#ifndef WORKBENCH_WINDOW_RESULT_BOX_H_
#define WORKBENCH_WINDOW_RESULT_BOX_H_

#include <QAbstractScrollArea>
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

namespace kav::window {

class ResultBox : public QAbstractScrollArea {
  Q_OBJECT
  Q_PROPERTY(QString plainText READ toPlainText)
  Q_PROPERTY(bool readOnly READ isReadOnly)

 public:
  explicit ResultBox(QWidget* parent = nullptr);

  // The box's own copy of the text; the views catch up at Refresh().
  void Clear();
  void Append(std::string_view bytes);
  void Overwrite(int64_t position, std::string_view bytes);
  void SetBytes(std::string_view bytes);
  void Refresh();

  const std::string& bytes() const { return bytes_; }
  // One character per byte, as the box shows them.
  QString toPlainText() const;
  bool isReadOnly() const { return true; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  int Columns() const;
  void UpdateScrollBar();

  std::string bytes_;
  bool dirty_ = false;
};

}  // namespace kav::window

#endif  // WORKBENCH_WINDOW_RESULT_BOX_H_
