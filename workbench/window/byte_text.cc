#include "workbench/window/byte_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>

namespace kav::window {
namespace {

// Windows-1250 bytes 0x80-0xFF; 0 where the code page assigns nothing.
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

// Control bytes as the symbols a PC's text screen draws for them (a smiling
// face for 1, a note for 13, an inverse circle for 10 ...), which fixed-pitch
// fonts carry; the empty-set sign for 0, which the screen left blank.
constexpr char16_t kControl[32] = {
    0x2205, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

char16_t Character(unsigned char byte) {
  if (byte < 0x80) return byte;
  const char16_t c = kHigh[byte - 0x80];
  // An unassigned byte still has to stay one character and come back as
  // itself; the private-use area keeps it apart from every real character.
  return c != 0 ? c : static_cast<char16_t>(0xF700 + byte);
}

std::array<QChar, 256> MakeDisplayTable() {
  std::array<QChar, 256> table;
  for (int b = 0; b < 256; ++b) {
    char16_t c = Character(static_cast<unsigned char>(b));
    if (b < 0x20) c = kControl[b];
    if (b == 0x7F) c = 0x2302;  // the house the same screens drew for 127
    if (b == 0xAD) c = 0x2010;  // soft hyphen draws nothing
    if (c >= 0xF700 && c <= 0xF7FF) c = 0xFFFD;  // unassigned
    table[b] = QChar(c);
  }
  return table;
}

const std::array<QChar, 256>& DisplayTable() {
  static const std::array<QChar, 256> table = MakeDisplayTable();
  return table;
}

const std::unordered_map<char16_t, char>& ByteOf() {
  static const auto* map = [] {
    auto* m = new std::unordered_map<char16_t, char>;
    for (int b = 0x80; b < 0x100; ++b) {
      (*m)[Character(static_cast<unsigned char>(b))] = static_cast<char>(b);
    }
    return m;
  }();
  return *map;
}

}  // namespace

QString DecodeText(std::string_view bytes) {
  QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  QChar* out = text.data();
  for (char b : bytes) *out++ = QChar(Character(static_cast<unsigned char>(b)));
  return text;
}

std::string EncodeText(const QString& text) {
  std::string bytes;
  bytes.reserve(static_cast<size_t>(text.size()));
  const auto& byte_of = ByteOf();
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (u < 0x80) {
      bytes += static_cast<char>(u);
    } else if (auto it = byte_of.find(u); it != byte_of.end()) {
      bytes += it->second;
    } else {
      bytes += '?';
    }
  }
  return bytes;
}

bool InCodePage(const QString& text) {
  const auto& byte_of = ByteOf();
  return std::all_of(text.begin(), text.end(), [&](QChar c) {
    return c.unicode() < 0x80 || byte_of.count(c.unicode()) > 0;
  });
}

QChar DisplayChar(unsigned char byte) { return DisplayTable()[byte]; }

QString DisplayText(std::string_view bytes) {
  QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  QChar* out = text.data();
  const auto& table = DisplayTable();
  for (char b : bytes) *out++ = table[static_cast<unsigned char>(b)];
  return text;
}

}  // namespace kav::window
