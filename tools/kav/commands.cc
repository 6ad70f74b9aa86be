/*
 * Builds the table of every kav command once, in the order each service adds its commands, and
 * provides the lookups by name that choose among commands sharing a name by their number of
 * arguments. It also has the helpers the service files use to build commands: answer builders that
 * turn a result into answer lines, a wrapper for operations without a result, and parsers for
 * truth values and 32-bit numbers that throw UsageError on bad input.
 */
#include "tools/kav/commands.h"

#include <charconv>

#include "platform/text.h"

namespace kav::tool {

Answer Text(std::string text) { return {std::move(text)}; }

Answer Number(int64_t number) { return {std::to_string(number)}; }

// These are the spellings ParseTruth accepts, so an answer can be fed back as an argument.
Answer Truth(bool value) { return {value ? "True" : "False"}; }

Answer Texts(std::string first, std::string second) {
  return {std::move(first) + "\t" + std::move(second)};
}

// The wrapped action's result is dropped and an empty Answer is returned, so the command prints no
// lines.
Run Does(std::function<void(Services&, const Arguments&)> action) {
  return [action = std::move(action)](Services& services,
                                      const Arguments& arguments) -> Answer {
    action(services, arguments);
    return Answer{};
  };
}

// Letter case is ignored: "true" and "TRUE" both give true, while "yes" or an empty text throws
// UsageError.
bool ParseTruth(const std::string& text) {
  const std::string upper = ToUpper(text);
  if (upper == "TRUE") return true;
  if (upper == "FALSE") return false;
  throw UsageError("not a truth value (True or False): " + text);
}

const std::vector<Command>& Commands() {
  // The initialiser runs only on the first call. The order of the three adders is the order --help
  // lists the commands in.
  static const std::vector<Command> commands = [] {
    std::vector<Command> all;
    AddDatabankCommands(all);
    AddInterfaceFileCommands(all);
    AddStatusCommands(all);
    return all;
  }();
  return commands;
}

const Command* FindCommand(std::string_view name, size_t arguments) {
  const Command* found = nullptr;
  for (const Command& command : Commands()) {
    // A command needing more arguments than are available is skipped. For "status" (0 arguments)
    // and "status APP" (1), a count of 1 picks "status APP" and 0 picks "status".
    if (command.name != name || command.arguments.size() > arguments) continue;
    // The comparison is strict, so of two commands with the same name and number of arguments, the
    // earlier one in the table wins.
    if (found == nullptr || command.arguments.size() > found->arguments.size()) {
      found = &command;
    }
  }
  return found;
}

bool IsCommandName(std::string_view name) {
  for (const Command& command : Commands()) {
    if (command.name == name) return true;
  }
  return false;
}

int32_t ParseWholeNumber(const std::string& text) {
  int32_t number = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, number);
  // Text such as "12x" stops parsing before the end and is rejected. "3000000000" overflows
  // int32_t and is rejected. A leading '+' or space is rejected too.
  if (text.empty() || error != std::errc() || stop != end) {
    throw UsageError("not a whole number: " + text);
  }
  return number;
}

}  // namespace kav::tool
