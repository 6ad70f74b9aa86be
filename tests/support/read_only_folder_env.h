// An Env on which one folder cannot be written, whoever asks (root included,
// where a folder without write permission would not stop it): making,
// writing, renaming or deleting a file directly in it fails with
// kAccessDenied, as in an installed program's folder. Reading works. It wraps
// any Env.
#ifndef TESTS_SUPPORT_READ_ONLY_FOLDER_ENV_H_
#define TESTS_SUPPORT_READ_ONLY_FOLDER_ENV_H_

#include <memory>
#include <string>

#include "platform/env_wrapper.h"
#include "platform/error.h"
#include "platform/text.h"

namespace kav::testing {

class ReadOnlyFolderEnv : public EnvWrapper {
 public:
  // `folder`: a Windows path without a trailing "\".
  ReadOnlyFolderEnv(Env& target, const std::string& folder)
      : EnvWrapper(&target), folder_(ToUpper(folder) + "\\") {}

  void DeleteFile(const std::string& path) override {
    Refuse(path);
    EnvWrapper::DeleteFile(path);
  }
  void RenameFile(const std::string& from, const std::string& to) override {
    Refuse(from);
    Refuse(to);
    EnvWrapper::RenameFile(from, to);
  }
  std::unique_ptr<TextWriter> OpenForAppend(const std::string& path) override {
    Refuse(path);
    return EnvWrapper::OpenForAppend(path);
  }
  std::unique_ptr<TextWriter> OpenForAppendWith(const std::string& path,
                                                Permissions permissions) override {
    Refuse(path);
    return EnvWrapper::OpenForAppendWith(path, permissions);
  }
  std::unique_ptr<TextWriter> OpenForOutput(const std::string& path) override {
    Refuse(path);
    return EnvWrapper::OpenForOutput(path);
  }
  std::unique_ptr<ByteFile> OpenForBinary(const std::string& path,
                                          ByteAccess access) override {
    if (access != ByteAccess::kRead) Refuse(path);
    return EnvWrapper::OpenForBinary(path, access);
  }
  std::unique_ptr<ByteFile> MoveHeld(const std::string& from,
                                     const std::string& to) override {
    Refuse(from);
    Refuse(to);
    return EnvWrapper::MoveHeld(from, to);
  }

 private:
  void Refuse(const std::string& path) const {
    const std::string upper = ToUpper(path);
    if (upper.starts_with(folder_) &&
        upper.find_first_of("\\/", folder_.size()) == std::string::npos) {
      throw Error(ErrorKind::kAccessDenied, path + ": the folder cannot be written");
    }
  }

  std::string folder_;
};

}  // namespace kav::testing

#endif  // TESTS_SUPPORT_READ_ONLY_FOLDER_ENV_H_
