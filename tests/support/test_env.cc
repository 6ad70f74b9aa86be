#include "tests/support/test_env.h"

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kav::testing {

namespace {

std::string MakeTempFolder() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "kav-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

DriveMap TestDrives(const std::string& base) {
  DriveMap drives;
  for (char letter : {'C', 'D'}) {
    const std::string root = base + "/drive_" + static_cast<char>(letter + 32);
    std::filesystem::create_directories(root);
    drives.SetRoot(letter, root);
  }
  return drives;
}

}  // namespace

TestEnv::TestEnv() : TestEnv(MakeTempFolder()) {}

TestEnv::TestEnv(const std::string& base)
    : HostEnv(TestDrives(base), base + "/drive_c/Prog", "Vetrix"), base_(base) {
  std::filesystem::create_directories(base + "/drive_c/Prog");
  now_ = DateTime{2024, 12, 11, 22, 17, 5};
}

TestEnv::~TestEnv() {
  std::error_code ec;
  std::filesystem::remove_all(base_, ec);
}

std::string TestEnv::DriveRoot(char letter) const { return *drives().Root(letter); }

void TestEnv::WriteFile(const std::string& windows_path, const std::string& bytes) {
  const std::filesystem::path host = HostPath(windows_path);
  std::filesystem::create_directories(host.parent_path());
  std::ofstream out(host, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + windows_path);
  out.close();
  // The program did not write it, but the stamp must not hide the change.
  NoteWrite(HostPath(windows_path));
}

std::string TestEnv::ReadFile(const std::string& windows_path) const {
  std::ifstream in(HostPath(windows_path), std::ios::binary);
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
  scripted_.assign(values.begin(), values.end());
}

void TestEnv::SeedRandom(double seed) {
  seeds_.push_back(seed);
  HostEnv::SeedRandom(seed);
}

double TestEnv::Random() {
  if (scripted_.empty()) return HostEnv::Random();
  const double value = scripted_.front();
  scripted_.pop_front();
  return value;
}

void TestEnv::StartProgram(const std::string& command_line, int show) {
  starts_.push_back({command_line, show});
}

void TestEnv::MessageBox(const std::string& title, const std::string& text) {
  message_boxes_.emplace_back(title, text);
  HostEnv::MessageBox(title, text);
}

void TestEnv::Yield() {
  ++yields_;
  HostEnv::Yield();
}

void TestEnv::FailAt(FileOp op, int nth, ErrorKind kind, bool persistent) {
  faults_[op] = Fault{counts_[op] + nth, kind, persistent};
}

void TestEnv::ClearFaults() { faults_.clear(); }

int TestEnv::CallCount(FileOp op) const {
  auto it = counts_.find(op);
  return it == counts_.end() ? 0 : it->second;
}

void TestEnv::ResetCounts() {
  counts_.clear();
  faults_.clear();
}

void TestEnv::CheckFileOp(FileOp op, const std::string& windows_path) {
  const int call = ++counts_[op];
  auto it = faults_.find(op);
  if (it == faults_.end()) return;
  const Fault& fault = it->second;
  if (call == fault.at || (fault.persistent && call > fault.at)) {
    throw Error(fault.kind, windows_path + ": injected failure");
  }
}

}  // namespace kav::testing
