#include "tools/kav/kav_tool.h"

#include <algorithm>
#include <istream>
#include <ostream>

#include "platform/error.h"
#include "tools/kav/commands.h"
#include "tools/kav/protocol.h"

namespace kav::tool {

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

std::string Synopsis(const Command& command) {
  std::string text = command.name;
  for (const Argument& argument : command.arguments) text += " " + argument.name;
  return text;
}

void PrintUsage(std::ostream& err) {
  err << "usage: kav [--log] COMMAND ARGUMENT...\n"
         "       kav [--log] -    (one command a line from standard input)\n"
         "       kav --help       (every command)\n";
}

void PrintHelp(std::ostream& out) {
  PrintUsage(out);
  out << "\nA batch line is the command and its arguments separated by TABs; the\n"
         "last argument takes the rest of the line. In MESSAGE, LINE, TEXT and the\n"
         "like, \\r and \\n stand for CR and LF. Answers are printed one a line (CR\n"
         "as \\r, LF as \\n); a failing command prints \"error: KIND: detail\".\n\n"
         "Commands:\n";
  for (const Command& command : Commands()) {
    std::string synopsis = Synopsis(command);
    if (synopsis.size() < 34) synopsis.resize(34, ' ');
    out << "  " << synopsis << " " << command.help << "\n";
  }
}

// The result of one command: its answer lines, or its error line.
struct Outcome {
  bool ok = true;
  std::vector<std::string> lines;
};

Outcome Fail(std::string_view kind, std::string_view detail) {
  return Outcome{false, {ErrorLine(kind, detail)}};
}

// Runs `command` on its raw fields, one for each of its arguments (the words
// of its name already taken off). Any other number is a usage error: the
// arguments are read by position.
Outcome RunCommand(workbench::Services& services, const Command& command,
                   std::vector<std::string> fields) {
  if (fields.size() != command.arguments.size()) {
    return Fail("usage", "expected: " + Synopsis(command));
  }
  for (size_t i = 0; i < fields.size(); ++i) {
    if (command.arguments[i].free_text) fields[i] = DecodeFreeText(fields[i]);
  }
  try {
    Outcome outcome;
    for (const std::string& line : command.run(services, fields)) {
      outcome.lines.push_back(EncodeAnswer(line));
    }
    return outcome;
  } catch (const Error& e) {
    return Fail(ErrorKindName(e.kind()), e.what());
  } catch (const UsageError& e) {
    return Fail("usage", e.what());
  }
}

// The command that `words` start with: a name of one word, or of two
// ("queue take"), and of the commands of that name the one with the most
// arguments that the words after the name can give. `used` tells how many
// words the name took; nullptr for a name that is no command.
const Command* LookUp(const std::vector<std::string>& words, size_t& used) {
  if (words.empty()) return nullptr;
  used = words.size() >= 2 && IsCommandName(words[0] + " " + words[1]) ? 2 : 1;
  const std::string name = used == 2 ? words[0] + " " + words[1] : words[0];
  if (!IsCommandName(name)) return nullptr;
  const Command* command = FindCommand(name, words.size() - used);
  // Too few words for any of them: one of them, for the error to name.
  return command != nullptr ? command : FindCommand(name);
}

// One batch line: the command's name and its fields, cut at TABs.
Outcome RunLine(workbench::Services& services, const std::string& line) {
  size_t used = 0;
  const std::vector<std::string> words = SplitFields(line, SIZE_MAX);
  const Command* command = LookUp(words, used);
  if (command == nullptr) return Fail("usage", "unknown command: " + words[0]);
  const size_t count = used + command->arguments.size();
  std::vector<std::string> fields = SplitFields(line, count);
  // A command without arguments leaves the rest of the line in its name.
  const std::string name =
      used == 2 && fields.size() > 1 ? fields[0] + " " + fields[1] : fields[0];
  if (fields.size() != count || name != command->name) {
    return Fail("usage", "expected: " + Synopsis(*command));
  }
  fields.erase(fields.begin(), fields.begin() + static_cast<std::ptrdiff_t>(used));
  return RunCommand(services, *command, std::move(fields));
}

int RunBatch(workbench::Services& services, std::istream& in, std::ostream& out) {
  int code = kOk;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const Outcome outcome = RunLine(services, line);
    for (const std::string& answer : outcome.lines) out << answer << '\n';
    if (!outcome.ok) code = kFailed;
  }
  return code;
}

}  // namespace

int RunKav(Env& env, const std::vector<std::string>& args, std::istream& in,
           std::ostream& out, std::ostream& err) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    PrintHelp(out);
    return kOk;
  }
  std::vector<std::string> rest = args;
  const bool log = !rest.empty() && rest[0] == "--log";
  if (log) rest.erase(rest.begin());
  const bool batch = rest.size() == 1 && rest[0] == "-";
  size_t used = 0;
  const Command* command = batch ? nullptr : LookUp(rest, used);
  if (!batch && (command == nullptr || rest.size() != command->arguments.size() + used)) {
    if (command != nullptr) err << "kav: expected: " << Synopsis(*command) << "\n";
    PrintUsage(err);
    return kUsage;
  }

  // No window here: a message box is told on standard error, and nobody waits.
  env.SetMessageBoxHandler([&err](const std::string& title, const std::string& text) {
    std::string lines = text;
    for (size_t at; (at = lines.find("\r\n")) != std::string::npos;)
      lines.replace(at, 2, "\n");
    err << title << "\n" << lines << "\n";
  });
  workbench::Services services(env);
  std::ostream& errors = batch ? out : err;
  int code = kOk;
  if (log) {
    services.StartLogs([&](const Error& e) {
      errors << ErrorLine(ErrorKindName(e.kind()), e.what()) << '\n';
      code = kFailed;
    });
  }
  if (batch) return std::max(code, RunBatch(services, in, out));

  // The arguments follow the name, which is one word or two ("queue take").
  rest.erase(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(used));
  const Outcome outcome = RunCommand(services, *command, std::move(rest));
  for (const std::string& line : outcome.lines) (outcome.ok ? out : err) << line << '\n';
  return outcome.ok ? code : kFailed;
}

}  // namespace kav::tool
