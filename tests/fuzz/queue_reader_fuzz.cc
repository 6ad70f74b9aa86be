// ReadTopEntry and DeleteTopEntry on a queue file of any bytes: no crash, the
// top entry is the first of the entries, and the delete takes exactly it:
// no entry is lost or invented.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "databank/databank.h"
#include "interface_files/interface_files.h"
#include "platform/host_env.h"

namespace {

struct Queue {
  Queue() {
    std::string base =
        (std::filesystem::temp_directory_path() / "kav-fuzz-XXXXXX").string();
    if (::mkdtemp(base.data()) == nullptr) abort();
    root = base;
    std::filesystem::create_directories(root + "/Prog");
    std::filesystem::create_directories(root + "/Tmp");
    std::ofstream(root + "/FileLoc", std::ios::binary) << "Temporary path=C:\\Tmp\r\n";
    kav::DriveMap drives;
    drives.SetRoot('C', root);
    env = kav::NewHostEnv(drives, root + "/Prog", "fuzz");
    db = std::make_unique<kav::Databank>(*env);
    files = std::make_unique<kav::InterfaceFiles>(*env, *db);
    files->InitInterfaceFiles();
  }
  ~Queue() { std::filesystem::remove_all(root); }

  std::string root;
  std::unique_ptr<kav::Env> env;
  std::unique_ptr<kav::Databank> db;
  std::unique_ptr<kav::InterfaceFiles> files;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Queue queue;
  std::ofstream(queue.root + "/Prog/q.txt", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const std::vector<std::string> before = queue.files->ListEntries("q.txt");
  const std::string top = queue.files->ReadTopEntry("q.txt");
  if (top != (before.empty() ? std::string() : before.front())) __builtin_trap();
  queue.files->DeleteTopEntry("q.txt");
  const std::vector<std::string> after = queue.files->ListEntries("q.txt");
  if (!before.empty() &&
      after != std::vector<std::string>(before.begin() + 1, before.end())) {
    __builtin_trap();
  }
  if (before.empty() && !after.empty()) __builtin_trap();
  if (queue.env->OpenFileCount() != 0) __builtin_trap();
  return 0;
}
