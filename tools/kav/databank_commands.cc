// The databank's operations as kav commands.
#include "tools/kav/commands.h"

namespace kav::tool {

namespace {


// This is a named function because both "Query" and "query" run it. Arguments are read by position
// (a[0] NAME, a[1] KEY); RunCommand has already checked their count.
Answer QueryCommand(Services& s, const Arguments& a) {
  return Text(s.databank().Query(a[0], a[1]));
}

// VALUE is the last argument, so in a batch line it takes the rest of the line, TABs included.
void SetCommand(Services& s, const Arguments& a) { s.databank().Set(a[0], a[1], a[2]); }

void RemoveEntryCommand(Services& s, const Arguments& a) {
  s.databank().RemoveEntry(a[0], a[1]);
}

}  // namespace

// The commands are appended in this order, which is the order --help shows. The lowercase names
// reuse the same functions as their capitalised counterparts.
void AddDatabankCommands(std::vector<Command>& commands) {
  // None of these arguments is free text, so a backslash followed by r or n in them reaches the
  // databank unchanged.
  const Argument name{"NAME"}, key{"KEY"}, value{"VALUE"}, path{"PATH"}, serial{"SERIAL"};
  const std::vector<Command> databank = {
      {"Query", {name, key}, QueryCommand, "the value of KEY (empty when absent)"},
      {"Set",
       {name, key, value},
       Does(SetCommand),
       "writes VALUE under KEY (the rest of the line, TABs included)"},
      {"RemoveEntry", {name, key}, Does(RemoveEntryCommand), "removes KEY"},
      {"query", {name, key}, QueryCommand, "as Query"},
      {"set", {name, key, value}, Does(SetCommand), "as Set"},
      {"remove", {name, key}, Does(RemoveEntryCommand), "as RemoveEntry"},
      {"ClearCaches",
       {},
       Does([](Services& s, const Arguments&) { s.databank().ClearCaches(); }),
       "empties the five caches"},
      {"ForgetDatabank",
       {name},
       Does([](Services& s, const Arguments& a) { s.databank().ForgetDatabank(a[0]); }),
       "empties the cache slots of one databank"},
      {"InitDatabank",
       {},
       Does([](Services& s, const Arguments&) { s.databank().InitDatabank(); }),
       "finds the temporary folder and the run path"},
      {"ResolveDatabankPath",
       {name},
       [](Services& s, const Arguments& a) {
         return Text(s.databank().ResolveDatabankPath(a[0]));
       },
       "the file path NAME stands for"},
      {"FileStamp",
       {path},
       [](Services& s, const Arguments& a) { return Text(s.databank().FileStamp(a[0])); },
       "modification time and size of a file"},
      {"AllocateSwap",
       {name},
       [](Services& s, const Arguments& a) {
         return Text(s.databank().AllocateSwap(a[0]));
       },
       "the swap path of NAME, once no file lies there"},
      {"QueryByLineNumber",
       {name, {"LINE"}},
       [](Services& s, const Arguments& a) {
         // A LINE that is not a whole number throws UsageError before the databank is read, so it
         // is reported as a usage error.
         const DatabankEntry entry =
             s.databank().QueryByLineNumber(a[0], ParseWholeNumber(a[1]));
         // Key and value form one answer line with a TAB between them.
         return Texts(entry.Key, entry.Value);
       },
       "key TAB value of line LINE (from 1)"},
      {"CountLines",
       {name},
       [](Services& s, const Arguments& a) {
         return Number(s.databank().CountLines(a[0]));
       },
       "the number of lines"},
      {"FindEntry",
       {name, {"TEXT"}},
       [](Services& s, const Arguments& a) {
         return Text(s.databank().FindEntry(a[0], a[1]));
       },
       "the key of the last value holding TEXT"},
      {"NextFreeSerial",
       {name, serial},
       [](Services& s, const Arguments& a) {
         return Number(s.databank().NextFreeSerial(a[0], a[1]));
       },
       "the first number of SERIAL whose key has no value"},
      {"AppendSerial",
       {name, serial, value},
       Does([](Services& s, const Arguments& a) {
         s.databank().AppendSerial(a[0], a[1], a[2]);
       }),
       "VALUE under the next free number"},
      {"SimpleAddSerial",
       {name, serial, value, {"NUMBER"}},
       Does([](Services& s, const Arguments& a) {
         // The number is the last field: a value may hold TABs.
         const std::string rest = a[2] + "\t" + a[3];
         // In a batch line, a value "a\tb" with NUMBER 7 splits into a[2]="a" and a[3]="b\t7".
         // Rejoining gives "a\tb\t7", and the last TAB (at index 3) separates the value "a\tb"
         // from 7. The rejoin always adds a TAB, so rfind never returns npos.
         const size_t tab = rest.rfind('\t');
         s.databank().SimpleAddSerial(a[0], a[1], rest.substr(0, tab),
                                      ParseWholeNumber(rest.substr(tab + 1)));
       }),
       "VALUE under SERIAL + NUMBER"},
      {"FindSerial",
       {name, serial, value},
       [](Services& s, const Arguments& a) {
         return Text(s.databank().FindSerial(a[0], a[1], a[2]));
       },
       "the key of SERIAL that holds VALUE"},
      {"SerialNumberOf",
       {name, serial, value},
       [](Services& s, const Arguments& a) {
         return Number(s.databank().SerialNumberOf(a[0], a[1], a[2]));
       },
       "the number of that key"},
      {"NumberAfterLetters",
       {{"TEXT"}},
       [](Services&, const Arguments& a) { return Number(NumberAfterLetters(a[0])); },
       "the number after the leading letters"},
      {"RemoveSerial",
       {name, serial, value},
       Does([](Services& s, const Arguments& a) {
         s.databank().RemoveSerial(a[0], a[1], a[2]);
       }),
       "removes VALUE, the last value takes its place"},
      {"RemoveAllSerials",
       {name, serial},
       Does([](Services& s, const Arguments& a) {
         s.databank().RemoveAllSerials(a[0], a[1]);
       }),
       "removes every key holding SERIAL"},
      {"EnsureDatabank",
       {name},
       Does([](Services& s, const Arguments& a) { s.databank().EnsureDatabank(a[0]); }),
       "makes the databank and flags it as existing"},
      {"DeleteDatabank",
       {name},
       Does([](Services& s, const Arguments& a) { s.databank().DeleteDatabank(a[0]); }),
       "deletes it, or flags it when it asks for that"},
      {"FreeNumberedName",
       {{"DIRECTORY"}},
       [](Services& s, const Arguments& a) {
         return Text(s.databank().FreeNumberedName(a[0]));
       },
       "DIRECTORY\\N for the first N at which no file lies"},
      {"StartDatabankLog",
       {{"ROTATE"}},
       Does([](Services& s, const Arguments& a) {
         // A ROTATE other than True or False, in any letter case, is a usage error and starts no
         // log.
         s.databank().StartDatabankLog(ParseTruth(a[0]));
       }),
       "starts Database_IO.log (ROTATE: True or False)"},
      {"LogDatabankIO",
       {{"MESSAGE", true}},
       Does([](Services& s, const Arguments& a) { s.databank().LogDatabankIO(a[0]); }),
       "appends one line to Database_IO.log"},
  };
  // The table is copied to the end, after any commands added earlier.
  commands.insert(commands.end(), databank.begin(), databank.end());
}

}  // namespace kav::tool
