/*
 * Converts between Windows-1250 bytes and Unicode. A byte maps to a character through kHigh. A
 * character maps back by binary search in a table sorted once from those same bytes, so both
 * directions agree. UTF-8 and UTF-16 text is decoded one character at a time and fed through the
 * shared ToCodePage loop, whose failure callback either throws or gives nothing.
 * CodePageForReading walks the text itself and puts "?" where a character fails.
 */
#include "platform/code_page.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/error.h"

namespace kav {

namespace {

// Bytes 0x80-0xFF; 0 where the code page assigns nothing.
constexpr char16_t kHigh[128] = {
    0x20AC, 0x0000, 0x201A, 0x0000, 0x201E, 0x2026, 0x2020, 0x2021, 0x0000, 0x2030,
    0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179, 0x0000, 0x2018, 0x2019, 0x201C,
    0x201D, 0x2022, 0x2013, 0x2014, 0x0000, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165,
    0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1,
    0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB,
    0x013D, 0x02DD, 0x013E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139,
    0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E,
    0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103,
    0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED,
    0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// The characters above 0x7F that the code page holds, sorted, with their
// bytes: a binary search finds a character's byte.
struct HighByte {
  char16_t c;
  unsigned char byte;
};
using HighBytes = std::array<HighByte, 128>;

// Each of the 128 high bytes gives one entry, and an unassigned byte maps to itself, so every slot
// is filled.
HighBytes MakeHighBytes() {
  HighBytes table{};
  for (int b = 0x80; b < 0x100; ++b) {
    table[b - 0x80] = {static_cast<char16_t>(CodePageChar(static_cast<unsigned char>(b))),
                       static_cast<unsigned char>(b)};
  }
  // Sorted by character so CodePageByte can use lower_bound; the bytes end up out of order.
  std::sort(table.begin(), table.end(),
            [](const HighByte& a, const HighByte& b) { return a.c < b.c; });
  return table;
}

std::string Hex(unsigned value, int digits) {
  char text[16];
  // The "*" takes the width from `digits`: Hex(0x9, 2) gives "09" and Hex(0x20AC, 4) gives "20AC";
  // a longer value is not cut.
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

Error CannotHold(std::string_view what, char32_t c) {
  return Error(ErrorKind::kInvalidArgument,
               std::string(what) + ": character U+" + Hex(static_cast<unsigned>(c), 4) +
                   " cannot be written in Windows-1250");
}

Error NotUtf8(std::string_view what, unsigned char byte) {
  return Error(ErrorKind::kInvalidArgument,
               std::string(what) + ": byte 0x" + Hex(byte, 2) + " is not UTF-8");
}

// The character of the UTF-8 sequence at `i`, moving `i` past it; nothing
// (and `i` on the offending byte) for a byte that begins no valid sequence:
// a stray continuation, an overlong form, a surrogate, past U+10FFFF.
std::optional<char32_t> NextUtf8(std::string_view s, size_t& i) {
  // Example: "\xC4\x8D" gives b0 0xC4, extra 1 and c 0x04, then (0x04 << 6) | 0x0D = 0x10D, which
  // is at least 0x80, so i moves on by 2.
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int extra;
  char32_t c;
  char32_t least;
  // 0xC0 and 0xC1 are left out because they could only start overlong two-byte forms; 0xF5 and
  // above would pass U+10FFFF.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    extra = 1, c = b0 & 0x1F, least = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    extra = 2, c = b0 & 0x0F, least = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    extra = 3, c = b0 & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  // A sequence cut off by the end of the text fails here, before any byte past the end is read.
  if (i + static_cast<size_t>(extra) >= s.size()) return std::nullopt;
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (b & 0x3F);
  }
  // `least` catches overlong forms: "\xE0\x80\x80" decodes to 0, which is below 0x800.
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  i += static_cast<size_t>(extra) + 1;
  return c;
}

// Only one- to three-byte forms are written, which covers every value CodePageChar returns, since
// all of them lie below U+10000.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The character of the UTF-16 unit(s) at `i`, moving `i` past; nothing for
// a surrogate without its partner.
std::optional<char32_t> NextUtf16(std::u16string_view s, size_t& i) {
  // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A lone surrogate fails with
  // i already past it.
  const char16_t u = s[i++];
  if (u < 0xD800 || u > 0xDFFF) return u;
  if (u <= 0xDBFF && i < s.size() && s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
    const char32_t low = s[i++];
    return 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00);
  }
  return std::nullopt;
}

// One loop for both Unicode forms: `next` reads a character or fails,
// `fail(c)` says why a character (or a bad unit) cannot be held.
template <typename Next, typename Fail>
std::optional<std::string> ToCodePage(size_t size, Next next, Fail fail) {
  // On failure the loop returns whatever `fail` returns for the start `at` of the bad character,
  // so the first offending character is the one reported.
  std::string out;
  out.reserve(size);
  size_t i = 0;
  while (i < size) {
    const size_t at = i;
    const std::optional<char32_t> c = next(i);
    // A missing character tells `fail` that the input itself is malformed rather than out of the
    // code page's reach.
    if (!c) return fail(at, std::nullopt);
    const std::optional<unsigned char> byte = CodePageByte(*c);
    if (!byte) return fail(at, c);
    out += static_cast<char>(*byte);
  }
  return out;
}

}  // namespace

char32_t CodePageChar(unsigned char byte) {
  if (byte < 0x80) return byte;
  const char16_t c = kHigh[byte - 0x80];
  // A zero entry means unassigned, and giving back the byte itself keeps the round trip, because
  // MakeHighBytes stores that same value, so CodePageByte finds the byte again.
  return c != 0 ? c : byte;
}

std::optional<unsigned char> CodePageByte(char32_t c) {
  if (c < 0x80) return static_cast<unsigned char>(c);
  // Built once, on the first call for a character above 0x7F.
  static const HighBytes table = MakeHighBytes();
  const auto it = std::lower_bound(table.begin(), table.end(), c,
                                   [](const HighByte& h, char32_t x) { return h.c < x; });
  // lower_bound gives the first entry not below c; a different character there means the code page
  // does not hold c.
  if (it == table.end() || it->c != c) return std::nullopt;
  return it->byte;
}

std::string Utf8FromCodePage(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char b : text) AppendUtf8(out, CodePageChar(static_cast<unsigned char>(b)));
  return out;
}

