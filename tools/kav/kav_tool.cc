#include "tools/kav/kav_tool.h"

#include <algorithm>
#include <istream>
#include <ostream>

#include "platform/console_text.h"
#include "platform/error.h"
#include "platform/text.h"
#include "tools/kav/commands.h"
#include "tools/kav/protocol.h"

namespace kav::tool {

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

std::string Synopsis(const Command& command) {
  std::string text = command.name;
  for (const Argument& argument : command.arguments) text += " " + argument.name;
  return text;
}

void PrintUsage(std::ostream& err) {
  err << "usage: kav [--log] [--bytes] COMMAND ARGUMENT...\n"
         "       kav [--log] [--bytes] -    (one command a line from standard input)\n"
         "       kav help [COMMAND]\n"
         "       kav --help | --version\n";
}

// A command's synopsis and, in a column of its own, its description; on the
// next line when the synopsis leaves no room for the column.
void PrintCommand(std::ostream& out, const Command& command) {
  constexpr size_t kColumn = 36;
  const std::string synopsis = "  " + Synopsis(command);
  if (synopsis.size() + 2 <= kColumn) {
    out << synopsis << std::string(kColumn - synopsis.size(), ' ');
  } else {
    out << synopsis << "\n" << std::string(kColumn, ' ');
  }
  out << command.help << "\n";
}

void PrintHelp(std::ostream& out) {
  PrintUsage(out);
  out << "\nA batch line is the command and its arguments separated by TABs; the\n"
         "last argument takes the rest of the line. In MESSAGE, LINE, TEXT and the\n"
         "like, \\r and \\n stand for CR and LF. Answers are printed one a line (CR\n"
         "as \\r, LF as \\n, a backslash before r, n or a backslash doubled, and one\n"
         "more in front of a line that would begin with \"error: \" or a backslash);\n"
         "a failing command prints \"error: KIND: detail\".\n\n"
         "Arguments, batch lines and answers are UTF-8; the files hold Windows-1250,\n"
         "and a character that code page lacks is refused (error: invalid-argument).\n"
         "--bytes passes the files' bytes through unchanged instead.\n\n"
         "Exit 0 when all went well, 1 when a command failed, 2 on wrong usage.\n\n"
         "Commands:\n";
  for (const Command& command : Commands()) PrintCommand(out, command);
}

// A usage error of the tool: what is wrong, then the usage.
int WrongUsage(std::ostream& err, const std::string& what) {
  err << "kav: " << what << "\n";
  PrintUsage(err);
  return kUsage;
}

// "'QUERY' is not a command", with the commands that differ from it in
// letter case only.
std::string NotACommand(const std::string& name) {
  std::vector<std::string> near;
  for (const Command& command : Commands()) {
    if (ToUpper(command.name) == ToUpper(name) &&
        std::find(near.begin(), near.end(), command.name) == near.end()) {
      near.push_back(command.name);
    }
  }
  std::string text = "'" + name + "' is not a command";
  for (size_t i = 0; i < near.size(); ++i) {
    text += i == 0 ? " (did you mean '" : "' or '";
    text += near[i];
    if (i + 1 == near.size()) text += "'?)";
  }
  return text + "; see 'kav --help'";
}

// The name that `words` give when they are no command: two words when the
// first begins a name of two ("queue frob").
std::string UnknownName(const std::vector<std::string>& words) {
  if (words.size() >= 2) {
    for (const Command& command : Commands()) {
      if (command.name.starts_with(words[0] + " ")) return words[0] + " " + words[1];
    }
  }
  return words[0];
}

// Lines of TAB-separated columns, the columns padded to one width for a
// person to read.
std::vector<std::string> AlignColumns(const std::vector<std::string>& lines) {
  std::vector<std::vector<std::string>> rows;
  std::vector<size_t> widths;
  for (const std::string& line : lines) {
    rows.push_back(SplitFields(line, SIZE_MAX));
    for (size_t i = 0; i < rows.back().size(); ++i) {
      if (widths.size() <= i) widths.push_back(0);
      widths[i] = std::max(widths[i], rows.back()[i].size());
    }
  }
  std::vector<std::string> aligned;
  for (const std::vector<std::string>& row : rows) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      if (i + 1 < row.size()) line += std::string(widths[i] - row[i].size() + 2, ' ');
    }
    aligned.push_back(line);
  }
  return aligned;
}

// The result of one command: its answer lines, or its error line.
struct Outcome {
  bool ok = true;
  std::vector<std::string> lines;
  bool usage = false;  // the command line did not fit the command
};

Outcome Fail(std::string_view kind, std::string_view detail) {
  return Outcome{false, {ErrorLine(kind, detail)}, kind == "usage"};
}

