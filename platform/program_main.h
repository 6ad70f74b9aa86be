// The entry point of a command-line program, the same on every host:
//
//   int Main(std::vector<std::string> args);   // the arguments after the name
//   KAV_PROGRAM_MAIN(Main)
//
// On Windows that is wmain: the arguments arrive in UTF-16 and are handed
// on in UTF-8, and standard input and output carry bytes, not text with
// CR LF translation, so that a program's output is the same on every host.
#ifndef PLATFORM_PROGRAM_MAIN_H_
#define PLATFORM_PROGRAM_MAIN_H_

#include <string>
#include <vector>

namespace kav {

#ifdef _WIN32
// The arguments of wmain after the program's name, in UTF-8; switches
// standard input, output and error to binary mode.
std::vector<std::string> WindowsProgramArguments(int argc, wchar_t** argv);
#endif

}  // namespace kav

#ifdef _WIN32
#define KAV_PROGRAM_MAIN(body)                               \
  int wmain(int argc, wchar_t** argv) {                      \
    return body(::kav::WindowsProgramArguments(argc, argv)); \
  }
#else
#define KAV_PROGRAM_MAIN(body)                                    \
  int main(int argc, char** argv) {                               \
    return body(std::vector<std::string>(argv + 1, argv + argc)); \
  }
#endif

#endif  // PLATFORM_PROGRAM_MAIN_H_
