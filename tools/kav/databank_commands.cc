// The databank's operations as kav commands.
#include "tools/kav/commands.h"

namespace kav::tool {

namespace {

Answer QueryCommand(workbench::Services& s, const Arguments& a) {
  return Text(s.databank().Query(a[0], a[1]));
}

Answer SetCommand(workbench::Services& s, const Arguments& a) {
  s.databank().Set(a[0], a[1], a[2]);
  return std::nullopt;
}

Answer RemoveEntryCommand(workbench::Services& s, const Arguments& a) {
  s.databank().RemoveEntry(a[0], a[1]);
  return std::nullopt;
}

}  // namespace

void AddDatabankCommands(std::vector<Command>& commands) {
  const Argument name{"NAME"}, key{"KEY"}, value{"VALUE"}, path{"PATH"};
  const std::vector<Command> databank = {
      {"Query", {name, key}, QueryCommand, "the value of KEY (empty when absent)"},
      {"Set", {name, key, value}, SetCommand,
       "writes VALUE under KEY (the rest of the line, TABs included)"},
      {"RemoveEntry", {name, key}, RemoveEntryCommand, "removes KEY"},
      {"query", {name, key}, QueryCommand, "as Query"},
      {"set", {name, key, value}, SetCommand, "as Set"},
      {"remove", {name, key}, RemoveEntryCommand, "as RemoveEntry"},
      {"ClearCaches", {},
       [](workbench::Services& s, const Arguments&) -> Answer {
         s.databank().ClearCaches();
         return std::nullopt;
       },
       "empties the five caches"},
      {"ForgetDatabank", {name},
       [](workbench::Services& s, const Arguments& a) -> Answer {
         s.databank().ForgetDatabank(a[0]);
         return std::nullopt;
       },
       "empties the cache slots of one databank"},
      {"InitDatabank", {},
       [](workbench::Services& s, const Arguments&) -> Answer {
         s.databank().InitDatabank();
         return std::nullopt;
       },
       "finds the temporary folder and the run path"},
      {"ResolveDatabankPath", {name},
       [](workbench::Services& s, const Arguments& a) {
         return Text(s.databank().ResolveDatabankPath(a[0]));
       },
       "the file path NAME stands for"},
      {"FileStamp", {path},
       [](workbench::Services& s, const Arguments& a) {
         return Text(s.databank().FileStamp(a[0]));
       },
       "modification time and size of a file"},
      {"AllocateSwap", {name},
       [](workbench::Services& s, const Arguments& a) {
         return Text(s.databank().AllocateSwap(a[0]));
       },
       "the swap path of NAME, once no file lies there"},
      {"StartDatabankLog", {{"ROTATE"}},
       [](workbench::Services& s, const Arguments& a) -> Answer {
         s.databank().StartDatabankLog(ParseTruth(a[0]));
         return std::nullopt;
       },
       "starts Database_IO.log (ROTATE: True or False)"},
      {"LogDatabankIO", {{"MESSAGE", true}},
       [](workbench::Services& s, const Arguments& a) -> Answer {
         s.databank().LogDatabankIO(a[0]);
         return std::nullopt;
       },
       "appends one line to Database_IO.log"},
  };
  commands.insert(commands.end(), databank.begin(), databank.end());
}

}  // namespace kav::tool
