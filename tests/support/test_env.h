// The Env of the tests: the host's file system under temporary drive roots,
// a clock the test sets, scripted random numbers, an environment map,
// recorded program starts and message boxes, and fault injection. Built in
// layers: this fake over a FaultEnv over the host's Env.
#ifndef TESTS_SUPPORT_TEST_ENV_H_
#define TESTS_SUPPORT_TEST_ENV_H_

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/env_wrapper.h"
#include "platform/error.h"
#include "platform/windows_path.h"
#include "tests/support/fault_env.h"

namespace kav::testing {

// The layers below the fake, made before it.
struct TestEnvLayers {
  explicit TestEnvLayers(const std::string& base);
  std::string base;  // temporary folder holding the drive roots
  DriveMap drives;
  std::unique_ptr<Env> host;
  FaultEnv faults;
};

class TestEnv : private TestEnvLayers, public EnvWrapper {
 public:
  // Drives C: and D: are fresh temporary folders; no other drive exists. The
  // program folder is C:\Prog (made), the program name "Vetrix".
  TestEnv();
  ~TestEnv() override;

  // Host folder of a drive's root, and a host path for a Windows path.
  std::string DriveRoot(char letter) const;

  // Writes (making its folders) or reads a whole file by Windows path, outside
  // the fault injection.
  void WriteFile(const std::string& windows_path, const std::string& bytes);
  std::string ReadFile(const std::string& windows_path) const;
  bool Exists(const std::string& windows_path) const;

  // --- Clock ---
  void SetNow(const DateTime& when, double fraction = 0.0);
  // Moves the clock on; the date follows past midnight.
  void Advance(double seconds);
  DateTime Now() override;
  float SecondsSinceMidnight() override;
  // Moves the clock on instead of waiting.
  void Sleep(double seconds) override { Advance(seconds); }

  // --- Environment ---
  void SetEnvironment(const std::string& name, const std::string& value);
  void UnsetEnvironment(const std::string& name);
  std::optional<std::string> GetEnvironment(const std::string& name) override;

  // --- Random numbers: scripted values first, then a fixed generator ---
  void ScriptRandom(std::vector<double> values);
  void SeedRandom(double seed) override;
  double Random() override;
  const std::vector<double>& seeds() const { return seeds_; }

  // --- Program starts and message boxes are recorded, not done ---
  struct Start {
    std::string command_line;
    int show;
  };
  void StartProgram(const std::string& command_line, int show) override;
  const std::vector<Start>& starts() const { return starts_; }
  void MessageBox(const std::string& title, const std::string& text) override;
  const std::vector<std::pair<std::string, std::string>>& message_boxes() const {
    return message_boxes_;
  }
  void Yield() override;
  int yields() const { return yields_; }

  // --- Fault injection (see FaultEnv) ---
  FaultEnv& faults() { return TestEnvLayers::faults; }
  void FailAt(FileOp op, int nth, ErrorKind kind, bool persistent = false) {
    faults().FailAt(op, nth, kind, persistent);
  }
  void ClearFaults() { faults().ClearFaults(); }
  int CallCount(FileOp op) const { return TestEnvLayers::faults.CallCount(op); }
  void ResetCounts() { faults().ResetCounts(); }

 private:
  explicit TestEnv(const std::string& base);

  DateTime now_;
  double fraction_ = 0.0;
  std::map<std::string, std::string> environment_;
  std::deque<double> scripted_;
  std::vector<double> seeds_;
  std::vector<Start> starts_;
  std::vector<std::pair<std::string, std::string>> message_boxes_;
  int yields_ = 0;
};

}  // namespace kav::testing

#endif  // TESTS_SUPPORT_TEST_ENV_H_
