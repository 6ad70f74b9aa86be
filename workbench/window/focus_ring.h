// A dotted frame around the control that has the keyboard focus, for the
// controls whose own drawing shows no focus (lists without a current entry,
// the result box, the bar and its fill). It lies over the control, takes no
// clicks and follows it when it moves or changes size.
#ifndef WORKBENCH_WINDOW_FOCUS_RING_H_
#define WORKBENCH_WINDOW_FOCUS_RING_H_

#include <QPointer>
#include <QWidget>

namespace kav::window {

class FocusRing : public QWidget {
 public:
  explicit FocusRing(QWidget* parent = nullptr);

  // `control` shows the ring while it has the focus.
  void Mark(QWidget* control);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void Follow(QWidget* control);
  void Leave(QWidget* control);
  void Place();

  QPointer<QWidget> target_;
};

}  // namespace kav::window

#endif  // WORKBENCH_WINDOW_FOCUS_RING_H_
