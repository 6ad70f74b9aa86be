#include "platform/data_dir.h"

#include <cstdint>
#include <cstdio>
#include <random>

#include "platform/error.h"
#include "platform/service_log.h"
#include "platform/user_folder.h"

namespace kav {

namespace {

// A name no other program uses: hidden on this host, so that no existence
// test of another program finds it in the moment it is there.
std::string ProbeName() {
  std::random_device random;
  const uint64_t number = (uint64_t{random()} << 32) ^ random();
  char name[48];
  std::snprintf(name, sizeof name, ".write-test-%016llx.tmp",
                static_cast<unsigned long long>(number));
  return name;
}

}  // namespace

bool CanMakeFileIn(Env& env, const std::string& folder) {
  const std::string probe = InFolder(folder, ProbeName());
  try {
    env.OpenForOutput(probe)->Close();
  } catch (const Error&) {
    return false;
  }
  // A folder in which files can be made but not deleted can still take logs.
  try {
    env.DeleteFile(probe);
  } catch (const Error&) {
  }
  return true;
}

DataDirEnv::DataDirEnv(Env* target, std::optional<std::string> user_host_dir)
    : EnvWrapper(target), user_host_dir_(std::move(user_host_dir)) {}

std::string DataDirEnv::DataDir() {
  if (data_dir_.empty()) data_dir_ = Choose();
  return data_dir_;
}

std::string DataDirEnv::Choose() {
  const std::string program_dir = ProgramDir();
  if (!user_host_dir_ || CanMakeFileIn(*this, program_dir)) return program_dir;
  if (!MakeHostFolders(*user_host_dir_)) return program_dir;
  try {
    // Tried by its Windows name: a drive map that moves its drive elsewhere
    // (a test's drive C: on Windows) makes it another folder.
    const std::string user_dir = WindowsPath(*user_host_dir_);
    if (CanMakeFileIn(*this, user_dir)) return user_dir;
  } catch (const Error&) {
    // No drive holds it.
  }
  return program_dir;
}

namespace {

// A DataDirEnv that owns the Env it wraps.
class OwningDataDirEnv : public DataDirEnv {
 public:
  OwningDataDirEnv(std::unique_ptr<Env> env, std::optional<std::string> user_host_dir)
      : DataDirEnv(env.get(), std::move(user_host_dir)), env_(std::move(env)) {}

 private:
  std::unique_ptr<Env> env_;
};

}  // namespace

std::unique_ptr<Env> WithDataDir(std::unique_ptr<Env> env,
                                 std::optional<std::string> user_host_dir) {
  return std::make_unique<OwningDataDirEnv>(std::move(env), std::move(user_host_dir));
}

}  // namespace kav
