#include "workbench/window/byte_text.h"

#include <gtest/gtest.h>

#include <string>

namespace kav::window {
namespace {

std::string AllBytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

TEST(ByteTextTest, DisplayShowsEachByteAsOneVisibleCharacter) {
  const struct {
    unsigned char byte;
    char16_t shown;
  } cases[] = {
      {0x00, 0x2205},  // symbols for control bytes
      {0x01, 0x263A}, {0x0A, 0x25D9}, {0x0D, 0x266A},
      {0x1F, 0x25BC}, {0x7F, 0x2302}, {'A', 'A'},
      {' ', ' '},     {0x80, 0x20AC},  // Windows-1250 glyphs
      {0x8A, 0x0160}, {0xA5, 0x0104}, {0xE8, 0x010D},
      {0xFF, 0x02D9}, {0xAD, 0x2010},  // a soft hyphen would draw nothing
      {0x81, 0xFFFD}, {0x98, 0xFFFD},  // unassigned
  };
  for (const auto& c : cases) {
    EXPECT_EQ(int{DisplayChar(c.byte).unicode()}, int{c.shown}) << int{c.byte};
  }
  const QString shown = DisplayText(AllBytes());
  ASSERT_EQ(shown.size(), 256);
  for (QChar ch : shown) {
    EXPECT_TRUE(ch.isPrint()) << std::hex << int{ch.unicode()};
  }
}

TEST(ByteTextTest, FieldTextsComeBackAsTheSameBytes) {
  // A text given to a field and read back is unchanged, every byte.
  EXPECT_EQ(EncodeText(DecodeText(AllBytes())), AllBytes());
  EXPECT_EQ(DecodeText("\x8A"
                       "a\x01")
                .size(),
            3);
  EXPECT_EQ(EncodeText(QString::fromUtf8("\xC5\xA0")), "\x8A");  // Š
  // A character the code page lacks becomes '?'.
  EXPECT_EQ(EncodeText(QString::fromUtf8("x\xE2\x82\xBD")), "x?");  // ₽
}

}  // namespace
}  // namespace kav::window
