// The bar: a sunken box (PrBframe) with a horizontal scale that the job sets
// to the work of the current pass, and a fill (PrB) at its left edge whose
// width counts in that scale. Colours follow the fill: red through olive to
// green for the fill, dark green through black back to dark green behind it.
#ifndef WORKBENCH_WINDOW_PROGRESS_BAR_H_
#define WORKBENCH_WINDOW_PROGRESS_BAR_H_

#include <QColor>
#include <QFrame>

namespace kav::window {

struct BarColours {
  QColor fill;
  QColor bar;
};

// form::ColoursFor in Qt's colours.
BarColours ColoursFor(float g);

class ProgressBar : public QFrame {
  Q_OBJECT

 public:
  explicit ProgressBar(QWidget* parent = nullptr);

  // What the job sets; the bar shows it at the next Refresh(). A new scale
  // starts the pass empty. A total of 0 or less (a pass of no or one step)
  // cannot be divided by: its fills are not shown, and the bar shows full
  // once that pass has ended.
  void SetScale(double total);
  void SetFill(double done);
  // The current pass ends (another begins, or the job ends).
  void EndPass();
  void Refresh();

  double scale() const { return scale_; }
  double fill() const { return fill_; }
  QWidget* fill_box() const { return fill_box_; }

 private slots:
  // Runs when the fill's width changes.
  void recolour();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QFrame* fill_box_;
  double scale_;           // the scale's total width
  double fill_;            // the fill's width in that scale
  bool no_total_ = false;  // the current pass's total is 0 or less
  bool dirty_ = false;
};

}  // namespace kav::window

#endif  // WORKBENCH_WINDOW_PROGRESS_BAR_H_
