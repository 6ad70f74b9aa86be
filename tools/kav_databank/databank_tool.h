// kav-databank: the databank for scripts and administrators.
//
//   kav-databank [--log] query NAME KEY        prints the value
//   kav-databank [--log] set NAME KEY VALUE
//   kav-databank [--log] remove NAME KEY
//   kav-databank [--log] -                     one command a line from standard
//                                              input, fields separated by tabs
//
// A failing operation prints "error: KIND: detail". A single command prints it
// on standard error and exits 1; a batch prints it on standard output in the
// command's place, goes on, and exits 1 at its end. Wrong usage exits 2.
#ifndef TOOLS_KAV_DATABANK_DATABANK_TOOL_H_
#define TOOLS_KAV_DATABANK_DATABANK_TOOL_H_

#include <iosfwd>
#include <string>
#include <vector>

#include "platform/env.h"

namespace kav {

// Runs the tool on `env` with the arguments after the program name; returns
// the exit code.
int RunDatabankTool(Env& env, const std::vector<std::string>& args, std::istream& in,
                    std::ostream& out, std::ostream& err);

}  // namespace kav

#endif  // TOOLS_KAV_DATABANK_DATABANK_TOOL_H_
