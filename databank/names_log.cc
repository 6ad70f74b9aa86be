// Names, the input/output log and the cache maintenance of the databank.
#include "databank/databank.h"
#include "platform/text.h"

namespace kav {

namespace {

constexpr const char* kLogName = "Database_IO.log";

std::string InFolder(const std::string& folder, const std::string& file) {
  if (!folder.empty() && folder.back() == '\\') return folder + file;
  return folder + "\\" + file;
}

}  // namespace

Databank::Databank(Env& env) : env_(env) {}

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

const std::string& Databank::LogPath() {
  if (log_path_.empty()) log_path_ = InFolder(env_.ProgramDir(), kLogName);
  return log_path_;
}

void Databank::LogDatabankIO(const std::string& message) {
  auto log = env_.OpenForAppend(LogPath());
  log->WriteLine(LogLine(env_.Now(), env_.SecondsSinceMidnight(), message));
  log->Close();
}

void Databank::StartDatabankLog(bool rotate) {
  const std::string log = LogPath();
  const std::string old_log = log + ".x";
  if (rotate) {
    if (env_.FileExists(old_log)) env_.DeleteFile(old_log);
    if (env_.FileExists(log)) env_.RenameFile(log, old_log);
  } else if (env_.FileExists(log)) {
    env_.DeleteFile(log);
  }
  logging_ = true;
}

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
