/*
 * Turns the job's bytes into the wide text the Win32 lists and result box draw, one character per
 * byte, using the shared form glyphs.
 */
#include "workbench/win32/display_text.h"

#include "workbench/form/shown_bytes.h"

namespace kav::win32 {

wchar_t DisplayChar(unsigned char byte) { return form::DisplayChar(byte); }

std::wstring DisplayText(std::string_view bytes) {
  // Sized once to the byte count: each byte yields exactly one UTF-16 unit, so position i in the
  // text is byte i.
  std::wstring text(bytes.size(), L'\0');
  for (size_t i = 0; i < bytes.size(); ++i) {
    text[i] = form::DisplayChar(static_cast<unsigned char>(bytes[i]));
  }
  return text;
}

}  // namespace kav::win32
