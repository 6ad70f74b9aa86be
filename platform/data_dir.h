// Where a program writes the files it keeps for itself: its logs and its
// settings databank. They lie beside the program file, as the other programs
// of the machine expect, as long as that folder can be written. An installed
// program's folder usually cannot (/usr/local/bin, C:\Program Files); its
// files then go to the user's own folder for them.
#ifndef PLATFORM_DATA_DIR_H_
#define PLATFORM_DATA_DIR_H_

#include <memory>
#include <optional>
#include <string>

#include "platform/env.h"
#include "platform/env_wrapper.h"

namespace kav {

// True when a file can be made in `folder` (a Windows path) through `env`:
// a probe file of a name nobody else uses is made there and deleted again.
bool CanMakeFileIn(Env& env, const std::string& folder);

// An Env whose DataDir() is the program folder when a file can be made
// there, else `user_host_dir` (a host folder, made when it is first chosen),
// by its Windows name. Without a user folder, or when it cannot be made,
// named or written either, it is the program folder all the same. Decided
// on the first call and kept: a folder that becomes writable later does not
// move the logs in the middle of a run.
class DataDirEnv : public EnvWrapper {
 public:
  // `target` must outlive this Env.
  DataDirEnv(Env* target, std::optional<std::string> user_host_dir);

  std::string DataDir() override;

 private:
  std::string Choose();

  std::optional<std::string> user_host_dir_;
  std::string data_dir_;  // chosen on first use
};

// `env` (owned) with its data folder chosen as DataDirEnv chooses it.
std::unique_ptr<Env> WithDataDir(std::unique_ptr<Env> env,
                                 std::optional<std::string> user_host_dir);

}  // namespace kav

#endif  // PLATFORM_DATA_DIR_H_
