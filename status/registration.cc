// The STATUS databank, its log and the registration of applications.
#include "platform/error.h"
#include "platform/text.h"
#include "status/status.h"

namespace kav {

// Nothing is read here. The STATUS databank is located on first use through EnsureLocated.
Status::Status(Env& env, Databank& databank, InterfaceFiles& interface_files)
    : env_(env),
      databank_(databank),
      interface_files_(interface_files),
      log_(env, "STATUS.log") {}

void Status::StartStatusLog(bool rotate) { log_.Start(rotate); }

void Status::LocateStatusDatabank() {
  // An empty answer means that no program has stored the location yet.
  status_databank_ = databank_.Query(kMasterDatabank, "STATUS");
  if (status_databank_.empty()) {
    // TempDir "C:\Tmp" gives "C:\Tmp\STATUS". It is stored in the master databank so that other
    // programs use the same file.
    status_databank_ = databank_.TempDir() + "\\STATUS";
    databank_.Set(kMasterDatabank, "STATUS", status_databank_);
  }
  Log("Located STATUS databank in [" + status_databank_ + "]");
  // CheckSize reads through EnsureLocated again. status_databank_ is already set at this point, so
  // that read does not locate a second time.
  CheckSize();
  Log("");
}

std::string Status::Read(const std::string& key) {
  EnsureLocated();
  return databank_.Query(status_databank_, key);
}

void Status::RegisterApplication(const std::string& app) {
  for (int attempt = 1;; ++attempt) {
    EnsureLocated();
    const DateTime now = env_.Now();
    // Program dir "C:\Prog" and name "Vetrix" give "C:\Prog\Vetrix.EXE".
    const std::string path = env_.ProgramDir() + "\\" + env_.ProgramName() + ".EXE";
    databank_.Set(status_databank_, app + " running", "Yes");
    databank_.Set(status_databank_, app + " last login date", DateText(now));
    databank_.Set(status_databank_, app + " last login time", TimeText(now));
    databank_.Set(status_databank_, app + " path", path);
    Log("Registered application [" + app + "] at [" + path + "]");
    // The mark is read back, because another program may write the same key at the same time.
    const std::string running = databank_.Query(status_databank_, app + " running");
    if (ToUpper(Trim(running)) == "YES") return;
    Log("Registration was unsuccesfull [" + running + "]. Retrying...");
    // The last failed attempt still logs its retry line before throwing.
    if (attempt == kRegisterAttempts) {
      throw Error(ErrorKind::kTimeout,
                  app + ": the running mark did not read back after " +
                      std::to_string(kRegisterAttempts) + " attempts");
    }
  }
}

void Status::RegisterInfo(const std::string& app, const std::string& fact,
                          const std::string& value) {
  EnsureLocated();
  databank_.Set(status_databank_, app + " " + fact, value);
  Log("Registered additional information (" + fact + ") for [" + app + "]: [" + value +
      "]");
}

void Status::UnregisterApplication(const std::string& app) {
  EnsureLocated();
  // Only the running mark changes. The path stays, so IsInstalled still answers true.
  databank_.Set(status_databank_, app + " running", "No");
  Log("Unregistered application [" + app + "]");
}

}  // namespace kav
