// How the lists and the result box show the job's bytes: one character per
// byte, so that a byte's position in the text is its position on screen.
// Only for showing: the job never sees this text.
#ifndef WORKBENCH_WIN32_DISPLAY_TEXT_H_
#define WORKBENCH_WIN32_DISPLAY_TEXT_H_

#include <string>
#include <string_view>

namespace kav::win32 {

// The Windows-1250 glyph of a byte; control bytes as the symbols a PC's text
// screen draws for them (CR a note, LF an inverse circle, 0 the empty-set
// sign), 127 a house, the soft hyphen a hyphen and the five bytes the code
// page leaves unassigned U+FFFD. Every one is a single UTF-16 unit.
wchar_t DisplayChar(unsigned char byte);
std::wstring DisplayText(std::string_view bytes);

}  // namespace kav::win32

#endif  // WORKBENCH_WIN32_DISPLAY_TEXT_H_
