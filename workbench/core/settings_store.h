// Where the window's inputs go the moment they change. The program's own
// store writes them to its settings databank; until that exists it keeps them
// in memory, and tests pass a recorder.
#ifndef WORKBENCH_CORE_SETTINGS_STORE_H_
#define WORKBENCH_CORE_SETTINGS_STORE_H_

#include <map>
#include <string>

namespace kav::workbench {

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // Writes `value` under `key`; an empty value removes the key. May throw
  // kav::Error; the window's guard swallows it and the control keeps its text.
  virtual void Store(const std::string& key, const std::string& value) = 0;
};

// Keeps the settings for the run only.
class MemorySettingsStore : public SettingsStore {
 public:
  void Store(const std::string& key, const std::string& value) override {
    if (value.empty()) {
      values_.erase(key);
    } else {
      values_[key] = value;
    }
  }
  const std::map<std::string, std::string>& values() const { return values_; }

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace kav::workbench

#endif  // WORKBENCH_CORE_SETTINGS_STORE_H_
