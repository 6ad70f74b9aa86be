// A settings store that keeps every store in order, so a test sees each one
// a handler made.
#ifndef TESTS_SUPPORT_RECORDING_STORE_H_
#define TESTS_SUPPORT_RECORDING_STORE_H_

#include <string>
#include <utility>
#include <vector>

#include "workbench/core/settings_store.h"

namespace kav::testing {

class RecordingStore : public workbench::SettingsStore {
 public:
  void Store(const std::string& key, const std::string& value) override {
    stores.emplace_back(key, value);
  }
  std::vector<std::string> ValuesOf(const std::string& key) const {
    std::vector<std::string> values;
    for (const auto& [k, v] : stores) {
      if (k == key) values.push_back(v);
    }
    return values;
  }
  std::vector<std::pair<std::string, std::string>> stores;
};

}  // namespace kav::testing

#endif  // TESTS_SUPPORT_RECORDING_STORE_H_
