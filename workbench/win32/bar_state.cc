#include "workbench/win32/bar_state.h"

#include <algorithm>
#include <utility>

namespace kav::win32 {
void BarState::SetScale(double total) {
  EndPass();
  no_total_ = !(total > 0);
  if (no_total_) return;
  // A new pass shows at once, empty in its own scale, also while it reads,
  // sorts or indexes before its first step.
  scale_ = total;
  fill_ = 0;
  changed_ = true;
}

void BarState::SetFill(double done) {
  if (no_total_ || done == fill_) return;
  fill_ = done;
  changed_ = true;
}

void BarState::EndPass() {
  if (!no_total_) return;
  no_total_ = false;
  if (fill_ != scale_) {
    fill_ = scale_;
    changed_ = true;
  }
}

bool BarState::TakeChange() { return std::exchange(changed_, false); }

double BarState::Share() const { return std::clamp(fill_ / scale_, 0.0, 1.0); }

BarColours BarState::Colours() const {
  return ColoursFor(static_cast<float>(fill_) / static_cast<float>(scale_) * 255.0f);
}

}  // namespace kav::win32
