// The framework services of one program, built on one Env and wired as every
// program of the machine needs them: the databank, the interface files and
// STATUS. The workbench, the tools and the end-to-end tests build them here, so
// that every one of them runs the same services the same way.
//
// The services must not outlive the Env; one thread uses them.
#ifndef SERVICES_SERVICES_H_
#define SERVICES_SERVICES_H_

#include <functional>
#include <string>
#include <vector>

#include "databank/databank.h"
#include "interface_files/interface_files.h"
#include "platform/env.h"
#include "platform/error.h"
#include "status/status.h"

namespace kav {

class Services {
 public:
  explicit Services(Env& env);
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  Env& env() { return env_; }
  Databank& databank() { return databank_; }
  InterfaceFiles& interface_files() { return interface_files_; }
  Status& status() { return status_; }
  // The machine's local ID, as source records need it.
  std::string LocalId() { return status_.RetrieveLocalID(); }

  // Starts the three logs as the program's start-up does (steps 1 to 3):
  // "Database_IO.log" and "ZOP_use.log" rotated, "STATUS.log" deleted. Each start runs on
  // its own; `failed` hears the error of each one that fails, in order.
  void StartLogs(const std::function<void(const Error&)>& failed);

 private:
  Env& env_;
  Databank databank_;
  InterfaceFiles interface_files_;
  Status status_;
};

}  // namespace kav

#endif  // SERVICES_SERVICES_H_
