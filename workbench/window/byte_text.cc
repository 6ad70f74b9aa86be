/*
 * Converts between the job's code-page bytes and Qt's UTF-16 text, one UTF-16 unit per byte each
 * way, and builds display text through a 256-entry table filled from form::DisplayChar once, on
 * first use, then shared by every call.
 */
#include "workbench/window/byte_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "platform/code_page.h"
#include "workbench/form/shown_bytes.h"

namespace kav::window {
namespace {

// Byte values run 0 to 255, so every possible byte has an entry and lookups need no range check.
std::array<QChar, 256> MakeDisplayTable() {
  std::array<QChar, 256> table;
  for (int b = 0; b < 256; ++b) {
    table[b] = QChar(form::DisplayChar(static_cast<unsigned char>(b)));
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
  for (char b : bytes) {
    *out++ = QChar(static_cast<char16_t>(CodePageChar(static_cast<unsigned char>(b))));
  }
  return text;
}

std::string EncodeText(const QString& text) {
  std::string bytes;
  bytes.reserve(static_cast<size_t>(text.size()));
  for (QChar c : text) {
    const std::optional<unsigned char> byte = CodePageByte(c.unicode());
    // A unit the code page lacks becomes '?', so the result always has as many bytes as the text
    // has units.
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
  // The original position is kept for the comparison, since position itself shrinks as units
  // before it are dropped: "aXb" at position 3, with X dropped, gives "ab" at position 2.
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
