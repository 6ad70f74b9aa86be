// STATUS's operations as kav commands, and the status tables for people.
#include <algorithm>

#include "platform/text.h"
#include "tools/kav/commands.h"

namespace kav::tool {

namespace {


// Every command here reaches STATUS through this accessor, so all of them act on the Status that
// `s` holds.
Status& Registry(Services& s) { return s.status(); }

// The applications that ever registered: keys "<app> running", in file order.
std::vector<std::string> Applications(const std::vector<DatabankEntry>& entries) {
  std::vector<std::string> apps;
  const std::string suffix = " running";
  for (const DatabankEntry& entry : entries) {
    // Skips keys that are exactly " running" or end otherwise; a key "Mail running" yields the
    // application "Mail".
    if (entry.Key.size() <= suffix.size() || !entry.Key.ends_with(suffix)) continue;
    std::string app = entry.Key.substr(0, entry.Key.size() - suffix.size());
    // Keeps only the first appearance, so rows follow the order in which applications first occur
    // among the entries.
    if (std::find(apps.begin(), apps.end(), app) == apps.end()) apps.push_back(app);
  }
  return apps;
}

std::vector<DatabankEntry> StatusEntries(Services& s) {
  // Locates the STATUS databank only when no path is known yet, so `status` works without a prior
  // LocateStatusDatabank; once a path is set, later calls skip the lookup.
  if (Registry(s).StatusDatabank().empty()) Registry(s).LocateStatusDatabank();
  return s.databank().ReadEntries(Registry(s).StatusDatabank());
}

// "name  running  date time  path" for every registered application.
Answer Table(Services& s, const Arguments&) {
  // Reads the entries once; every lookup below is served from this copy.
  const std::vector<DatabankEntry> entries = StatusEntries(s);
  // Returns the value of the first key that EqualKeys matches, or an empty string, so a missing
  // fact leaves its column empty.
  auto value = [&](const std::string& key) {
    for (const DatabankEntry& entry : entries) {
      if (EqualKeys(entry.Key, key)) return entry.Value;
    }
    return std::string();
  };
  // The header row comes first; cells are TAB-separated, and RunKav aligns them when output is a
  // terminal.
  Answer lines = {"application\trunning\tlast login\tpath"};
  for (const std::string& app : Applications(entries)) {
    // The last-login column joins date and time with a space, so an application with neither shows
    // a single space there.
    lines.push_back(app + "\t" + value(app + " running") + "\t" +
                    value(app + " last login date") + " " +
                    value(app + " last login time") + "\t" + value(app + " path"));
  }
  return lines;
}

// "fact\tvalue" for every key of one application.
Answer Facts(Services& s, const Arguments& a) {
  Answer lines;
  // Names compare in upper case after trimming, and the trailing space keeps "mail" from matching
  // keys of "Mailer"; the fact name is cut from the original key, so its case is kept.
  const std::string prefix = ToUpper(Trim(a[0])) + " ";
  for (const DatabankEntry& entry : StatusEntries(s)) {
    if (ToUpper(entry.Key).starts_with(prefix)) {
      lines.push_back(entry.Key.substr(prefix.size()) + "\t" + entry.Value);
    }
  }
  return lines;
}

}  // namespace

// Each entry gives a command name, its arguments, its handler and a help line. Handlers that only
// act are wrapped in Does, while those with an answer return Text, Number or Truth.
void AddStatusCommands(std::vector<Command>& commands) {
  // Argument descriptors shared by several commands; their names are the placeholders the help
  // lines refer to.
  const Argument app{"APP"}, fact{"FACT"}, value{"VALUE"}, state{"STATE"};
  const std::vector<Command> status = {
      {"StartStatusLog",
       {{"ROTATE"}},
       Does([](Services& s, const Arguments& a) {
         Registry(s).StartStatusLog(ParseTruth(a[0]));
       }),
       "starts STATUS.log (ROTATE: True or False)"},
      {"LocateStatusDatabank",
       {},
       Does([](Services& s, const Arguments&) { Registry(s).LocateStatusDatabank(); }),
       "finds the STATUS databank and checks its size"},
      {"RegisterApplication",
       {app},
       Does([](Services& s, const Arguments& a) {
         Registry(s).RegisterApplication(a[0]);
       }),
       "records APP as running, with its login time and path"},
      {"RegisterInfo",
       {app, fact, value},
       Does([](Services& s, const Arguments& a) {
         Registry(s).RegisterInfo(a[0], a[1], a[2]);
       }),
       "records one fact of APP"},
      {"UnregisterApplication",
       {app},
       Does([](Services& s, const Arguments& a) {
         Registry(s).UnregisterApplication(a[0]);
       }),
       "records APP as no longer running"},
      {"RetrieveInfo",
       {app, fact},
       [](Services& s, const Arguments& a) {
         return Text(Registry(s).RetrieveInfo(a[0], a[1]));
       },
       "one fact of APP"},
      {"RetrieveLocalID",
       {},
       [](Services& s, const Arguments&) { return Text(Registry(s).RetrieveLocalID()); },
       "the machine's local ID"},
      {"RetrievePulse",
       {},
       [](Services& s, const Arguments&) { return Number(Registry(s).RetrievePulse()); },
       "the pulse (1000 stored when missing)"},
      {"IsRunning",
       {app},
       [](Services& s, const Arguments& a) { return Truth(Registry(s).IsRunning(a[0])); },
       "whether APP is recorded as running"},
      {"IsInstalled",
       {app},
       [](Services& s, const Arguments& a) {
         return Truth(Registry(s).IsInstalled(a[0]));
       },
       "whether APP has a program path"},
      {"RunPath",
       {app},
       [](Services& s, const Arguments& a) { return Text(Registry(s).RunPath(a[0])); },
       "APP's program path"},
      {"RunDate",
       {app},
       [](Services& s, const Arguments& a) { return Text(Registry(s).RunDate(a[0])); },
       "APP's last login date"},
      {"RunTime",
       {app},
       [](Services& s, const Arguments& a) { return Text(Registry(s).RunTime(a[0])); },
       "APP's last login time"},
      {"RunApplication",
       {app, state},
       Does([](Services& s, const Arguments& a) {
         // STATE is read as a whole number and passed on as the show-window code.
         Registry(s).RunApplication(a[0], ParseWholeNumber(a[1]));
       }),
       "starts APP (STATE: a Windows show-window code)"},
      {"EnsureRunning",
       {app, state},
       Does([](Services& s, const Arguments& a) {
         Registry(s).EnsureRunning(a[0], ParseWholeNumber(a[1]));
       }),
       "starts APP unless it runs and waits until it does"},
      {"status", {}, Table, "every registered application, one a line", true},
      {"status", {app}, Facts, "every fact of APP", true},
  };
  // Appends after the commands already present, in the listed order; the two `status` entries
  // differ only in argument count: none gives the table, APP gives that application's facts.
  commands.insert(commands.end(), status.begin(), status.end());
}

}  // namespace kav::tool
