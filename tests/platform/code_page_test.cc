#include "platform/code_page.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cwctype>
#include <string>

#include "platform/error.h"

namespace kav {
namespace {

std::string AllBytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

// All 256 bytes survive the round trip through both encodings, so every byte has its own character
// and none is lost.
TEST(CodePageTest, EveryByteComesBackThroughUtf8AndUtf16) {
  const std::string bytes = AllBytes();
  EXPECT_EQ(CodePageFromUtf8(Utf8FromCodePage(bytes), "t"), bytes);
  EXPECT_EQ(CodePageFromUtf16(Utf16FromCodePage(bytes), "t"), bytes);
}

TEST(CodePageTest, CharactersHaveTheirWindows1250Bytes) {
  struct Case {
    const char* utf8;
    const char* bytes;
  } cases[] = {
      {"plain ASCII", "plain ASCII"},
      {"\u017dlu\u0165ou\u010dk\u00fd k\u016f\u0148", "\x8elu\x9dou\xe8k\xfd k\xf9\xf2"},
      {"\u20ac", "\x80"},
      {"\u02d9", "\xff"},
      {"\u00a0\u00ad", "\xa0\xad"},
      // The five unassigned bytes stand for their C1 controls, as on Windows.
      {"\u0081\u0083\u0088\u0090\u0098", "\x81\x83\x88\x90\x98"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CodePageFromUtf8(c.utf8, "t"), c.bytes) << c.utf8;
    EXPECT_EQ(Utf8FromCodePage(c.bytes), c.utf8) << c.utf8;
  }
}

// A refusal throws kInvalidArgument, and its message starts with the label passed in ("t") and
// names the first character outside the page or the first byte that breaks UTF-8. The Try forms
// give nullopt for the same input.
TEST(CodePageTest, ATextTheCodePageCannotHoldIsRefusedNamingWhatAndWhere) {
  struct Case {
    std::string utf8;
    const char* says;
  } cases[] = {
      {"\u0414om", "t: character U+0414 cannot be written in Windows-1250"},  // Cyrillic
      {"a\U0001F600", "t: character U+1F600 cannot be written in Windows-1250"},
      {"\u00e6", "t: character U+00E6 cannot be written in Windows-1250"},  // Latin-1, not 1250
      {"a\xff", "t: byte 0xFF is not UTF-8"},
      {"\x80", "t: byte 0x80 is not UTF-8"},             // a stray continuation
      {"\xc0\x80", "t: byte 0xC0 is not UTF-8"},         // an overlong NUL
      {"\xe0\x80\xaf", "t: byte 0xE0 is not UTF-8"},     // an overlong "/"
      {"ab\xe2\x82", "t: byte 0xE2 is not UTF-8"},       // cut short
      {"\xed\xa0\x80", "t: byte 0xED is not UTF-8"},     // a surrogate
      {"\xf4\x90\x80\x80", "t: byte 0xF4 is not UTF-8"}, // past U+10FFFF
  };
  for (const Case& c : cases) {
    try {
      CodePageFromUtf8(c.utf8, "t");
      ADD_FAILURE() << "accepted " << c.utf8;
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), ErrorKind::kInvalidArgument);
      EXPECT_STREQ(e.what(), c.says);
    }
    EXPECT_EQ(TryCodePageFromUtf8(c.utf8), std::nullopt) << c.says;
  }
  // An unpaired high surrogate is not a character, so the UTF-16 form refuses it too.
  const std::u16string lone_surrogate = {u'a', 0xD800, u'b'};
  EXPECT_EQ(TryCodePageFromUtf16(lone_surrogate), std::nullopt);
  EXPECT_THROW(CodePageFromUtf16(u"\u0414", "t"), Error);
  // For reading, each character the page cannot hold, or each invalid byte, becomes one "?" and
  // the rest is converted as usual, from UTF-16 and from UTF-8 alike.
  EXPECT_EQ(CodePageForReading(u"a\u0414\u017e"), "a?\x9e");
  EXPECT_EQ(CodePageForReading(std::string_view("a\xff\u017e")), "a?\x9e");
}

// For every byte, the C library's lower case of its character, taken back into the page, is what
// FoldCase must give. When that lower case is outside the page the byte stays as it is. Folding
// twice must equal folding once.
TEST(CodePageTest, LetterCaseFoldsAsUnicodeSaysForEveryByte) {
#ifndef _WIN32
  // The C library's own case tables for the same characters decide.
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    const char32_t c = CodePageChar(byte);
    const auto lower = CodePageByte(static_cast<char32_t>(std::towlower(static_cast<wint_t>(c))));
    const unsigned char expected = lower ? *lower : byte;
    EXPECT_EQ(int{FoldCase(byte)}, int{expected}) << b;
    EXPECT_EQ(int{FoldCase(FoldCase(byte))}, int{FoldCase(byte)}) << b;
  }
  // Put back the default locale so that later tests do not see the UTF-8 one.
  std::setlocale(LC_CTYPE, "C");
#endif
  EXPECT_EQ(FoldCase(0x8e), 0x9e);  // Ž ž
  EXPECT_EQ(FoldCase(0xbc), 0xbe);  // Ľ ľ
  EXPECT_EQ(FoldCase(0xd7), 0xd7);  // × has no case
  EXPECT_EQ(FoldCase(0xdf), 0xdf);  // ß has no capital here
}

}  // namespace
}  // namespace kav
