// InitDatabank: where swap files go and where relative names lie.
#include "databank/databank.h"
#include "databank/internal/steps.h"

namespace kav {

std::string FallbackTempDir(Env& env) {
  for (const char* variable : {"KAV", "TEMP", "TMP"}) {
    std::string dir = env.GetEnvironment(variable).value_or("");
    if (!dir.empty()) return dir;
  }
  return env.DataDir();
}

void Databank::InitDatabank() {
  initializing_ = true;
  temp_dir_ = Query(kMasterDatabank, "Temporary path");
  // A value not found in the master databank is stored there for every
  // program of the machine, whichever source gave it.
  const bool store_back = temp_dir_.empty();
  if (store_back) temp_dir_ = FallbackTempDir(env_);
  if (store_back) Set(kMasterDatabank, "Temporary path", temp_dir_);
  run_path_ = env_.ProgramDir();
  LogWhileOn(*this, "Innitialized databank access with tempdir [" + temp_dir_ +
                        "], runpath [" + run_path_ + "]");
  LogWhileOn(*this, "   ");
  initializing_ = false;
}

}  // namespace kav
