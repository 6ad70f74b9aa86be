// The command-line tools' side of the host: their arguments, the lines they
// read from standard input and what they write. The host's side is UTF-8 on
// every host (Windows hands its UTF-16 arguments on in UTF-8, see
// program_main.h, and sets a console to UTF-8); the system's side is its code
// page. A tool may instead ask for the bytes unchanged, for scripts that want
// the files' exact bytes.
#ifndef PLATFORM_CONSOLE_TEXT_H_
#define PLATFORM_CONSOLE_TEXT_H_

#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace kav {

enum class ConsoleCoding {
  kUtf8,   // UTF-8 on the host's side, refused when the code page cannot hold it
  kBytes,  // bytes unchanged both ways (on Windows the arguments are still
           // converted: they arrive as UTF-16, not as bytes)
};

// An argument of the tool as the system holds it; kInvalidArgument naming
// `what` when the code page cannot hold it.
std::string ArgumentText(const std::string& argument, ConsoleCoding coding,
                         std::string_view what);
// A line read from standard input, likewise.
std::string InputText(std::string_view line, ConsoleCoding coding, std::string_view what);

// Writes the system's texts to `target` as the host reads them.
class ConsoleOutputBuf : public std::streambuf {
 public:
  ConsoleOutputBuf(std::streambuf* target, ConsoleCoding coding)
      : target_(target), coding_(coding) {}

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override { return target_->pubsync(); }

 private:
  std::streambuf* target_;
  ConsoleCoding coding_;
};

// An ostream over a ConsoleOutputBuf on another stream's buffer.
class ConsoleOutput : public std::ostream {
 public:
  ConsoleOutput(std::ostream& target, ConsoleCoding coding)
      : std::ostream(nullptr), buf_(target.rdbuf(), coding) {
    rdbuf(&buf_);
  }

 private:
  ConsoleOutputBuf buf_;
};

}  // namespace kav

#endif  // PLATFORM_CONSOLE_TEXT_H_
