// The lists and the result box show one character per byte.
#include "workbench/win32/display_text.h"

#include <gtest/gtest.h>

namespace kav::win32 {
namespace {

TEST(DisplayTextTest, EveryByteIsOneVisibleCharacter) {
  const struct {
    unsigned char byte;
    wchar_t shown;
  } cases[] = {
      {0x00, 0x2205},                               // empty set
      {0x0A, 0x25D9},                               // LF: inverse circle
      {0x0D, 0x266A},                               // CR: a note
      {0x1F, 0x25BC}, {'A', L'A'}, {0x7F, 0x2302},  // a house
      {0x8A, 0x0160},                               // Š
      {0x81, 0xFFFD},                               // unassigned in Windows-1250
      {0xAD, 0x2010},                               // the soft hyphen shows as a hyphen
      {0xFF, 0x02D9},                               // the dot above
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(DisplayChar(c.byte), c.shown);
  }
}

TEST(DisplayTextTest, KeepsEveryPosition) {
  const std::string bytes("a\r\n\0\xFF", 5);
  const std::wstring shown = DisplayText(bytes);
  ASSERT_EQ(shown.size(), bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    EXPECT_EQ(shown[i], DisplayChar(static_cast<unsigned char>(bytes[i]))) << i;
  }
}

}  // namespace
}  // namespace kav::win32
