// Query: the write cache, the read cache, then the file.
#include "databank/databank.h"
#include "platform/text.h"

namespace kav {

std::string Databank::Query(const std::string& name, const std::string& key) {
  if (name.empty() || key.empty()) return "";
  const std::string n = Trim(name);
  const std::string k = Trim(key);
  const std::string path = ResolveDatabankPath(name);
  if (path.empty() || !env_.FileExists(path)) {
    Log("Database " + n + " serial " + " Query [" + k + "] ==>> DATABANK NOT FOUND!!");
    return "";
  }

  std::string stamp;  // taken once, by the first slot that needs it
  if (const PathSlot* hit = LookUp(caches_.write, path, k, nullptr, stamp)) {
    const std::string v = Trim(hit->value);
    Log("Database " + n + " Query [" + k + "] ==>> DeCached from write cache [" + v +
        "]");
    return v;
  }
  if (const PathSlot* hit = LookUp(caches_.read, path, k, nullptr, stamp)) {
    const std::string v = Trim(hit->value);
    Log("Database " + n + " Query [" + k + "] ==>> DeCached from read cache [" + v + "]");
    return v;
  }
  if (env_.FileSize(path) == 0) return "";

  int file_number = 0;
  bool found = false;
  std::string value;
  // A file that vanished since the test above is read as holding nothing.
  if (env_.FileExists(path)) {
    auto in = env_.OpenForInput(path);
    file_number = in->number();
    while (!in->AtEnd()) {
      const std::string line = in->ReadLine();
      if (LineMatchesKey(line, k)) {
        found = true;
        value = ValueOfLine(line);
        break;
      }
    }
    in->Close();
  }
  if (found && value.empty()) RemoveEntry(name, key);

  caches_.read.Fill(PathSlot{Trim(ResolveDatabankPath(name)),
                             FileStamp(ResolveDatabankPath(name)), k, value});
  Log("Database " + n + " serial " + std::to_string(file_number) + " Query [" + k +
      "] ==>> [" + value + "]");
  return value;
}

std::vector<DatabankEntry> Databank::ReadEntries(const std::string& name) {
  std::vector<DatabankEntry> entries;
  const std::string path = ResolveDatabankPath(name);
  if (path.empty() || !env_.FileExists(path)) return entries;
  auto in = env_.OpenForInput(path);
  while (!in->AtEnd()) {
    const std::string line = in->ReadLine();
    if (line.find('=') == std::string::npos) continue;
    entries.push_back(DatabankEntry{KeyOfLine(line), ValueOfLine(line)});
  }
  in->Close();
  return entries;
}

}  // namespace kav
