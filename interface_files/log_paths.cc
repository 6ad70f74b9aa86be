// The log writer, the path rule and the set-up of the interface files.
#include "interface_files/interface_files.h"
#include "platform/text.h"

namespace kav {

InterfaceFiles::InterfaceFiles(Env& env, Databank& databank)
    : env_(env), databank_(databank), log_(env, "ZOP_use.log") {}

// Example: "errors" becomes DataDir() + "\errors.log", while a name such as "C:\x\run.txt" holds
// both ":" and "." and stays as it is.
void InterfaceFiles::WriteLog(const std::string& log_name, const std::string& message) {
  std::string path = log_name;
  if (path.find(':') == std::string::npos) path = env_.DataDir() + "\\" + path;
  if (path.find('.') == std::string::npos) path += ".log";
  // Only for the component's own log does log_ get to act before the line goes out.
  if (path == log_.path()) log_.BeforeLine();
  AppendLine(path, LogLineNow(env_, message));
}

void InterfaceFiles::AppendLine(const std::string& path, const std::string& line) {
  // The path goes through ResolveInterfacePath, so a name without ":" here lands in the program
  // folder, not the data folder.
  kav::AppendLine(env_, ResolveInterfacePath(path), line);
}

std::string InterfaceFiles::ResolveInterfacePath(const std::string& name) {
  // Repeating the last name returns the remembered path without building it again or checking
  // set-up.
  if (name == last_name_) return last_path_;
  // initializing_ stops a loop: InitInterfaceFiles logs through WriteLog, which comes back here
  // while temp_dir_ is still empty.
  if (temp_dir_.empty() && !initializing_) InitInterfaceFiles();
  std::string path =
      name.find(':') == std::string::npos ? env_.ProgramDir() + "\\" + name : name;
  if (!path.empty() && path.front() == '\\') path = temp_dir_ + path;
  last_name_ = name;
  last_path_ = path;
  return path;
}

void InterfaceFiles::StartInterfaceLog(bool rotate) { log_.Start(rotate); }

void InterfaceFiles::InitInterfaceFiles() {
  initializing_ = true;
  temp_dir_ = databank_.Query(kMasterDatabank, "Temporary path");
  // An empty databank value counts as none stored, so the fallback is found and written back for
  // later runs to read.
  const bool store_back = temp_dir_.empty();
  if (store_back) {
    temp_dir_ = FallbackTempDir(env_);
    databank_.Set(kMasterDatabank, "Temporary path", temp_dir_);
  }
  Log("Innitialized interface file access with tempdir [" + temp_dir_ + "]");
  Log("   ");
  initializing_ = false;
}

}  // namespace kav
