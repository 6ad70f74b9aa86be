/*
 * Turns the tools' arguments and input lines into code-page text, and wraps an output stream so
 * that code-page text leaves as UTF-8. With kBytes, input and output both pass through unchanged.
 */
#include "platform/console_text.h"

#include "platform/code_page.h"

namespace kav {

std::string ArgumentText(const std::string& argument, ConsoleCoding coding,
                         std::string_view what) {
#ifdef _WIN32
  // On Windows the arguments always arrive in UTF-8, so a kBytes request is overridden here.
  coding = ConsoleCoding::kUtf8;
#endif
  return InputText(argument, coding, what);
}

std::string InputText(std::string_view line, ConsoleCoding coding, std::string_view what) {
  if (coding == ConsoleCoding::kBytes) return std::string(line);
  return CodePageFromUtf8(line, what);
}

ConsoleOutputBuf::int_type ConsoleOutputBuf::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char byte = traits_type::to_char_type(c);
  // A single character goes through xsputn, so it is converted on its own; success gives back c
  // and failure gives eof.
  return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

std::streamsize ConsoleOutputBuf::xsputn(const char* s, std::streamsize n) {
  const std::string_view text(s, static_cast<size_t>(n));
  if (coding_ == ConsoleCoding::kBytes) return target_->sputn(s, n);
  const std::string host = Utf8FromCodePage(text);
  const auto size = static_cast<std::streamsize>(host.size());
  // A UTF-8 run that is only partly written counts as nothing written, since its size no longer
  // matches.
  return target_->sputn(host.data(), size) == size ? n : 0;
}

}  // namespace kav
