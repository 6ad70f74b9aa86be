#include "workbench/engine/env_job_io.h"

namespace kav::engine {

namespace {

class FileSource : public ByteSource {
 public:
  explicit FileSource(std::unique_ptr<ByteFile> file) : file_(std::move(file)) {}
  int64_t Size() override { return file_->Size(); }
  size_t Read(char* buffer, size_t count) override { return file_->Read(buffer, count); }

 private:
  std::unique_ptr<ByteFile> file_;
};

class FileSink : public ByteSink {
 public:
  explicit FileSink(std::unique_ptr<ByteFile> file) : file_(std::move(file)) {}
  void Write(std::string_view bytes) override { file_->Write(bytes); }
  void Close() override { file_->Close(); }
  // Opened at its first byte and never moved but by writing: where it stands
  // is how much it holds of the result.
  int64_t Written() const override { return file_->Position(); }

 private:
  std::unique_ptr<ByteFile> file_;
};

}  // namespace

std::unique_ptr<ByteSource> EnvJobIo::OpenSource(const std::string& path) {
  return std::make_unique<FileSource>(env_.OpenForBinary(path, ByteAccess::kRead));
}

std::unique_ptr<ByteSink> EnvJobIo::OpenDestination(const std::string& path) {
  return std::make_unique<FileSink>(env_.OpenForBinary(path, ByteAccess::kWrite));
}

void EnvJobIo::SeedFromClock() { env_.SeedRandom(env_.SecondsSinceMidnight()); }

double EnvJobIo::Draw() { return env_.Random(); }

}  // namespace kav::engine
