/*
 * Builds the tests' Env inside a fresh temporary folder. TestEnvLayers first makes the C: and D:
 * roots there, the host Env over them and a FaultEnv over that. TestEnv then wraps the FaultEnv,
 * so every call it does not override is counted and may fail. The clock, environment variables,
 * scripted random numbers, program starts and message boxes are kept in the TestEnv itself.
 * WriteFile goes to the host Env beneath the faults, ReadFile and Exists go straight to the host
 * file system, and the destructor deletes the whole folder.
 */
#include "tests/support/test_env.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <sstream>
#include <utility>

#include "platform/host_env.h"

namespace kav::testing {

namespace {

// A fresh folder of our own under the system's temporary folder.
std::string MakeTempFolder() {
  std::random_device random;
  // create_directory returns false when the folder already exists, so a name clash tries a new
  // random number instead of sharing another test's folder.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kav-test-" + std::to_string(random()));
    if (std::filesystem::create_directory(folder)) return folder.string();
  }
  throw std::runtime_error("no temporary folder could be made");
}

// The host folder `parts` below `base`, with the host's separators.
std::string Below(const std::string& base, std::initializer_list<const char*> parts) {
  std::filesystem::path path(base);
  for (const char* part : parts) path /= part;
  return path.string();
}

DriveMap TestDrives(const std::string& base) {
  DriveMap drives;
  for (const auto& [letter, folder] :
       {std::pair{'C', "drive_c"}, std::pair{'D', "drive_d"}}) {
    // The root folders are made before the host Env is built on them.
    const std::string root = Below(base, {folder});
    std::filesystem::create_directories(root);
    drives.SetRoot(letter, root);
  }
  return drives;
}

}  // namespace

TestEnvLayers::TestEnvLayers(const std::string& base_folder)
    : base(base_folder),
      drives(TestDrives(base_folder)),
      host(NewHostEnv(drives, Below(base_folder, {"drive_c", "Prog"}), "Vetrix")),
      faults(*host) {
  // The host Env was given this path before it existed; the folder is made here.
  std::filesystem::create_directories(Below(base_folder, {"drive_c", "Prog"}));
}

TestEnv::TestEnv() : TestEnv(MakeTempFolder()) {}

TestEnv::TestEnv(const std::string& base_folder)
    : TestEnvLayers(base_folder), EnvWrapper(&this->TestEnvLayers::faults) {
  now_ = DateTime{2024, 12, 11, 22, 17, 5};
}

TestEnv::~TestEnv() {
  std::error_code ec;
  // The error_code form keeps a failed delete from throwing out of the destructor.
  std::filesystem::remove_all(base, ec);
}

// Dereferences the root unchecked; only 'C' and 'D' have one.
std::string TestEnv::DriveRoot(char letter) const { return *drives.Root(letter); }

void TestEnv::WriteFile(const std::string& windows_path, const std::string& bytes) {
  const std::filesystem::path host_path = HostPath(windows_path);
  std::filesystem::create_directories(host_path.parent_path());
  // Through the host's Env, below the faults: the program did not write it,
  // but its stamp must not hide the change.
  auto out = host->OpenForOutput(windows_path);
  out->Write(bytes);
  out->Close();
}

std::string TestEnv::ReadFile(const std::string& windows_path) const {
  std::ifstream in(HostPath(windows_path), std::ios::binary);
  // Throws std::runtime_error, not kav::Error, so fault-kind checks do not apply.
  if (!in) throw std::runtime_error("cannot read " + windows_path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool TestEnv::Exists(const std::string& windows_path) const {
  return std::filesystem::exists(HostPath(windows_path));
}

void TestEnv::SetNow(const DateTime& when, double fraction) {
  now_ = when;
  fraction_ = fraction;
}

void TestEnv::Advance(double seconds) {
  // Seconds of the day, with the fraction and the step. Each full day over moves the date on
  // through chrono, which handles month and year ends: 23:59:59.5 plus 1.0 gives 86400.5, so the
  // next day at 00:00:00 with fraction 0.5.
  double total =
      now_.hour * 3600.0 + now_.minute * 60.0 + now_.second + fraction_ + seconds;
  while (total >= 86400.0) {
    total -= 86400.0;
    using namespace std::chrono;
    sys_days day =
        year_month_day{year{now_.year}, month{static_cast<unsigned>(now_.month)},
                       std::chrono::day{static_cast<unsigned>(now_.day)}};
    year_month_day next{day + days{1}};
    now_.year = static_cast<int>(next.year());
    now_.month = static_cast<int>(static_cast<unsigned>(next.month()));
    now_.day = static_cast<int>(static_cast<unsigned>(next.day()));
  }
  const int whole = static_cast<int>(total);
  now_.hour = whole / 3600;
  now_.minute = whole / 60 % 60;
  now_.second = whole % 60;
  // The part below a second stays in fraction_ for SecondsSinceMidnight.
  fraction_ = total - whole;
}

DateTime TestEnv::Now() { return now_; }

float TestEnv::SecondsSinceMidnight() {
  return static_cast<float>(now_.hour * 3600.0 + now_.minute * 60.0 + now_.second +
                            fraction_);
}

void TestEnv::SetEnvironment(const std::string& name, const std::string& value) {
  environment_[name] = value;
}

void TestEnv::UnsetEnvironment(const std::string& name) { environment_.erase(name); }

std::optional<std::string> TestEnv::GetEnvironment(const std::string& name) {
  auto it = environment_.find(name);
  if (it == environment_.end()) return std::nullopt;
  return it->second;
}

void TestEnv::ScriptRandom(std::vector<double> values) {
  // Replaces any values still waiting instead of appending.
  scripted_.assign(values.begin(), values.end());
}

void TestEnv::SeedRandom(double seed) {
  // Each seed is recorded and still passed down, so values after the scripted ones follow it.
  seeds_.push_back(seed);
  EnvWrapper::SeedRandom(seed);
}

double TestEnv::Random() {
  // Scripted values are used in order, each once; after them the wrapped Env's generator answers.
  if (scripted_.empty()) return EnvWrapper::Random();
  const double value = scripted_.front();
  scripted_.pop_front();
  return value;
}

void TestEnv::StartProgram(const std::string& command_line, int show) {
  // Only recorded; the wrapped Env never sees the start.
  starts_.push_back({command_line, show});
}

void TestEnv::MessageBox(const std::string& title, const std::string& text) {
  message_boxes_.emplace_back(title, text);
  // Unlike a start, a message box is recorded and also passed down.
  EnvWrapper::MessageBox(title, text);
}

void TestEnv::Yield() {
  ++yields_;
  EnvWrapper::Yield();
}

}  // namespace kav::testing
