// Every file step of WriteEntry and DeleteTopEntry made to fail, once and
// from then on, and every write made to fail after part of it landed: the
// error reaches the caller, no file stays open, and no entry is lost or
// duplicated. A failed delete leaves the queue as it was, or taken, or (when
// even putting it back failed) its entries in the swap.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

#include "tests/interface_files/interface_files_fixture.h"

namespace kav::testing {
namespace {

const FileOp kOps[] = {FileOp::kOpen,   FileOp::kRead,   FileOp::kWrite, FileOp::kClose,
                       FileOp::kRename, FileOp::kDelete, FileOp::kSize,  FileOp::kStamp};
const int64_t kLandings[] = {0, 1, 30, -2, -1};

const std::string kEntries[] = {std::string(kBanner) + "\r\nfirst\r\n",
                                std::string(kBanner) + "\r\nsecond\r\nline two\r\n",
                                std::string(kBanner) + "\r\nthird\r\n"};

// The entries of a queue file's text, each from its separator line on.
std::vector<std::string> EntriesOf(const std::string& text) {
  std::vector<std::string> entries;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find("\r\n---", start);
    end = end == std::string::npos ? text.size() : end + 2;
    entries.push_back(text.substr(start, end - start));
    start = end;
  }
  return entries;
}

struct Stage {
  TestEnv env;
  // Passes everything on until a test plays another program through it.
  ScriptedEnv scripted{env};
  Databank db{scripted};
  InterfaceFiles files{scripted, db};

  explicit Stage(bool logging) {
    std::filesystem::create_directories(env.HostPath("C:\\Tmp"));
    env.WriteFile("C:\\FileLoc", "Temporary path=C:\\Tmp\r\n");
    env.SetNow(DateTime{2024, 12, 11, 22, 17, 5}, 0.25);
    if (logging) files.StartInterfaceLog(true);
    files.InitInterfaceFiles();
    env.WriteFile(kQueue, kEntries[0] + kEntries[1] + kEntries[2]);
    env.ResetCounts();
  }

