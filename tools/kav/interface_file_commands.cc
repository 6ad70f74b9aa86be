// The interface files' operations as kav commands, and the queue commands
// for people.
#include "interface_files/source_records.h"
#include "tools/kav/commands.h"

namespace kav::tool {

namespace {


// This is a shorthand to keep the table rows short.
InterfaceFiles& Files(Services& s) { return s.interface_files(); }

}  // namespace

void AddInterfaceFileCommands(std::vector<Command>& commands) {
  // MESSAGE, LINE and TEXT are free text, so \r and \n in them are decoded to CR and LF. NAME and
  // PATH are passed unchanged.
  const Argument name{"NAME"}, path{"PATH"}, message{"MESSAGE", true}, line{"LINE", true},
      text{"TEXT", true};
  const std::vector<Command> interface_files = {
      {"WriteLog",
       {name, message},
       Does([](Services& s, const Arguments& a) { Files(s).WriteLog(a[0], a[1]); }),
       "appends a time-stamped line to the log NAME"},
      {"AppendLine",
       {path, line},
       Does([](Services& s, const Arguments& a) { Files(s).AppendLine(a[0], a[1]); }),
       "appends LINE and CR LF to a file"},
      {"ResolveInterfacePath",
       {name},
       [](Services& s, const Arguments& a) {
         return Text(Files(s).ResolveInterfacePath(a[0]));
       },
       "the full path of an interface file"},
      {"StartInterfaceLog",
       {{"ROTATE"}},
       Does([](Services& s, const Arguments& a) {
         // A ROTATE other than True or False, in any letter case, is a usage error and starts no
         // log.
         Files(s).StartInterfaceLog(ParseTruth(a[0]));
       }),
       "starts ZOP_use.log (ROTATE: True or False)"},
      {"InitInterfaceFiles",
       {},
       Does([](Services& s, const Arguments&) { Files(s).InitInterfaceFiles(); }),
       "finds the interface files' temporary folder"},
      {"WriteEntry",
       {name, text},
       Does([](Services& s, const Arguments& a) { Files(s).WriteEntry(a[0], a[1]); }),
       "appends an entry to a queue file"},
      {"ReadTopEntry",
       {name},
       [](Services& s, const Arguments& a) { return Text(Files(s).ReadTopEntry(a[0])); },
       "the top entry's lines, each ending in CR LF"},
      {"DeleteTopEntry",
       {name},
       Does([](Services& s, const Arguments& a) { Files(s).DeleteTopEntry(a[0]); }),
       "removes the top entry"},
      {"TakeTopEntry",
       {name},
       [](Services& s, const Arguments& a) { return Text(Files(s).TakeTopEntry(a[0])); },
       "removes the top entry and gives the lines it removed"},
      {"FreeSwapName",
       {path},
       [](Services& s, const Arguments& a) { return Text(Files(s).FreeSwapName(a[0])); },
       "a swap path for a queue file that no file has"},
      {"CleanEntryText",
       {text},
       [](Services&, const Arguments& a) { return Text(CleanEntryText(a[0])); },
       "TEXT without its outer CR LF and spaces"},
      {"MakeSourceRecord",
       {{"SOURCE", true}, {"BODY", true}},
       [](Services& s, const Arguments& a) {
         // The local ID is passed as a function, so s.LocalId() runs only if MakeSourceRecord
         // calls it.
         return Text(MakeSourceRecord(a[0], a[1], [&s] { return s.LocalId(); }));
       },
       "a record of BODY from SOURCE (blank: the local ID)"},
      {"ParseSourceRecord",
       {text},
       [](Services& s, const Arguments& a) {
         const SourceRecord record =
             ParseSourceRecord(a[0], [&s] { return s.LocalId(); });
         // Source and body form one answer line with a TAB between them.
         return Texts(record.Source, record.Body);
       },
       "the source and the body of a record"},
      {"queue write",
       {name, text},
       Does([](Services& s, const Arguments& a) { Files(s).WriteEntry(a[0], a[1]); }),
       "as WriteEntry"},
      {"queue read",
       {name},
       [](Services& s, const Arguments& a) {
         // Unlike "queue take", this leaves the entry in the queue, so two reads in a row give the
         // same entry.
         return Text(CleanEntryText(Files(s).ReadTopEntry(a[0])));
       },
       "the top entry, cleaned"},
      {"queue take",
       {name},
       [](Services& s, const Arguments& a) {
         // One step: what is removed is what was read, also when another
         // program takes or writes meanwhile.
         return Text(CleanEntryText(Files(s).TakeTopEntry(a[0])));
       },
       "the top entry, cleaned, and removes it"},
      {"queue list",
       {name},
       [](Services& s, const Arguments& a) {
         // Each entry becomes one answer line. When ListEntries gives no entries, the command
         // prints nothing.
         Answer lines;
         for (const std::string& entry : Files(s).ListEntries(a[0])) {
           lines.push_back(CleanEntryText(entry));
         }
         return lines;
       },
       "every entry, cleaned, one a line, oldest first"},
  };
  // The table is copied to the end, after the databank commands that Commands() adds first.
  commands.insert(commands.end(), interface_files.begin(), interface_files.end());
}

}  // namespace kav::tool
