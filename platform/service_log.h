// The logs of the services: "Database_IO.log", "ZOP_use.log" and
// "STATUS.log" in the data folder (Env::DataDir(): the program folder when it
// can be written), each with a switch that goes on when
// the log is started and stays on. One piece of code starts them all and one
// writer writes their lines.
#ifndef PLATFORM_SERVICE_LOG_H_
#define PLATFORM_SERVICE_LOG_H_

#include <optional>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace kav {

// Appends `line` and CR LF to the file at `path` (made when missing) in one
// write, opening the file and closing it again, also when the write fails.
// Lines that several programs append at once never mix.
void AppendLine(Env& env, const std::string& path, std::string_view line);

// The time-stamped log line of `message` at this moment, without its CR LF:
// "12-11-2024 22:17:05.25| message".
std::string LogLineNow(Env& env, std::string_view message);

// `file` in `folder`: "C:\Prog" and "x.log" give "C:\Prog\x.log"; a drive's
// root keeps its one "\".
std::string InFolder(const std::string& folder, const std::string& file);

class ServiceLog {
 public:
  // `file_name` lies in the data folder. `env` must outlive the log.
  ServiceLog(Env& env, std::string file_name);

  // With `rotate`: an older copy (the name + ".x") is deleted, then the log
  // is moved to that name; without: the log is deleted. Then the switch goes
  // on, and the log that the next line makes has the permissions of the one
  // that was there (see BeforeLine). Another program starting the same log
  // at the same moment may do a step first; any other failing step ends the
  // start and leaves the switch as it was.
  void Start(bool rotate);
  bool on() const { return on_; }

  // Appends one log line carrying `message`, whether the switch is on or not.
  void Write(std::string_view message);
  // To be called before another writer appends a line to the log: the first
  // line after a start makes the log with the permissions the started log
  // had, so that it is never open to more users than before.
  void BeforeLine();

  // The log's path, worked out from the data folder on first use.
  const std::string& path();

 private:
  // Deletes `file` unless it is not there (any more).
  void DeleteIfThere(const std::string& file);

  Env& env_;
  std::string file_name_;
  std::string path_;
  bool on_ = false;
  std::optional<Permissions> permissions_;  // of the log a start replaced
};

}  // namespace kav

#endif  // PLATFORM_SERVICE_LOG_H_
