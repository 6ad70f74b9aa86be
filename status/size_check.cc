// The size check of the STATUS databank and the wait for its repair.
#include <cmath>

#include "platform/error.h"
#include "platform/text.h"
#include "status/status.h"

namespace kav {

namespace {

constexpr const char* kWarningTitle = "KAV STATUS subsystem";
constexpr const char* kWarningText =
    "The STATUS databank size has been determined to be too big (over 30k), which "
    "would otherwise cause this application to stop responding. \r\n\r\n"
    "This application will now wait until the error is repaired and then resume "
    "loading.\r\n\r\nPress OK to begin.";

}  // namespace

void Status::CheckSize() {
  if (!IsInstalled(kRepairProgram)) return;
  const int64_t size = env_.FileSize(status_databank_);
  Log("Databank size [" + std::to_string(size) + "]");
  if (size <= kStatusSizeLimit) return;
  env_.MessageBox(kWarningTitle, kWarningText);
  Log("Problem. Starting Fexor program.");
  EnsureRunning(kRepairProgram, kRepairWindowState);
  WaitForRepair();
  Log("Fexor program finnished.");
}

void Status::WaitForRepair() {
  // One look a second; the time between is slept through, no window event
  // runs (the window is not shown yet).
  double tick = 0;
  for (int ticks = 0;;) {
    const double now = env_.SecondsSinceMidnight();
    if (std::fabs(now - tick) < 1) {
      env_.Sleep(tick + 1 - now);
      continue;
    }
    tick = RoundHalfEven(now);
    Log("Waiting...");
    if (env_.FileSize(status_databank_) < kStatusRepairedSize &&
        !IsRunning(kRepairProgram)) {
      return;
    }
    if (++ticks == kRepairWaitTicks) {
      Log("Gave up waiting for Fexor after 10 minutes");
      throw Error(
          ErrorKind::kTimeout,
          std::string(kRepairProgram) + ": the STATUS databank was not repaired in time");
    }
  }
}

}  // namespace kav
