// The databank's entries about itself ("INTERNAL FLAG", "TDS", "Unreal
// delete") and free numbered file names.
#include "databank/databank.h"
#include "platform/text.h"

namespace kav {

void Databank::EnsureDatabank(const std::string& name) {
  const std::string path = ResolveDatabankPath(name);
  if (!env_.FileExists(path)) {
    const DateTime now = env_.Now();
    auto out = env_.OpenForOutput(path);
    // The new file is written with one Write, CR LF after each line, without Query or Set.
    out->Write("INTERNAL FLAG = EXISTS!\r\nTDS = " + TimeText(now) + " " + DateText(now) +
               "\r\n");
    out->Close();
    return;
  }
  // Only an existing databank without a TDS value gets one, taken from its modification time.
  if (Query(name, "TDS").empty()) {
    Set(name, "TDS", DateTimeText(env_.FileModified(path)));
  }
  // Query trims its answer, so only a value other than "EXISTS!" after trimming is rewritten.
  if (Query(name, "INTERNAL FLAG") != "EXISTS!") Set(name, "INTERNAL FLAG", "EXISTS!");
}

void Databank::DeleteDatabank(const std::string& name) {
  const std::string path = ResolveDatabankPath(name);
  if (!env_.FileExists(path)) return;
  // Upper-casing makes "yes" or "Yes" count too; such a databank keeps its file.
  if (ToUpper(Trim(Query(name, "Unreal delete"))) == "YES") {
    Set(name, "INTERNAL FLAG", "DELETED!");
    return;
  }
  env_.DeleteFile(path);
}

std::string Databank::FreeNumberedName(const std::string& directory) {
  // An empty directory gives "\", so the first candidate is "\1"; "C:\Data" and "C:\Data\" both
  // start at "C:\Data\1".
  const std::string folder =
      !directory.empty() && directory.back() == '\\' ? directory : directory + "\\";
  for (int64_t n = 1;; ++n) {
    std::string candidate = folder + std::to_string(n);
    if (!env_.FileExists(candidate)) return candidate;
  }
}

}  // namespace kav
