// The system's texts are bytes in one single-byte code page, Windows-1250, as
// the files it shares with other programs are. The host speaks Unicode:
// UTF-8 on this host, UTF-16 on Windows and in Qt. Every crossing between the
// two goes through here.
#ifndef PLATFORM_CODE_PAGE_H_
#define PLATFORM_CODE_PAGE_H_

#include <optional>
#include <string>
#include <string_view>

namespace kav {

// The Unicode character of a byte. The five bytes the code page leaves
// unassigned (0x81, 0x83, 0x88, 0x90, 0x98) stand for the C1 controls of the
// same number, as Windows maps them, so every byte string comes back whole.
char32_t CodePageChar(unsigned char byte);
// The byte of a character; nothing when the code page cannot hold it.
std::optional<unsigned char> CodePageByte(char32_t c);

// A text of the system as the host writes it.
std::string Utf8FromCodePage(std::string_view text);
std::u16string Utf16FromCodePage(std::string_view text);

// A host text as the system holds it. Throws kInvalidArgument, naming `what`
// and the first character the code page cannot hold (or the first byte that
// is no UTF-8): such a text is refused, never turned into "?" (a wildcard in
// a path) or shortened.
std::string CodePageFromUtf8(std::string_view utf8, std::string_view what);
std::string CodePageFromUtf16(std::u16string_view utf16, std::string_view what);
// The same without an error: nothing when the text cannot be held.
std::optional<std::string> TryCodePageFromUtf8(std::string_view utf8);
std::optional<std::string> TryCodePageFromUtf16(std::u16string_view utf16);

// A text that only has to be read by a person (a host's error message): a
// character the code page cannot hold becomes "?".
std::string CodePageForReading(std::u16string_view utf16);
std::string CodePageForReading(std::string_view utf8);

// Letter case in the code page, for names that ignore it as Windows's do:
// "Ž" and "ž" fold together as "Z" and "z" do.
unsigned char FoldCase(unsigned char byte);

}  // namespace kav

#endif  // PLATFORM_CODE_PAGE_H_