// Runs `command` on its raw fields, one for each of its arguments (the words
// of its name already taken off). Any other number is a usage error: the
// arguments are read by position.
Outcome RunCommand(Services& services, const Command& command,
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
Outcome RunLine(Services& services, const std::string& line) {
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

int RunBatch(Services& services, std::istream& in, std::ostream& out,
             ConsoleCoding coding) {
  int code = kOk;
  std::string host_line;
  for (int number = 1; std::getline(in, host_line); ++number) {
    if (!host_line.empty() && host_line.back() == '\r') host_line.pop_back();
    if (host_line.empty()) continue;
    std::string line;
    try {
      line = InputText(host_line, coding, "line " + std::to_string(number));
    } catch (const Error& e) {
      out << ErrorLine(ErrorKindName(e.kind()), e.what()) << '\n';
      code = kFailed;
      continue;
    }
    const Outcome outcome = RunLine(services, line);
    for (const std::string& answer : outcome.lines) out << answer << '\n';
    if (!outcome.ok) code = kFailed;
  }
  return code;
}

}  // namespace

int RunKav(Env& env, const std::vector<std::string>& host_args, std::istream& in,
           std::ostream& host_out, std::ostream& host_err, bool out_is_terminal) {
  // The options come before the command; a word after it is an argument,
  // whatever it begins with.
  const auto command_at = std::find_if(host_args.begin(), host_args.end(), [](auto& arg) {
    return arg.size() <= 1 || arg[0] != '-';
  });
  const ConsoleCoding coding = std::find(host_args.begin(), command_at, "--bytes") != command_at
                                   ? ConsoleCoding::kBytes
                                   : ConsoleCoding::kUtf8;
  ConsoleOutput out(host_out, coding);
  ConsoleOutput err(host_err, coding);
  std::vector<std::string> args;
  for (size_t i = 0; i < host_args.size(); ++i) {
    try {
      args.push_back(ArgumentText(host_args[i], coding, "argument " + std::to_string(i + 1)));
    } catch (const Error& e) {
      err << ErrorLine(ErrorKindName(e.kind()), e.what()) << '\n';
      return kUsage;
    }
  }
  bool log = false;
  size_t first = 0;
  for (; first < args.size() && args[first].size() > 1 && args[first][0] == '-';
       ++first) {
    const std::string& option = args[first];
    if (option == "--help" || option == "-h") {
      PrintHelp(out);
      return kOk;
    }
    if (option == "--version") {
      out << "kav " << VETRIX_VERSION << "\n";
      return kOk;
    }
    if (option == "--log") {
      log = true;
    } else if (option != "--bytes") {
      return WrongUsage(err, "unknown option '" + option + "'; see 'kav --help'");
    }
  }
  std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(first),
                                args.end());
  if (rest.empty()) return WrongUsage(err, "no command given; see 'kav --help'");
  if (rest[0] == "help") {
    if (rest.size() == 1) {
      PrintHelp(out);
      return kOk;
    }
    std::vector<std::string> name_words(rest.begin() + 1, rest.end());
    const std::string name = Joined(name_words);
    if (!IsCommandName(name)) return WrongUsage(err, NotACommand(name));
    for (const Command& command : Commands()) {
      if (command.name == name) PrintCommand(out, command);
    }
    return kOk;
  }
  const bool batch = rest[0] == "-";
  if (batch && rest.size() > 1) {
    return WrongUsage(err,
                      "'-' takes no arguments: the commands come from standard input");
  }
  size_t used = 0;
  const Command* command = batch ? nullptr : LookUp(rest, used);
  if (!batch && command == nullptr)
    return WrongUsage(err, NotACommand(UnknownName(rest)));
  if (!batch && rest.size() != command->arguments.size() + used) {
    return WrongUsage(err, "expected: " + Synopsis(*command));
  }

  // No window here: a message box is told on standard error, and nobody waits.
  env.SetMessageBoxHandler(
      [&host_err, coding](const std::string& title, const std::string& text) {
        std::string lines = text;
        for (size_t at; (at = lines.find("\r\n")) != std::string::npos;)
          lines.replace(at, 2, "\n");
        ConsoleOutput(host_err, coding) << title << "\n" << lines << "\n";
      });
  Services services(env);
  std::ostream& errors = batch ? out : err;
  int code = kOk;
  if (log) {
    services.StartLogs([&](const Error& e) {
      errors << ErrorLine(ErrorKindName(e.kind()), e.what()) << '\n';
      code = kFailed;
    });
  }
  if (batch) return std::max(code, RunBatch(services, in, out, coding));

  // The arguments follow the name, which is one word or two ("queue take").
  rest.erase(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(used));
  const Outcome outcome = RunCommand(services, *command, std::move(rest));
  const std::vector<std::string> lines = outcome.ok && command->table && out_is_terminal
                                             ? AlignColumns(outcome.lines)
                                             : outcome.lines;
  for (const std::string& line : lines) (outcome.ok ? out : err) << line << '\n';
  if (outcome.ok) return code;
  return outcome.usage ? kUsage : kFailed;
}

}  // namespace kav::tool
