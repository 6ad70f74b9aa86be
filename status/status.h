// STATUS: the machine-wide registry of applications, one databank that every
// program of the machine reads and writes: which applications run, when they
// last started, where their program files lie and facts they record about
// themselves; with a size check that starts the repair program "Fexor".
//
// One Status holds the subsystem's state for the whole run. What callers rely
// on:
// - The Env, the Databank and the InterfaceFiles outlive it; one thread uses it.
// - Other programs change the STATUS databank at any time; no lock is taken.
// - Every failing step throws kav::Error unchanged. The waits are bounded and
//   then fail with kTimeout.
#ifndef STATUS_STATUS_H_
#define STATUS_STATUS_H_

#include <cstdint>
#include <string>

#include "databank/databank.h"
#include "interface_files/interface_files.h"
#include "platform/env.h"
#include "platform/service_log.h"

namespace kav {

// The repair program and the size check's limits.
inline constexpr const char* kRepairProgram = "Fexor";
inline constexpr int64_t kStatusSizeLimit = 30 * 1024;     // repaired above this
inline constexpr int64_t kStatusRepairedSize = 50 * 1024;  // the wait ends below this
inline constexpr int32_t kRepairWindowState = 6;           // minimised, no focus
// The bounds of the waits and retries, in ticks of the clock (seconds).
inline constexpr int kRegisterAttempts = 100;
inline constexpr int kStartWaitTicks = 60;    // EnsureRunning
inline constexpr int kRepairWaitTicks = 600;  // the size check, 10 minutes

class Status {
 public:
  Status(Env& env, Databank& databank, InterfaceFiles& interface_files);
  Status(const Status&) = delete;
  Status& operator=(const Status&) = delete;

  // --- The STATUS databank and log ---

  // Starts "STATUS.log" (rotated to ".x", or deleted) and turns logging on.
  void StartStatusLog(bool rotate);
  // StatusDatabank from the master databank's "STATUS" (or TempDir\STATUS,
  // then stored there), then the size check.
  void LocateStatusDatabank();

  // --- Registration ---

  // "Yes" under "<app> running", the login date and time and the program
  // path, until the running mark reads back (at most kRegisterAttempts).
  void RegisterApplication(const std::string& app);
  void RegisterInfo(const std::string& app, const std::string& fact,
                    const std::string& value);
  void UnregisterApplication(const std::string& app);

  // --- Queries and launching ---

  std::string RetrieveInfo(const std::string& app, const std::string& fact);
  std::string RetrieveLocalID();
  // "Pulse" as a number, 1000 (then stored) when it reads as 0.
  int32_t RetrievePulse();
  bool IsRunning(const std::string& app);
  bool IsInstalled(const std::string& app);
  std::string RunPath(const std::string& app);
  std::string RunDate(const std::string& app);
  std::string RunTime(const std::string& app);
  // Starts the registered command line with a Windows show-window code;
  // kFileNotFound for a blank path key.
  void RunApplication(const std::string& app, int32_t window_state);
  // Starts the application unless it runs, then waits (kStartWaitTicks at
  // most) until it records itself as running, letting window events run.
  void EnsureRunning(const std::string& app, int32_t window_state);

  // --- State ---

  const std::string& StatusDatabank() const { return status_databank_; }
  bool StatusLogging() const { return log_.on(); }

 private:
  void Log(const std::string& message) {
    if (!log_.on()) return;
    log_.BeforeLine();
    interface_files_.WriteLog("STATUS.log", message);
  }
  void EnsureLocated() {
    if (status_databank_.empty()) LocateStatusDatabank();
  }
  // Reads `key` of the STATUS databank.
  std::string Read(const std::string& key);
  void CheckSize();
  void WaitUntilRunning(const std::string& app);
  void WaitForRepair();

  Env& env_;
  Databank& databank_;
  InterfaceFiles& interface_files_;
  ServiceLog log_;  // "STATUS.log"
  std::string status_databank_;
};

}  // namespace kav

#endif  // STATUS_STATUS_H_
