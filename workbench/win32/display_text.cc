#include "workbench/win32/display_text.h"

#include <array>

#include "platform/code_page.h"

namespace kav::win32 {
namespace {

// The symbols of a PC's text screen for the bytes 0 to 31; the empty-set
// sign for 0, which the screen left blank.
constexpr wchar_t kControl[32] = {
    0x2205, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

std::array<wchar_t, 256> MakeTable() {
  std::array<wchar_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    auto c = static_cast<wchar_t>(CodePageChar(static_cast<unsigned char>(b)));
    if (b < 0x20) c = kControl[b];
    if (b == 0x7F) c = 0x2302;
    if (b == 0xAD) c = 0x2010;                        // a soft hyphen draws nothing
    if (b >= 0x80 && b < 0xA0 && c == b) c = 0xFFFD;  // unassigned: a C1 control
    table[static_cast<size_t>(b)] = c;
  }
  return table;
}

const std::array<wchar_t, 256>& Table() {
  static const std::array<wchar_t, 256> table = MakeTable();
  return table;
}

}  // namespace

wchar_t DisplayChar(unsigned char byte) { return Table()[byte]; }

std::wstring DisplayText(std::string_view bytes) {
  std::wstring text(bytes.size(), L'\0');
  const auto& table = Table();
  for (size_t i = 0; i < bytes.size(); ++i)
    text[i] = table[static_cast<unsigned char>(bytes[i])];
  return text;
}

}  // namespace kav::win32
