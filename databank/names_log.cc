// Names, the input/output log and the cache maintenance of the databank.
#include "databank/databank.h"
#include "platform/text.h"

namespace kav {

Databank::Databank(Env& env) : env_(env), log_(env, "Database_IO.log") {}

// Keeps only the last name and its path; the first call runs InitDatabank unless one is under way,
// as InitDatabank's own Query comes back here. With run path C:\P, "Data\x.db" becomes
// C:\P\Data\x.db; a name with ":" stays as given.
std::string Databank::ResolveDatabankPath(const std::string& name) {
  if (name == last_name_) return last_path_;
  if (temp_dir_.empty() && !initializing_) InitDatabank();
  std::string path;
  if (!run_path_.empty() && name.find(':') == std::string::npos) path = run_path_ + "\\";
  path += name;
  if (!path.empty() && path.front() == '\\') path = temp_dir_ + path;
  last_name_ = name;
  last_path_ = path;
  return path;
}

void Databank::LogDatabankIO(const std::string& message) { log_.Write(message); }

void Databank::StartDatabankLog(bool rotate) { log_.Start(rotate); }

std::string Databank::FileStamp(const std::string& path) {
  return Trim(env_.FileStamp(path));
}

void Databank::ClearCaches() { caches_.Clear(); }

void Databank::ForgetDatabank(const std::string& name) { caches_.Forget(name); }

}  // namespace kav
