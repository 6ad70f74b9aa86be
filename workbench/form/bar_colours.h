// The colours of the bar, which follow its fill, the same in every skin.
#ifndef WORKBENCH_FORM_BAR_COLOURS_H_
#define WORKBENCH_FORM_BAR_COLOURS_H_

namespace kav::form {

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

}  // namespace kav::form

#endif  // WORKBENCH_FORM_BAR_COLOURS_H_
