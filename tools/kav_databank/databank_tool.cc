/*
 * Parses the kav-databank command line, then runs either one query, set or remove on a Databank
 * or, for "-", one tab-separated command per input line. WellFormed gates both modes, RunCommand
 * performs the operation, and a thrown Error becomes an "error: KIND: detail" line. The optional
 * log starts before any command runs.
 */
#include "tools/kav_databank/databank_tool.h"

#include <istream>
#include <ostream>

#include "databank/databank.h"
#include "platform/error.h"

namespace kav {

namespace {

// Exit codes: success, a failed operation, wrong usage.
constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

constexpr const char* kUsageText =
    "usage: kav-databank [--log] query NAME KEY\n"
    "       kav-databank [--log] set NAME KEY VALUE\n"
    "       kav-databank [--log] remove NAME KEY\n"
    "       kav-databank [--log] -   (commands from standard input, fields "
    "separated by tabs)\n";

std::string ErrorLine(const Error& e) {
  return std::string("error: ") + ErrorKindName(e.kind()) + ": " + e.what();
}

// True when `fields` is a known command with the right number of fields.
bool WellFormed(const std::vector<std::string>& fields) {
  if (fields.empty()) return false;
  const std::string& verb = fields[0];
  // Only the verb and the field count are checked; names, keys and values may be anything, empty
  // included.
  if (verb == "query" || verb == "remove") return fields.size() == 3;
  if (verb == "set") return fields.size() == 4;
  return false;
}

// Runs one well-formed command; a query's answer goes to `out`.
void RunCommand(Databank& db, const std::vector<std::string>& fields, std::ostream& out) {
  if (fields[0] == "query") {
    out << db.Query(fields[1], fields[2]) << '\n';
  } else if (fields[0] == "set") {
    db.Set(fields[1], fields[2], fields[3]);
  } else {
    db.RemoveEntry(fields[1], fields[2]);
  }
}

// The fields of a batch line. A value may hold tabs: whatever follows the
// third tab of a "set" line is its value.
std::vector<std::string> SplitBatchLine(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    // Once a set line has its verb, name and key, the fourth field takes the rest of the line,
    // tabs included. Query and remove lines are cut at every tab, so an extra tab makes them
    // malformed.
    const bool last = !fields.empty() && fields[0] == "set" && fields.size() == 3;
    const size_t tab = last ? std::string::npos : line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

int RunBatch(Databank& db, std::istream& in, std::ostream& out) {
  int code = kOk;
  std::string line;
  while (std::getline(in, line)) {
    // Drops a trailing CR so CRLF input reads the same; blank lines are skipped without an answer.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const std::vector<std::string> fields = SplitBatchLine(line);
    if (!WellFormed(fields)) {
      out << "error: invalid-argument: not a command: " << line << '\n';
      // A malformed line sets 2 even after earlier failures, while a failure only raises 0 to 1,
      // so 2 wins at the end.
      code = kUsage;
      continue;
    }
    try {
      RunCommand(db, fields, out);
    } catch (const Error& e) {
      out << ErrorLine(e) << '\n';
      if (code == kOk) code = kFailed;
    }
  }
  return code;
}

}  // namespace

int RunDatabankTool(Env& env, const std::vector<std::string>& args, std::istream& in,
                    std::ostream& out, std::ostream& err) {
  std::vector<std::string> rest = args;
  const bool log = !rest.empty() && rest[0] == "--log";
  if (log) rest.erase(rest.begin());
  // Batch mode needs "-" as the only argument after --log; "-" with anything else falls to
  // WellFormed and is a usage error.
  const bool batch = rest.size() == 1 && rest[0] == "-";
  if (!batch && !WellFormed(rest)) {
    err << kUsageText;
    return kUsage;
  }

  Databank db(env);
  try {
    // Inside the try, so a log that cannot start is reported like a failed command and exits 1
    // before any command runs.
    if (log) db.StartDatabankLog(true);
    if (batch) return RunBatch(db, in, out);
    RunCommand(db, rest, out);
  } catch (const Error& e) {
    err << ErrorLine(e) << '\n';
    return kFailed;
  }
  return kOk;
}

}  // namespace kav
