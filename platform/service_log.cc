#include "platform/service_log.h"

#include "platform/error.h"
#include "platform/text.h"

namespace kav {

void AppendLine(Env& env, const std::string& path, std::string_view line) {
  auto file = env.OpenForAppend(path);
  file->WriteLine(line);
  file->Close();
}

std::string LogLineNow(Env& env, std::string_view message) {
  return LogLine(env.Now(), env.SecondsSinceMidnight(), message);
}

std::string InFolder(const std::string& folder, const std::string& file) {
  if (!folder.empty() && folder.back() == '\\') return folder + file;
  return folder + "\\" + file;
}

ServiceLog::ServiceLog(Env& env, std::string file_name)
    : env_(env), file_name_(std::move(file_name)) {}

const std::string& ServiceLog::path() {
  if (path_.empty()) path_ = InFolder(env_.DataDir(), file_name_);
  return path_;
}

void ServiceLog::Start(bool rotate) {
  const std::string& log = path();
  // The log made anew by the next line is open to whom the old one was.
  std::optional<Permissions> permissions;
  // Another program starting the same log may move it first.
  UnlessFileNotFound([&] {
    if (env_.FileExists(log)) permissions = env_.FilePermissions(log);
  });
  if (rotate) {
    const std::string old_log = log + ".x";
    DeleteIfThere(old_log);
    try {
      if (env_.FileExists(log)) env_.RenameFile(log, old_log);
    } catch (const Error&) {
      // Another program starting the same log moved it first.
      if (env_.FileExists(log) && !env_.FileExists(old_log)) throw;
    }
  } else {
    DeleteIfThere(log);
  }
  permissions_ = permissions;
  on_ = true;
}

void ServiceLog::BeforeLine() {
  if (!permissions_) return;
  const Permissions permissions = *permissions_;
  permissions_.reset();
  env_.OpenForAppendWith(path(), permissions)->Close();
}

void ServiceLog::DeleteIfThere(const std::string& file) {
  try {
    if (env_.FileExists(file)) env_.DeleteFile(file);
  } catch (const Error&) {
    // Another program starting the same log deleted it first.
    if (env_.FileExists(file)) throw;
  }
}

void ServiceLog::Write(std::string_view message) {
  BeforeLine();
  AppendLine(env_, path(), LogLineNow(env_, message));
}

}  // namespace kav
