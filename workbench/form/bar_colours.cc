/*
 * Turns a bar fill level g into the bar's two colours, clamping g to 0-255 first. For g = 100:
 * fill (155, 100, 0), bar (0, 28, 0).
 */
#include "workbench/form/bar_colours.h"

#include <algorithm>
#include <cmath>

#include "platform/text.h"

namespace kav::form {
namespace {

int Component(float value) {
  return static_cast<int>(std::clamp(RoundHalfEven(value), 0.0, 255.0));
}

}  // namespace

BarColours ColoursFor(float g) {
  if (!(g >= 0.0f)) g = 0.0f;  // also NaN
  if (g > 255.0f) g = 255.0f;
  return {{Component(255.0f - g), Component(g), 0},
          {0, Component(std::fabs(128.0f - g)), 0}};
}

}  // namespace kav::form
