// What the STATUS databank says about applications, and starting them.
#include <algorithm>
#include <cmath>

#include "platform/error.h"
#include "platform/text.h"
#include "status/status.h"

namespace kav {

namespace {

// Log text of a truth value, "True" or "False".
const char* TruthText(bool value) { return value ? "True" : "False"; }

// Longest pause between two looks at the clock while window events may run.
constexpr double kYieldPause = 0.01;

}  // namespace

// The key is the application and the fact joined by one space: app "Vetrix" and fact "version"
// read the key "Vetrix version".
std::string Status::RetrieveInfo(const std::string& app, const std::string& fact) {
  const std::string value = Read(app + " " + fact);
  Log("Retrieved additional information (" + fact + ") for [" + app + "]: [" + value +
      "]");
  return value;
}

std::string Status::RetrieveLocalID() {
  const std::string value = Read("Local ID");
  Log("Retrieved local ID as [" + value + "]");
  return value;
}

int32_t Status::RetrievePulse() {
  // A stored value that NumericValue reads as 0 is replaced by 1000 and written back, so later
  // reads see 1000.
  double pulse = NumericValue(Read("Pulse"));
  if (pulse == 0) {
    databank_.Set(status_databank_, "Pulse", "1000");
    pulse = 1000;
  }
  Log("Retrieved KAV Pulse as [" + BlankNumberText(pulse) + "]");
  return RoundToInt32(pulse);
}

bool Status::IsRunning(const std::string& app) {
  // Only a trimmed value equal to "YES" in any case counts: " yes " does, "No" or a blank value
  // does not.
  const bool running = ToUpper(Trim(Read(app + " running"))) == "YES";
  Log("Determined if [" + app + "] is running as [" + TruthText(running) + "]");
  return running;
}

bool Status::IsInstalled(const std::string& app) {
  // Installed means only that the path key is not blank. The path itself is not checked on disk.
  const bool installed = !Trim(Read(app + " path")).empty();
  Log("Determined if [" + app + "] is installed as [" + TruthText(installed) + "]");
  return installed;
}

std::string Status::RunPath(const std::string& app) {
  const std::string value = Read(app + " path");
  Log("Application [" + app + "]'s run path determined to be [" + value + "]");
  return value;
}

std::string Status::RunDate(const std::string& app) {
  const std::string value = Read(app + " last login date");
  Log("Application [" + app + "]'s run date determined to be [" + value + "]");
  return value;
}

std::string Status::RunTime(const std::string& app) {
  const std::string value = Read(app + " last login time");
  Log("Application [" + app + "]'s run time determined to be [" + value + "]");
  return value;
}

void Status::RunApplication(const std::string& app, int32_t window_state) {
  const std::string path = Read(app + " path");
  // A blank path fails with kFileNotFound before anything is started.
  if (Trim(path).empty()) {
    throw Error(ErrorKind::kFileNotFound, app + ": no program path registered");
  }
  // The log line follows the start, so a start that throws leaves no "Running application" line.
  env_.StartProgram(path, window_state);
  Log("Running application [" + app + "] (path is [" + path + "]) in state [" +
      std::to_string(window_state) + "]");
}

void Status::EnsureRunning(const std::string& app, int32_t window_state) {
  EnsureLocated();  // its lines come before this operation's own
  Log("Supposed to make sure [" + app + "] is running...");
  if (!IsInstalled(app)) {
    Log(" App not installed");
    return;
  }
  if (!IsRunning(app)) {
    Log(" App found not to be running");
    RunApplication(app, window_state);
    // One look right after the start. The wait runs only when the application has not yet marked
    // itself running.
    if (!IsRunning(app)) {
      Log(" App not yet running, waiting...");
      WaitUntilRunning(app);
    }
  }
  Log(" App now running!");
}

void Status::WaitUntilRunning(const std::string& app) {
  // At most kStartWaitTicks rounds of about a second each, then kTimeout.
  for (int ticks = 0;; ++ticks) {
    if (ticks == kStartWaitTicks) {
      Log(" App did not start within " + std::to_string(kStartWaitTicks) + " seconds");
      throw Error(ErrorKind::kTimeout, app + ": did not start within " +
                                           std::to_string(kStartWaitTicks) + " seconds");
    }
    const double tick = RoundHalfEven(env_.SecondsSinceMidnight());
    // The cached "<app> running" answer is forgotten, so the look at the end of the round reads
    // the databank again.
    databank_.ForgetDatabank(app + " running");
    // Window events run until the clock has moved a second from the tick.
    for (;;) {
      env_.Yield();
      // fabs also ends the round when the clock wraps at midnight. Example: tick 41000, now
      // 41000.4 gives gap 0.4, and the sleep is min(0.01, 0.6) = 0.01.
      const double gap = std::fabs(env_.SecondsSinceMidnight() - tick);
      if (gap >= 1) break;
      // The sleep is at most kYieldPause, so window events get a turn about every 10 ms.
      env_.Sleep(std::min(kYieldPause, 1 - gap));
    }
    if (IsRunning(app)) return;
  }
}

}  // namespace kav
