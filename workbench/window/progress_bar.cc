#include "workbench/window/progress_bar.h"

#include <algorithm>

#include "workbench/form/bar_colours.h"

namespace kav::window {
namespace {

constexpr int kTwipsPerPixel = 15;

void Paint(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, colour);
  widget->setPalette(palette);
}

}  // namespace

BarColours ColoursFor(float g) {
  const auto colour = [](const form::Rgb& c) { return QColor(c.red, c.green, c.blue); };
  const form::BarColours colours = form::ColoursFor(g);
  return {colour(colours.fill), colour(colours.bar)};
}

ProgressBar::ProgressBar(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(1);
  setAutoFillBackground(true);
  setFocusPolicy(Qt::TabFocus);
  Paint(this, QColor(0, 128, 0));

  fill_box_ = new QFrame(this);
  fill_box_->setObjectName("PrB");
  fill_box_->setFrameStyle(QFrame::NoFrame);
  fill_box_->setAutoFillBackground(true);
  fill_box_->setFocusPolicy(Qt::TabFocus);
  Paint(fill_box_, QColor(255, 0, 0));
  // Inside the sunken border, at the left edge, one pixel wide until a
  // Refresh() sizes it.
  fill_box_->setGeometry(1, 1, 1, 255 / kTwipsPerPixel - 2);

  // Until a job sets a scale, the scale is the box's inner width in twips.
  scale_ = (8775.0 / kTwipsPerPixel - 2) * kTwipsPerPixel;
  fill_ = 15;
}

void ProgressBar::SetScale(double total) {
  EndPass();
  no_total_ = !(total > 0);
  if (no_total_) return;
  // A new pass shows at once, empty in its own scale, also while it reads,
  // sorts or indexes before its first step.
  scale_ = total;
  fill_ = 0;
  dirty_ = true;
}

void ProgressBar::SetFill(double done) {
  if (no_total_ || done == fill_) return;
  fill_ = done;
  dirty_ = true;
}

void ProgressBar::EndPass() {
  if (!no_total_) return;
  no_total_ = false;
  if (fill_ != scale_) {
    fill_ = scale_;
    dirty_ = true;
  }
}

void ProgressBar::Refresh() {
  if (!dirty_) return;
  dirty_ = false;
  const double share = std::clamp(fill_ / scale_, 0.0, 1.0);
  const QRect inside = contentsRect();
  const int width = static_cast<int>(std::lround(share * inside.width()));
  // Inside the sunken border, at the left edge.
  fill_box_->setGeometry(inside.x(), inside.y(), width, inside.height());
  recolour();
}

void ProgressBar::recolour() {
  const float g = static_cast<float>(fill_) / static_cast<float>(scale_) * 255.0f;
  const BarColours colours = ColoursFor(g);
  Paint(fill_box_, colours.fill);
  Paint(this, colours.bar);
}

void ProgressBar::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  dirty_ = true;
  Refresh();
}

}  // namespace kav::window
