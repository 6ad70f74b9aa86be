#include "databank/whole_file.h"

#include <algorithm>

#include "platform/error.h"

namespace kav {

namespace {

// Cuts the part of `text` that landed at `start` off the file at `path`, if
// the file still ends in it. Quiet: the caller is already handling an error.
void CutBack(Env& env, const std::string& path, int64_t start, std::string_view text) {
  try {
    if (!env.FileExists(path)) return;
    auto file = env.OpenForBinary(path, ByteAccess::kReadWrite);
    const int64_t landed = file->Size() - start;
    if (landed > 0 && landed < static_cast<int64_t>(text.size())) {
      std::string tail(static_cast<size_t>(landed), '\0');
      file->Seek(start);
      if (file->Read(tail.data(), tail.size()) == tail.size() &&
          text.substr(0, tail.size()) == tail) {
        file->Truncate(start);
      }
    }
    file->Close();
  } catch (const Error&) {
    // The piece stays; readers take a cut line for what it is.
  }
}

}  // namespace

int64_t SizeOrMissing(Env& env, const std::string& path) {
  return UnlessFileNotFound(
             [&] { return env.FileExists(path) ? env.FileSize(path) : int64_t{-1}; })
      .value_or(-1);
}

std::string ReadAll(ByteFile& file) { return ReadFrom(file, 0); }

std::string ReadWholeFile(Env& env, const std::string& path) {
  auto file = env.OpenForBinary(path, ByteAccess::kRead);
  std::string bytes = ReadAll(*file);
  file->Close();
  return bytes;
}

std::string ReadFrom(ByteFile& file, int64_t offset) {
  // Read to the end without asking for the size first: the file may grow
  // meanwhile, and a read is all a damaged file system may still allow.
  std::string bytes;
  size_t chunk = size_t{1} << 16;
  file.Seek(offset);
  for (;;) {
    const size_t at = bytes.size();
    bytes.resize(at + chunk);
    const size_t n = file.Read(bytes.data() + at, chunk);
    bytes.resize(at + n);
    if (n < chunk) return bytes;
    chunk = std::min(chunk * 2, size_t{1} << 24);
  }
}

void AppendOrCutBack(Env& env, TextWriter& out, int64_t start, std::string_view text) {
  try {
    out.Write(text);
  } catch (const Error&) {
    CutBack(env, out.path(), start, text);
    throw;
  }
}

}  // namespace kav
