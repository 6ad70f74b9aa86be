// Names, the input/output log and the cache maintenance of the databank.
#include "databank/databank.h"
#include "platform/text.h"

namespace kav {

Databank::Databank(Env& env) : env_(env), log_(env, "Database_IO.log") {}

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

const PathSlot* Databank::LookUp(const CacheRing<PathSlot>& cache,
                                 const std::string& path, const std::string& key,
                                 const std::string* value, std::string& stamp) {
  const std::string want_path = Trim(path);
  const std::string want_key = Trim(key);
  return cache.Find([&](const PathSlot& slot) {
    const std::string slot_path = Trim(slot.path);
    if (slot_path.empty() || slot_path.back() == '\\') return false;
    if (slot_path != want_path || Trim(slot.key) != want_key) return false;
    if (value != nullptr && Trim(slot.value) != Trim(*value)) return false;
    if (stamp.empty()) stamp = FileStamp(path);
    return Trim(slot.stamp) == stamp;
  });
}

}  // namespace kav
