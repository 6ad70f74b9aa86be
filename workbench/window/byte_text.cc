#include "workbench/window/byte_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "platform/code_page.h"

namespace kav::window {
namespace {

// Control bytes as the symbols a PC's text screen draws for them (a smiling
// face for 1, a note for 13, an inverse circle for 10 ...), which fixed-pitch
// fonts carry; the empty-set sign for 0, which the screen left blank.
constexpr char16_t kControl[32] = {
    0x2205, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

char16_t Character(unsigned char byte) { return static_cast<char16_t>(CodePageChar(byte)); }

std::array<QChar, 256> MakeDisplayTable() {
  std::array<QChar, 256> table;
  for (int b = 0; b < 256; ++b) {
    char16_t c = Character(static_cast<unsigned char>(b));
    if (b < 0x20) c = kControl[b];
    if (b == 0x7F) c = 0x2302;  // the house the same screens drew for 127
    if (b == 0xAD) c = 0x2010;  // soft hyphen draws nothing
    if (b >= 0x80 && b < 0xA0 && c == b) c = 0xFFFD;  // unassigned: a C1 control
    table[b] = QChar(c);
  }
  return table;
}

const std::array<QChar, 256>& DisplayTable() {
  static const std::array<QChar, 256> table = MakeDisplayTable();
  return table;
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
  for (QChar c : text) {
    const std::optional<unsigned char> byte = CodePageByte(c.unicode());
    bytes += byte ? static_cast<char>(*byte) : '?';
  }
  return bytes;
}

bool InCodePage(const QString& text) {
  return std::all_of(text.begin(), text.end(),
                     [](QChar c) { return CodePageByte(c.unicode()).has_value(); });
}

int KeepCodePage(QString& text, int& position) {
  int dropped = 0;
  qsizetype kept = 0;
  const int old_position = position;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (CodePageByte(text[i].unicode())) {
      text[kept++] = text[i];
    } else {
      ++dropped;
      if (i < old_position) --position;
    }
  }
  text.truncate(kept);
  return dropped;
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