std::u16string Utf16FromCodePage(std::string_view text) {
  // One unit per byte is enough, since every value CodePageChar returns is below U+10000.
  std::u16string out(text.size(), u'\0');
  for (size_t i = 0; i < text.size(); ++i) {
    out[i] = static_cast<char16_t>(CodePageChar(static_cast<unsigned char>(text[i])));
  }
  return out;
}

std::string CodePageFromUtf8(std::string_view utf8, std::string_view what) {
  // Dereferencing the result is sound because this `fail` never returns: it always throws.
  return *ToCodePage(
      utf8.size(), [&](size_t& i) { return NextUtf8(utf8, i); },
      [&](size_t at, std::optional<char32_t> c) -> std::optional<std::string> {
        if (c) throw CannotHold(what, *c);
        // No character means NextUtf8 failed at `at`, so the byte there is the one named.
        throw NotUtf8(what, static_cast<unsigned char>(utf8[at]));
      });
}

std::string CodePageFromUtf16(std::u16string_view utf16, std::string_view what) {
  return *ToCodePage(
      utf16.size(), [&](size_t& i) { return NextUtf16(utf16, i); },
      [&](size_t at, std::optional<char32_t> c) -> std::optional<std::string> {
        // An unpaired surrogate is named by its own unit, for example U+D800.
        throw CannotHold(what, c ? *c : utf16[at]);
      });
}

std::optional<std::string> TryCodePageFromUtf8(std::string_view utf8) {
  return ToCodePage(
      utf8.size(), [&](size_t& i) { return NextUtf8(utf8, i); },
      [](size_t, std::optional<char32_t>) -> std::optional<std::string> {
        return std::nullopt;
      });
}

std::optional<std::string> TryCodePageFromUtf16(std::u16string_view utf16) {
  return ToCodePage(
      utf16.size(), [&](size_t& i) { return NextUtf16(utf16, i); },
      [](size_t, std::optional<char32_t>) -> std::optional<std::string> {
        return std::nullopt;
      });
}

std::string CodePageForReading(std::u16string_view utf16) {
  std::string out;
  size_t i = 0;
  while (i < utf16.size()) {
    const std::optional<char32_t> c = NextUtf16(utf16, i);
    const std::optional<unsigned char> byte = c ? CodePageByte(*c) : std::nullopt;
    // NextUtf16 has already stepped past an unpaired surrogate, so each one becomes a single "?".
    out += byte ? static_cast<char>(*byte) : '?';
  }
  return out;
}

std::string CodePageForReading(std::string_view utf8) {
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    const std::optional<char32_t> c = NextUtf8(utf8, i);
    // Without this step the loop would stop advancing. Each bad byte becomes its own "?": "\xC4A"
    // gives "?A", because the lead byte fails alone and "A" is then read afresh.
    if (!c) ++i;  // past the byte that is no UTF-8
    const std::optional<unsigned char> byte = c ? CodePageByte(*c) : std::nullopt;
    out += byte ? static_cast<char>(*byte) : '?';
  }
  return out;
}

unsigned char FoldCase(unsigned char byte) {
  // Only upper case moves; a lower-case byte and every other byte come back unchanged, so folding
  // twice gives the same as folding once. Example: 0xC8 + 0x20 gives 0xE8.
  if (byte >= 'A' && byte <= 'Z') return static_cast<unsigned char>(byte + 32);
  switch (byte) {
    case 0x8A: case 0x8C: case 0x8D: case 0x8E: case 0x8F:  // Š Ś Ť Ž Ź
      return static_cast<unsigned char>(byte + 0x10);
    case 0xA3: return 0xB3;  // Ł
    case 0xA5: return 0xB9;  // Ą
    case 0xAA: return 0xBA;  // Ş
    case 0xAF: return 0xBF;  // Ż
    case 0xBC: return 0xBE;  // Ľ
    default: break;
  }
  if (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7) {  // Ŕ ... Ţ, not ×
    return static_cast<unsigned char>(byte + 0x20);
  }
  return byte;
}

}  // namespace kav
