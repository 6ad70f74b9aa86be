// The bar's state apart from drawing it: a horizontal scale that the job sets
// to the work of the current pass, and a fill at the left edge whose width
// counts in that scale; the colours of both follow the fill.
#ifndef WORKBENCH_WIN32_BAR_STATE_H_
#define WORKBENCH_WIN32_BAR_STATE_H_

#include <cstdint>

#include "workbench/form/bar_colours.h"

namespace kav::win32 {

using form::BarColours;
using form::ColoursFor;
using form::Rgb;

class BarState {
 public:
  // Until a job sets a scale, the fill is one pixel of the bar's inner width.
  BarState(double design_scale, double design_fill)
      : scale_(design_scale), fill_(design_fill) {}

  // A new scale starts its pass empty. A total of 0 or less (a pass of no or
  // one step) cannot be divided by: its fills are not shown, and the bar
  // shows full once that pass has ended.
  void SetScale(double total);
  void SetFill(double done);
  // The current pass ends (another begins, or the job ends).
  void EndPass();

  // Whether the bar changed since it was last drawn; clears the mark.
  bool TakeChange();
  // The share of the bar the fill covers, 0 to 1.
  double Share() const;
  BarColours Colours() const;

  double scale() const { return scale_; }
  double fill() const { return fill_; }

 private:
  double scale_;
  double fill_;
  bool no_total_ = false;  // the current pass's total is 0 or less
  bool changed_ = true;
};

}  // namespace kav::win32

#endif  // WORKBENCH_WIN32_BAR_STATE_H_
