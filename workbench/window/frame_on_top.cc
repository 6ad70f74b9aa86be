#include "workbench/window/frame_on_top.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace kav::window {
namespace {

// Lies over the whole area, above its children; takes no clicks and draws
// only the frame, as QFrame draws it.
class FrameCover : public QWidget {
 public:
  explicit FrameCover(QAbstractScrollArea* area) : QWidget(area), area_(area) {
    setObjectName(QStringLiteral("FrameCover"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    area->installEventFilter(this);
    setGeometry(area->rect());
    raise();
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) setGeometry(area_->rect());
    // A child added later (a corner widget) must not end up above.
    if (event->type() == QEvent::ChildAdded) raise();
    return false;
  }

  void paintEvent(QPaintEvent*) override {
    QStyleOptionFrame option;
    option.initFrom(area_);
    option.rect = area_->frameRect();
    option.frameShape = area_->frameShape();
    option.lineWidth = area_->lineWidth();
    option.midLineWidth = area_->midLineWidth();
    if (area_->frameShadow() == QFrame::Sunken) option.state |= QStyle::State_Sunken;
    if (area_->frameShadow() == QFrame::Raised) option.state |= QStyle::State_Raised;
    QPainter painter(this);
    area_->style()->drawControl(QStyle::CE_ShapedFrame, &option, &painter, area_);
  }

 private:
  QAbstractScrollArea* area_;
};

}  // namespace

void KeepFrameOnTop(QAbstractScrollArea* area) { new FrameCover(area); }

}  // namespace kav::window