  std::vector<std::string> Queue() const {
    return env.Exists(kQueue) ? EntriesOf(env.ReadFile(kQueue))
                              : std::vector<std::string>{};
  }
  // Entries of every swap left in C:\Tmp.
  std::vector<std::string> InSwaps() const {
    std::vector<std::string> entries;
    for (const auto& file :
         std::filesystem::directory_iterator(env.HostPath("C:\\Tmp"))) {
      if (file.path().filename().string().rfind("ZOP.", 0) != 0) continue;
      for (auto& e :
           EntriesOf(env.ReadFile("C:\\Tmp\\" + file.path().filename().string()))) {
        entries.push_back(e);
      }
    }
    return entries;
  }
};

struct Scenario {
  const char* what;
  std::function<void(InterfaceFiles&)> run;
  // Checks what a failed run left; `trace` names the fault.
  std::function<void(const Stage&, bool persistent, bool cut_write,
                     const std::string& trace)>
      check;
};

void CheckWrite(const Stage& stage, bool persistent, bool cut_write,
                const std::string& trace) {
  // The entries before stay as they were; the new one is there whole or not
  // at all. A write cut halfway is cut back, unless the file cannot be
  // written at all any more: then a part may stay.
  const std::string before = kEntries[0] + kEntries[1] + kEntries[2];
  const std::string written = std::string(kBanner) + "\r\nnew\r\n";
  const std::string now = stage.env.ReadFile(kQueue);
  ASSERT_TRUE(now.starts_with(before)) << trace;
  const std::string added = now.substr(before.size());
  EXPECT_TRUE(added.empty() || added == written ||
              (cut_write && persistent && written.starts_with(added)))
      << trace << ": " << added;
  EXPECT_TRUE(stage.InSwaps().empty()) << trace;
}

void CheckDelete(const Stage& stage, bool persistent, bool, const std::string& trace) {
  const auto queue = stage.Queue();
  const auto swaps = stage.InSwaps();
  for (const std::string& entry : kEntries) {
    EXPECT_LE(std::count(queue.begin(), queue.end(), entry), 1) << trace;
  }
  // A fault that strikes once leaves the rest of the operation, putting the
  // queue back included, to work.
  EXPECT_TRUE(persistent || swaps.empty()) << trace;
  if (swaps.empty()) {
    const std::vector<std::string> before(std::begin(kEntries), std::end(kEntries));
    const std::vector<std::string> after(std::begin(kEntries) + 1, std::end(kEntries));
    EXPECT_TRUE(queue == before || queue == after) << trace << ": " << queue.size();
    return;
  }
  // Putting the queue back failed too: the swap holds every entry.
  EXPECT_EQ(swaps, std::vector<std::string>(std::begin(kEntries), std::end(kEntries)))
      << trace;
}

TEST(InterfaceFaults, EveryFileStepOfWriteAndDelete) {
  const Scenario scenarios[] = {
      {"WriteEntry", [](InterfaceFiles& f) { f.WriteEntry("queue.txt", "new"); },
       CheckWrite},
      {"DeleteTopEntry", [](InterfaceFiles& f) { f.DeleteTopEntry("queue.txt"); },
       CheckDelete},
  };
  int runs = 0;
  for (const Scenario& s : scenarios) {
    for (bool logging : {false, true}) {
      std::map<FileOp, int> calls;
      {
        Stage clean(logging);
        s.run(clean.files);
        for (FileOp op : kOps) calls[op] = clean.env.CallCount(op);
      }
      auto run_failing = [&](Stage& stage, bool persistent, bool cut_write,
                             const std::string& trace) {
        EXPECT_THROW(s.run(stage.files), Error) << trace;
        EXPECT_EQ(stage.env.OpenFileCount(), 0) << trace;
        s.check(stage, persistent, cut_write, trace);
        ++runs;
      };
      for (FileOp op : kOps) {
        for (int nth = 1; nth <= calls[op]; ++nth) {
          for (bool persistent : {false, true}) {
            const std::string trace = std::string(s.what) + (logging ? ", logging" : "") +
                                      ", op " + std::to_string(static_cast<int>(op)) +
                                      " #" + std::to_string(nth) +
                                      (persistent ? " on" : " once");
            {
              Stage stage(logging);
              stage.env.FailAt(op, nth, ErrorKind::kIoError, persistent);
              run_failing(stage, persistent, false, trace);
            }
            if (op != FileOp::kWrite) continue;
            for (int64_t landing : kLandings) {
              Stage stage(logging);
              stage.env.faults().FailWriteAt(nth, landing, ErrorKind::kIoError,
                                             persistent);
              run_failing(stage, persistent, true,
                          trace + ", landing " + std::to_string(landing));
            }
          }
        }
      }
    }
  }
  EXPECT_GT(runs, 100);
}

TEST(InterfaceFaults, AFailedDeleteWithNewEntriesKeepsBothAndSaysWhere) {
  // The copy is cut halfway; meanwhile another program wrote an entry into
  // the new file: the queue cannot simply go back, so both stay.
  Stage stage(true);
  stage.scripted.SetOpenHook([&](const std::string& path, const std::string& how) {
    if (path == kQueue && how == "append") {
      stage.env.WriteFile(kQueue, std::string(kBanner) + "\r\nother\r\n");
    }
  });
  stage.env.faults().FailWriteAt(1, 10, ErrorKind::kIoError);
  EXPECT_THROW(stage.files.DeleteTopEntry("queue.txt"), Error);
  EXPECT_EQ(stage.InSwaps(),
            std::vector<std::string>(std::begin(kEntries), std::end(kEntries)));
  EXPECT_EQ(stage.Queue().front(), std::string(kBanner) + "\r\nother\r\n");
  const std::string log = stage.env.ReadFile(kZopLog);
  EXPECT_NE(log.find("| !!! Delete top entry from C:\\Prog\\queue.txt failed: entries "
                     "kept in swap C:\\Tmp\\ZOP.queue.txt."),
            std::string::npos)
      << log;

  // The next look at the queue puts the swap's entries back in front, each once.
  stage.scripted.SetOpenHook(nullptr);
  EXPECT_EQ(stage.files.ListEntries("queue.txt").size(), 4u);
  EXPECT_EQ(stage.Queue(), (std::vector<std::string>{kEntries[0], kEntries[1], kEntries[2],
                                                     std::string(kBanner) + "\r\nother\r\n"}));
  EXPECT_TRUE(stage.InSwaps().empty());
}

TEST(InterfaceFaults, EntriesAppendedToTheSwapWhileCopyingAreCarriedOver) {
  // A writer that opened the queue before it was moved appends into the swap.
  Stage stage(false);
  // It writes once the copy has read the swap to its end.
  bool written = false;
  stage.scripted.SetSizeHook([&](const std::string& path) {
    if (path.find("ZOP.queue.txt") == std::string::npos || written) return;
    written = true;
    auto late = stage.env.OpenForAppend(path);
    late->Write(std::string(kBanner) + "\r\nlate\r\n");
    late->Close();
  });
  stage.files.DeleteTopEntry("queue.txt");
  EXPECT_EQ(stage.Queue(),
            (std::vector<std::string>{kEntries[1], kEntries[2],
                                      std::string(kBanner) + "\r\nlate\r\n"}));
  EXPECT_TRUE(written);
  EXPECT_TRUE(stage.InSwaps().empty());
}

}  // namespace
}  // namespace kav::testing
