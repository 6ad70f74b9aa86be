/*
 * Builds the environment array for a spawned test program: this process's variables minus the
 * user's drive, temporary and state settings, plus the test's own.
 */
#include "tests/support/child_environment.h"

extern char** environ;

namespace kav::testing {

ChildEnvironment::ChildEnvironment(const std::string& drive_c) {
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("KAV", 0) != 0 && entry.rfind("TEMP=", 0) != 0 &&
        entry.rfind("TMP=", 0) != 0 && entry.rfind("XDG_STATE_HOME=", 0) != 0) {
      entries_.push_back(entry);
    }
  }
  entries_.push_back("KAV_DRIVE_C=" + drive_c);
  entries_.push_back("KAV_PROGRAM_DIR=" + drive_c + "/Prog");
  entries_.push_back("XDG_STATE_HOME=" + drive_c + "/State");
  // The pointers are taken only after every push_back, since growing entries_ could move the
  // strings' data.
  for (std::string& entry : entries_) pointers_.push_back(entry.data());
  pointers_.push_back(nullptr);
}

}  // namespace kav::testing
