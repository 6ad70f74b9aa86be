// The bar's state apart from drawing it: a horizontal scale that the job sets
// to the work of the current pass, and a fill at the left edge whose width
// counts in that scale; the colours of both follow the fill.
#ifndef WORKBENCH_WIN32_BAR_STATE_H_
#define WORKBENCH_WIN32_BAR_STATE_H_

#include <cstdint>

namespace kav::win32 {

struct Rgb {
  int red, green, blue;
  bool operator==(const Rgb&) const = default;
};

struct BarColours {
  Rgb fill;  // PrB
  Rgb bar;   // PrBframe, behind the fill
};

// The colours for g = fill / scale x 255: fill (255 - g, g, 0), bar
// (0, |128 - g|, 0), each rounded half to even. g outside 0-255 is taken as
// its nearest end, so every component stays a colour.
BarColours ColoursFor(float g);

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
