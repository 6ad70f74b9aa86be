// The job's files and coins through the Env: sources read as bytes, the
// destination written from its first byte without being emptied.
#ifndef WORKBENCH_ENGINE_ENV_JOB_IO_H_
#define WORKBENCH_ENGINE_ENV_JOB_IO_H_

#include "platform/env.h"
#include "workbench/engine/crossover.h"

namespace kav::engine {

class EnvJobIo : public JobIo {
 public:
  explicit EnvJobIo(Env& env) : env_(env) {}

  std::unique_ptr<ByteSource> OpenSource(const std::string& path) override;
  std::unique_ptr<ByteSink> OpenDestination(const std::string& path) override;
  void SeedFromClock() override;
  double Draw() override;

 private:
  Env& env_;
};

}  // namespace kav::engine

#endif  // WORKBENCH_ENGINE_ENV_JOB_IO_H_
