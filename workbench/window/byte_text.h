// Texts of the job are bytes in the Windows-1250 code page; Qt holds UTF-16.
// These are the only crossings between the two.
#ifndef WORKBENCH_WINDOW_BYTE_TEXT_H_
#define WORKBENCH_WINDOW_BYTE_TEXT_H_

#include <QString>
#include <string>
#include <string_view>

namespace kav::window {

// The Windows-1250 character of each byte, as a field shows a text it was
// given (control bytes stay control characters, and so do the five bytes the
// code page leaves unassigned, as their C1 controls).
QString DecodeText(std::string_view bytes);

// The bytes of a field's text: each character that Windows-1250 holds becomes
// its byte, any other becomes '?'.
std::string EncodeText(const QString& text);

// True when Windows-1250 holds every character of `text`.
bool InCodePage(const QString& text);

// Takes out of `text` each character that Windows-1250 cannot hold (both
// halves of a surrogate pair), keeping `position` on the same character;
// returns how many UTF-16 units went.
int KeepCodePage(QString& text, int& position);

// One visible character per byte, for the lists and the result box, as
// form::DisplayChar gives it.
QString DisplayText(std::string_view bytes);
QChar DisplayChar(unsigned char byte);

}  // namespace kav::window

#endif  // WORKBENCH_WINDOW_BYTE_TEXT_H_
