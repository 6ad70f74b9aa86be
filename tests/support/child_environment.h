// The environment for a program a test starts: this process's own, less any
// drive map, temporary folder or state folder of the user's, with drive C:,
// the program folder and the state folder on the test's temporary folder.
#ifndef TESTS_SUPPORT_CHILD_ENVIRONMENT_H_
#define TESTS_SUPPORT_CHILD_ENVIRONMENT_H_

#include <string>
#include <vector>

namespace kav::testing {

class ChildEnvironment {
 public:
  // C: is `drive_c`, the program folder `drive_c`/Prog, XDG_STATE_HOME
  // `drive_c`/State (so the user folder, when a program needs one, is
  // C:\State\vetrix).
  explicit ChildEnvironment(const std::string& drive_c);
  // For posix_spawn: null-terminated, valid while this object lives.
  char** envp() { return pointers_.data(); }

 private:
  std::vector<std::string> entries_;
  std::vector<char*> pointers_;
};

}  // namespace kav::testing

#endif  // TESTS_SUPPORT_CHILD_ENVIRONMENT_H_
