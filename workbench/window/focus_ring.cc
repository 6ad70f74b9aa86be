#include "workbench/window/focus_ring.h"

#include <QEvent>
#include <QPainter>

namespace kav::window {
namespace {

// A control narrower than this (the bar's fill early in a pass, or empty)
// gets a ring this wide, so that the ring can be seen.
constexpr int kNarrowest = 8;

}  // namespace

FocusRing::FocusRing(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FocusRing"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  hide();
}

void FocusRing::Mark(QWidget* control) {
  control->installEventFilter(this);
  if (control->hasFocus()) Follow(control);
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
  auto* control = static_cast<QWidget*>(watched);
  switch (event->type()) {
    case QEvent::FocusIn:
      Follow(control);
      break;
    case QEvent::FocusOut:
    case QEvent::Hide:
      Leave(control);
      break;
    case QEvent::Move:
    case QEvent::Resize:
      if (control == target_) Place();
      break;
    default:
      break;
  }
  return false;
}

void FocusRing::Follow(QWidget* control) {
  target_ = control;
  // It lies among the control's siblings, just above it.
  if (parentWidget() != control->parentWidget()) setParent(control->parentWidget());
  Place();
  show();
}

void FocusRing::Leave(QWidget* control) {
  if (control != target_) return;
  target_ = nullptr;
  hide();
}

void FocusRing::Place() {
  QRect area = target_->geometry();
  if (area.width() < kNarrowest) area.setWidth(kNarrowest);
  // A pixel to spare all round: at a scale with a fraction (1.5) a widget's
  // own edge rows may be cut off when it is drawn, and the ring with them.
  setGeometry(area.adjusted(-1, -1, 1, 1));
  raise();
  update();
}

void FocusRing::paintEvent(QPaintEvent*) {
  if (target_ == nullptr) return;
  // On the control's outer edge, over its border where it has one: the bar
  // and its fill, one inside the other, then show their rings apart.
  const QRect ring = rect().adjusted(1, 1, -2, -2);
  QPainter painter(this);
  // Black dots on white, to be seen on any background: the green of the
  // bar, the red of its fill, the white of a list.
  painter.setPen(QPen(Qt::white, 1));
  painter.drawRect(ring);
  painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
  painter.drawRect(ring);
}

}  // namespace kav::window
