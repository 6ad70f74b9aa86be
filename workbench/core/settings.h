// The workbench's settings: its inputs kept in the settings databank
// (ConfigDatabank, named under "Vetrix settings" in the master databank),
// loaded into the window at start-up and stored back the moment they change.
// Qt-free; it drives the window through ProgramView.
#ifndef WORKBENCH_CORE_SETTINGS_H_
#define WORKBENCH_CORE_SETTINGS_H_

#include <string>

#include "databank/databank.h"
#include "platform/env.h"
#include "workbench/core/program_view.h"
#include "workbench/core/settings_store.h"

namespace kav::workbench {

inline constexpr const char* kApplicationName = "Vetrix";

class Settings : public SettingsStore {
 public:
  // `env` and `databank` outlive the settings.
  Settings(Env& env, Databank& databank);

  // Set(ConfigDatabank, key, value); nothing before the loading has found
  // the settings databank.
  void Store(const std::string& key, const std::string& value) override;

  // Steps 10 to 17 of the start-up: finds ConfigDatabank (recording the
  // default, "Vetrix.cfg" in the data folder, when the master databank names
  // none: beside the program file when that folder can be written),
  // then sets the window state, the four fields and the crossing mode from
  // it. Each step runs on its own; a failed read leaves its control as it is.
  void Load(ProgramView& view);

  const std::string& ConfigDatabank() const { return config_databank_; }

 private:
  Env& env_;
  Databank& databank_;
  std::string config_databank_;
};

}  // namespace kav::workbench

#endif  // WORKBENCH_CORE_SETTINGS_H_
