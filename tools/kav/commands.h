// The commands of kav: every framework operation by its own name, with its
// arguments in the order its definition gives them. Each service adds its
// commands in a file of its own (databank_commands.cc, ...).
#ifndef TOOLS_KAV_COMMANDS_H_
#define TOOLS_KAV_COMMANDS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "services/services.h"

namespace kav::tool {

// What a command gives back: its answer lines (none for an operation without
// a result). Each is printed on a line of its own.
using Answer = std::vector<std::string>;

Answer Text(std::string text);
Answer Number(int64_t number);                        // decimal
Answer Truth(bool value);                             // "True" or "False"
Answer Texts(std::string first, std::string second);  // TAB-separated

// A command line that does not fit the command (a bad truth value, say).
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// "True" or "False" (letter case ignored); UsageError otherwise.
bool ParseTruth(const std::string& text);

struct Argument {
  std::string name;
  bool free_text = false;  // \r and \n stand for CR and LF
};

using Arguments = std::vector<std::string>;
using Run = std::function<Answer(Services&, const Arguments&)>;
// A command that gives no answer, from what it does.
Run Does(std::function<void(Services&, const Arguments&)> action);

struct Command {
  std::string name;
  std::vector<Argument> arguments;
  Run run;
  std::string help;
  bool table = false;  // answer lines of TAB-separated columns
};

// Every command, in the order --help lists them. A name may stand for
// several commands that differ in their number of arguments ("status",
// "status APP").
const std::vector<Command>& Commands();
// The command `name` with the most arguments, at most `arguments`; nullptr
// when no command has that name or each needs more.
const Command* FindCommand(std::string_view name, size_t arguments = SIZE_MAX);
bool IsCommandName(std::string_view name);

// The commands of each service.
void AddDatabankCommands(std::vector<Command>& commands);
void AddInterfaceFileCommands(std::vector<Command>& commands);
void AddStatusCommands(std::vector<Command>& commands);

// A whole number in decimal that fits 32 bits; UsageError otherwise.
int32_t ParseWholeNumber(const std::string& text);

}  // namespace kav::tool

#endif  // TOOLS_KAV_COMMANDS_H_
