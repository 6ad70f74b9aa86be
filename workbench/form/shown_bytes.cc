#include "workbench/form/shown_bytes.h"

#include <array>

#include "platform/code_page.h"

namespace kav::form {
namespace {

// The symbols of a PC's text screen for the bytes 0 to 31.
constexpr char16_t kControl[32] = {
    0x2205, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

std::array<char16_t, 256> MakeTable() {
  std::array<char16_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    auto c = static_cast<char16_t>(CodePageChar(static_cast<unsigned char>(b)));
    if (b < 0x20) c = kControl[b];
    if (b == 0x7F) c = 0x2302;                        // the house of 127
    if (b == 0xAD) c = 0x2010;                        // a soft hyphen draws nothing
    if (b >= 0x80 && b < 0xA0 && c == b) c = 0xFFFD;  // unassigned: a C1 control
    table[static_cast<size_t>(b)] = c;
  }
  return table;
}

}  // namespace

char16_t DisplayChar(unsigned char byte) {
  static const std::array<char16_t, 256> table = MakeTable();
  return table[byte];
}

}  // namespace kav::form
