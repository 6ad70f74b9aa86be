/*
 * Loads the workbench's settings into the window and writes changed inputs back. Load first finds
 * the settings databank's name in the master databank, recording a default when none is found,
 * then reads each value from it; Store writes under that name, so it relies on Load having run.
 */
#include "workbench/core/settings.h"

#include "platform/error.h"
#include "platform/text.h"
#include "workbench/core/guard.h"

namespace kav::workbench {

namespace {

const std::string kSettingsKey = std::string(kApplicationName) + " settings";

}  // namespace

Settings::Settings(Env& env, Databank& databank) : env_(env), databank_(databank) {}

void Settings::Store(const std::string& key, const std::string& value) {
  databank_.Set(config_databank_, key, value);
}

void Settings::Load(ProgramView& view) {
  // A failed query leaves config_databank_ empty, which the next step treats as a missing entry.
  Guard([&] { config_databank_ = databank_.Query(kMasterDatabank, kSettingsKey); });
  if (config_databank_.empty()) {
    Guard([&] {
      config_databank_ = env_.DataDir() + "\\" + kApplicationName + ".cfg";
      databank_.Set(kMasterDatabank, kSettingsKey, config_databank_);
    });
  }
  Guard([&] {
    const int32_t state =
        RoundToInt32(NumericValue(databank_.Query(config_databank_, "Window state")));
    // Only 0, 1 and 2 are window states: a stored 3 throws here, the guard swallows it and the
    // window keeps its state.
    if (state < 0 || state > 2) {
      throw Error(ErrorKind::kInvalidArgument,
                  "not a window state: " + std::to_string(state));
    }
    view.SetWindowState(static_cast<WindowState>(state));
  });
  const std::pair<InputField, const char*> fields[] = {
      {InputField::kFile1, "File1"},
      {InputField::kFile2, "File2"},
      {InputField::kDestination, "Destination"},
      {InputField::kSplitCode, "Split code"},
  };
  for (const auto& field : fields) {
    // Each field is guarded alone: a failed read leaves that field as it is, and the rest still
    // load.
    Guard([&] {
      view.SetFieldText(field.first, databank_.Query(config_databank_, field.second));
    });
  }
  std::string cross;
  Guard([&] { cross = databank_.Query(config_databank_, "Cross"); });
  // If reading "Cross" failed, cross stays empty, so the test is false and "Cross randomly" is
  // selected.
  Guard([&] { view.SelectCrossEverything(ToUpper(Trim(cross)) == "EVERYTHING"); });
}

}  // namespace kav::workbench
