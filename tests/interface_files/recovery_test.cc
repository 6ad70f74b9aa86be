// Queue files that lose nothing: a taker that dies at every step of its take,
// a swap left behind and taken back by the next operation on the queue, a
// take that removes what it read, writes cut short, queues that end inside a
// line, and names that are no plain file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "tests/interface_files/interface_files_fixture.h"

namespace kav::testing {
namespace {

// Each entry is the banner line and then its text, every line ending in CR LF. The second entry
// has two text lines, so entries must be split at banners, not at lines.
const std::string kEntries[] = {std::string(kBanner) + "\r\nfirst\r\n",
                                std::string(kBanner) + "\r\nsecond\r\nline two\r\n",
                                std::string(kBanner) + "\r\nthird\r\n"};
// kTexts[i] is what the interface gives for kEntries[i]: the text after the banner, its CR LF
// endings kept.
const std::string kTexts[] = {"first\r\n", "second\r\nline two\r\n", "third\r\n"};

// Every test starts from a queue holding the three entries in order, so the top entry is "first".
class QueueRecovery : public InterfaceFilesTest {
 protected:
  void SetUp() override {
    SetUpFiles(false);
    env.WriteFile(kQueue, kEntries[0] + kEntries[1] + kEntries[2]);
  }
};

// The next operation on a queue, after a taker died: what it took, if anything.
struct NextOperation {
  // Goes into failure traces. "WriteEntry" is also compared to add the expected "after".
  const char* what;
  // Runs on a fresh InterfaceFiles. Only TakeTopEntry returns a value, the text it took, and that
  // text counts as seen.
  std::function<std::optional<std::string>(InterfaceFiles&)> run;
};

// One of each operation that opens the queue: whichever runs first after a taker died must deal
// with the swap that taker left.
const NextOperation kNextOperations[] = {
    {"WriteEntry",
     [](InterfaceFiles& f) -> std::optional<std::string> {
       f.WriteEntry("queue.txt", "after");
       return std::nullopt;
     }},
    {"ReadTopEntry",
     [](InterfaceFiles& f) -> std::optional<std::string> {
       f.ReadTopEntry("queue.txt");
       return std::nullopt;
     }},
    {"ListEntries",
     [](InterfaceFiles& f) -> std::optional<std::string> {
       f.ListEntries("queue.txt");
       return std::nullopt;
     }},
    {"TakeTopEntry",
     [](InterfaceFiles& f) -> std::optional<std::string> {
       return f.TakeTopEntry("queue.txt");
     }},
};

// First a whole take is run to count its calls of each kind; then the taker is killed at each of
// those calls in turn.
TEST_F(QueueRecovery, ATakerThatDiesAnywhereLosesNothingAndRepeatsNothing) {
  // How many calls of each kind a whole take makes.
  std::map<FileOp, int> calls;
  {
    // Counting starts at zero so that only this take's calls are counted.
    env.ResetCounts();
    InterfaceFiles taker(env, db);
    EXPECT_EQ(taker.TakeTopEntry("queue.txt"), kTexts[0]);
    for (FileOp op : {FileOp::kOpen, FileOp::kRead, FileOp::kWrite, FileOp::kClose,
                      FileOp::kRename, FileOp::kDelete, FileOp::kSize}) {
      calls[op] = env.CallCount(op);
    }
  }
  int kills = 0;
  // The taker dies at the nth call of kind op, for every n up to the number of such calls a whole
  // take made.
  for (const auto& [op, count] : calls) {
    for (int nth = 1; nth <= count; ++nth) {
      for (const std::optional<int64_t> landing :
           {std::optional<int64_t>{}, std::optional<int64_t>{1}, std::optional<int64_t>{60},
            std::optional<int64_t>{-1}}) {
        // Landing amounts are tried only for writes, with 1, 60 and -1 as well as none; every
        // other kind of call is tried only without one.
        if (landing && op != FileOp::kWrite) continue;
        for (const NextOperation& next : kNextOperations) {
          const std::string trace = std::string("op ") +
                                    std::to_string(static_cast<int>(op)) + " #" +
                                    std::to_string(nth) + " landing " +
                                    (landing ? std::to_string(*landing) : "-") + ", then " +
                                    next.what;
          // Each case starts from the full queue and an empty C:\Tmp, where swaps are made, so no
          // case sees another's leftovers.
          env.WriteFile(kQueue, kEntries[0] + kEntries[1] + kEntries[2]);
          std::filesystem::remove_all(env.HostPath("C:\\Tmp"));
          std::filesystem::create_directories(env.HostPath("C:\\Tmp"));
          env.ResetCounts();
          env.faults().KillAt(op, nth, landing);
          {
            // The taker is scoped so that it is destroyed, as a dead program would be, before
            // anything is checked.
            InterfaceFiles taker(env, db);
            EXPECT_THROW(taker.TakeTopEntry("queue.txt"), Error) << trace;
          }
          ++kills;
          // The take went through before it died when its swap is gone and
          // the queue lacks its top entry.
          const bool completed =
              Swaps().empty() && env.Exists(kQueue) &&
              env.ReadFile(kQueue).find("\r\nfirst\r\n") == std::string::npos;
          env.ResetCounts();
          InterfaceFiles files_after(env, db);
          std::vector<std::string> seen;
          if (const auto taken = next.run(files_after)) seen.push_back(*taken);
          // A write after the recovery must also show up, once.
          files_after.WriteEntry("queue.txt", "last");
          for (const std::string& entry : files_after.ListEntries("queue.txt")) {
            seen.push_back(entry);
          }
          std::vector<std::string> expected(std::begin(kTexts) + (completed ? 1 : 0),
                                            std::end(kTexts));
          if (std::string(next.what) == "WriteEntry") expected.push_back("after\r\n");
          expected.push_back("last\r\n");
          // Sorted on both sides, so only loss and repetition are checked, not the order the
          // entries come back in.
          std::sort(seen.begin(), seen.end());
          std::sort(expected.begin(), expected.end());
          EXPECT_EQ(seen, expected) << trace;
          // Nothing may stay behind after the dying taker: no swap, and no file left open.
          EXPECT_TRUE(Swaps().empty()) << trace;
          EXPECT_EQ(env.OpenFileCount(), 0) << trace;
        }
      }
    }
  }
  // The loops must have made many kills, so a take that makes few calls cannot pass with little
  // tried.
  EXPECT_GT(kills, 50);
}

TEST_F(QueueRecovery, APutBackThatDiesAnywhereLosesNothingAndRepeatsNothing) {
  // A taker died halfway through writing the new queue; the program that
  // puts its swap back dies too, at any step; a third looks at the queue.
  const auto taker_dies = [&] {
    env.WriteFile(kQueue, kEntries[0] + kEntries[1] + kEntries[2]);
    std::filesystem::remove_all(env.HostPath("C:\\Tmp"));
    std::filesystem::create_directories(env.HostPath("C:\\Tmp"));
    env.ResetCounts();
    env.faults().KillAt(FileOp::kWrite, 1, 30);
    InterfaceFiles taker(env, db);
    EXPECT_THROW(taker.TakeTopEntry("queue.txt"), Error);
    env.ResetCounts();
  };
  std::map<FileOp, int> calls;
  // The put-back's calls are counted once on that state: its WriteEntry makes the calls of taking
  // the swap back and of its own write.
  taker_dies();
  {
    InterfaceFiles put_back(env, db);
    put_back.WriteEntry("queue.txt", "after");
    for (FileOp op : {FileOp::kOpen, FileOp::kRead, FileOp::kWrite, FileOp::kClose,
                      FileOp::kRename, FileOp::kDelete, FileOp::kSize, FileOp::kStamp}) {
      calls[op] = env.CallCount(op);
    }
  }
  int kills = 0;
  for (const auto& [op, count] : calls) {
    for (int nth = 1; nth <= count; ++nth) {
      for (const std::optional<int64_t> landing :
           {std::optional<int64_t>{}, std::optional<int64_t>{70}}) {
        if (landing && op != FileOp::kWrite) continue;
        const std::string trace = "op " + std::to_string(static_cast<int>(op)) + " #" +
                                  std::to_string(nth);
        // Every case rebuilds the same dead taker, so every put-back starts from the same swap.
        taker_dies();
        env.faults().KillAt(op, nth, landing);
        bool wrote = true;
        // wrote records whether the put-back's WriteEntry came through; a kill that made it throw
        // counts.
        try {
          InterfaceFiles put_back(env, db);
          put_back.WriteEntry("queue.txt", "after");
        } catch (const Error&) {
          wrote = false;
          ++kills;
        }
        env.ResetCounts();
        InterfaceFiles third(env, db);
        std::vector<std::string> seen = third.ListEntries("queue.txt");
        // The three first texts are always expected: if the put-back died, the third program must
        // finish taking the swap back.
        std::vector<std::string> expected(std::begin(kTexts), std::end(kTexts));
        // A write that died after its one write landed did write.
        if (wrote || std::count(seen.begin(), seen.end(), "after\r\n") == 1) {
          expected.push_back("after\r\n");
        }
        std::sort(seen.begin(), seen.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(seen, expected) << trace;
        EXPECT_TRUE(Swaps().empty()) << trace;
      }
    }
  }
  // The loops must have made enough kills, so a put-back that makes few calls cannot pass with
  // little tried.
  EXPECT_GT(kills, 10);
}

// The swap is held open here, so it counts as one a taker is still writing. ListEntries must leave
// it and see only the queue's own entry.
TEST_F(QueueRecovery, TheSwapOfATakerAtWorkIsLeftAlone) {
  const std::string swap = "C:\\Tmp\\ZOP.queue.txt.1.7A3.TMP";
  env.WriteFile(swap, kEntries[0]);
  env.WriteFile(kQueue, kEntries[1]);
  {
    auto held = env.OpenForBinary(swap, ByteAccess::kRead);
    EXPECT_EQ(files.ListEntries("queue.txt"), std::vector<std::string>{kTexts[1]});
    EXPECT_TRUE(env.Exists(swap));
  }
  // Once nobody holds it, it is taken for one that a taker left when it died.
  EXPECT_EQ(files.ListEntries("queue.txt"),
            (std::vector<std::string>{kTexts[0], kTexts[1]}));
  // The swap's entry came back ahead of the queue's, the swap is gone, and the ZOP log names it.
  EXPECT_FALSE(env.Exists(swap));
  EXPECT_NE(env.ReadFile(kZopLog).find("| !!! Swap [" + swap +
                                       "] left by a taker that died: entries put back"),
            std::string::npos);
}

// With no queue file, the swap takes its place whole. The file then holds both entries exactly,
// although ReadTopEntry only reads.
TEST_F(QueueRecovery, ASwapBesideAMissingQueueBecomesTheQueue) {
  env.WriteFile("C:\\Tmp\\ZOP.queue.txt.2.0.TMP", kEntries[0] + kEntries[1]);
  std::filesystem::remove(env.HostPath(kQueue));
  EXPECT_EQ(files.ReadTopEntry("queue.txt"), kTexts[0]);
  EXPECT_EQ(env.ReadFile(kQueue), kEntries[0] + kEntries[1]);
  EXPECT_TRUE(Swaps().empty());
}

TEST_F(QueueRecovery, OnlySwapsOfThisQueueAreTakenBack) {
  // The swaps of "queue.txt.1" and of "queue" look much alike.
  const std::string others[] = {"ZOP.queue.txt.1.2.3.TMP", "ZOP.queue.1.2.TMP",
                                "ZOP.queue.txt.x.2.TMP", "ZOP.queue.txt.1.TMP"};
  // Each of these names breaks the pattern of this queue's swaps in one part: an extra part,
  // another queue name, a part that is not a number, or a missing part.
  for (const std::string& name : others) env.WriteFile("C:\\Tmp\\" + name, kEntries[0]);
  files.WriteEntry("queue.txt", "new");
  // Three entries and "new": no other swap's "first" was taken in, and every such file stays.
  EXPECT_EQ(files.ListEntries("queue.txt").size(), 4u);
  for (const std::string& name : others) EXPECT_TRUE(env.Exists("C:\\Tmp\\" + name)) << name;
}

#ifndef _WIN32  // links, pipes, owners and modes of this host
// A link, a folder and, when running as root, another user's file stand under swap names. Each
// must be left in place and logged, the file the link points to must stay unchanged, and the take
// must still work on the queue alone.
TEST_F(QueueRecovery, NothingButAPlainFileOfOursIsTakenForASwap) {
  const std::string tmp = env.HostPath("C:\\Tmp");
  env.WriteFile("C:\\Data\\planted", std::string(kBanner) + "\r\nInjected\r\n");
  std::filesystem::create_symlink(env.HostPath("C:\\Data\\planted"),
                                  tmp + "/ZOP.queue.txt.1.1.TMP");
  std::filesystem::create_directory(tmp + "/ZOP.queue.txt.1.2.TMP");
  std::vector<std::string> planted = {"ZOP.queue.txt.1.1.TMP", "ZOP.queue.txt.1.2.TMP"};
  // Only root can give a file to another user id.
  if (::geteuid() == 0) {
    // Another user's file, where this test may make one.
    env.WriteFile("C:\\Tmp\\ZOP.queue.txt.1.3.TMP", std::string(kBanner) + "\r\nOther\r\n");
    ASSERT_EQ(::chown((tmp + "/ZOP.queue.txt.1.3.TMP").c_str(), 54321, 54321), 0);
    planted.push_back("ZOP.queue.txt.1.3.TMP");
  }
  const std::string before = env.ReadFile(kQueue);
  // Logging is on so that each swap left alone can be found in the log.
  files.StartInterfaceLog(false);
  EXPECT_EQ(files.ReadTopEntry("queue.txt"), kTexts[0]);
  files.DeleteTopEntry("queue.txt");
  EXPECT_EQ(env.ReadFile(kQueue), kEntries[1] + kEntries[2]);
  for (const std::string& name : planted) {
    // symlink_status looks at the name itself, so a link counts as present whatever it points to.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(tmp + "/" + name)))
        << name;
    EXPECT_NE(env.ReadFile(kZopLog).find("| !!! Swap [C:\\Tmp\\" + name +
                                         "] of C:\\Prog\\queue.txt left alone"),
              std::string::npos)
        << name;
  }
  EXPECT_EQ(env.ReadFile("C:\\Data\\planted"), std::string(kBanner) + "\r\nInjected\r\n");
}
#endif

#ifndef _WIN32  // links, pipes, owners and modes of this host
TEST_F(QueueRecovery, NamesTakenByAnythingAreNoFreeSwapNames) {
  // A link to nowhere and a folder where the first two candidates would be.
  const std::string tmp = env.HostPath("C:\\Tmp");
  std::filesystem::create_symlink(tmp + "/nowhere", tmp + "/ZOP.queue.txt.1.0.TMP");
  std::filesystem::create_directory(tmp + "/ZOP.queue.txt.2.0.TMP");
  // The random values are scripted so the names tried come in a fixed order. The first two are
  // taken by the link and the folder, so the third candidate is given.
  env.ScriptRandom({0.0, 0.0, 0.0});
  EXPECT_EQ(files.FreeSwapName(kQueue), "C:\\Tmp\\ZOP.queue.txt.3.0.TMP");
  // Scripted again so the take's own swap meets the same taken names; it must pass them by and
  // still finish.
  env.ScriptRandom({0.0, 0.0, 0.0});
  files.DeleteTopEntry("queue.txt");
  EXPECT_EQ(env.ReadFile(kQueue), kEntries[1] + kEntries[2]);
}
#endif

TEST_F(QueueRecovery, ATakeRemovesOnlyWhatItRead) {
  // On an empty queue a take gives "" and leaves the file empty.
  env.WriteFile(kQueue, "");
  EXPECT_EQ(files.TakeTopEntry("queue.txt"), "");
  EXPECT_EQ(env.ReadFile(kQueue), "");
  // Another program writes an entry while the take looks at the queue: the
  // take gives what it removes.
  bool written = false;
  // The hook runs when the take asks the queue's size, and it writes one entry, once. The take
  // must then give that entry and remove it, leaving the file empty.
  scripted.SetSizeHook([&](const std::string& path) {
    if (path != kQueue || written) return;
    written = true;
    env.WriteFile(kQueue, kEntries[0]);
  });
  EXPECT_EQ(files.TakeTopEntry("queue.txt"), kTexts[0]);
  EXPECT_TRUE(written);
  EXPECT_EQ(env.ReadFile(kQueue), "");
}

TEST_F(QueueRecovery, AnEntryNeverJoinsALineCutShort) {
  // What a queue holds before, and the line end a writer puts first.
  const std::pair<const char*, const char*> cases[] = {
      {"partial", "\r\n"}, {"x\r", "\r\n"}, {"--- Entry by ZOP", "\r\n"},
      {"A\r\n", ""},       {"", ""},
  };
  // A start that does not end in CR LF, even one ending in a bare CR or looking like a banner,
  // gets CR LF before the new banner. A start that ends in CR LF, or is empty, gets nothing.
  for (const auto& [start, line_end] : cases) {
    env.WriteFile(kQueue, start);
    files.WriteEntry("queue.txt", "B");
    EXPECT_EQ(env.ReadFile(kQueue),
              std::string(start) + line_end + kBanner + "\r\nB\r\n")
        << start;
  }
}

TEST_F(QueueRecovery, AWriteCutShortIsCutBack) {
  const std::string before = env.ReadFile(kQueue);
  // The first write fails with 1, 30 or all (-1) of its bytes landed. Each time the queue must be
  // back to exactly what it was, with no partial entry kept.
  for (const int64_t landing : {int64_t{1}, int64_t{30}, int64_t{-1}}) {
    env.faults().FailWriteAt(1, landing, ErrorKind::kIoError);
    EXPECT_THROW(files.WriteEntry("queue.txt", "lost"), Error) << landing;
    EXPECT_EQ(env.ReadFile(kQueue), before) << landing;
    env.ClearFaults();
  }
  // A later write still appends right after the original entries.
  files.WriteEntry("queue.txt", "B");
  EXPECT_EQ(env.ReadFile(kQueue), before + kBanner + "\r\nB\r\n");
}

#ifndef _WIN32  // links, pipes, owners and modes of this host
// A FIFO, a folder and a link to /dev/zero are not plain files. Every operation on them must throw
// kAccessDenied and leave the name where it was.
TEST_F(QueueRecovery, OnlyPlainFilesAreQueues) {
  const std::string prog = env.HostPath("C:\\Prog");
  ASSERT_EQ(::mkfifo((prog + "/fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(prog + "/folder");
  std::filesystem::create_symlink("/dev/zero", prog + "/zero");
  std::filesystem::create_symlink(env.HostPath(kQueue), prog + "/link");
  const std::pair<const char*, std::function<void(const std::string&)>> operations[] = {
      {"WriteEntry", [&](const std::string& n) { files.WriteEntry(n, "x"); }},
      {"ReadTopEntry", [&](const std::string& n) { files.ReadTopEntry(n); }},
      {"ListEntries", [&](const std::string& n) { files.ListEntries(n); }},
      {"DeleteTopEntry", [&](const std::string& n) { files.DeleteTopEntry(n); }},
      {"TakeTopEntry", [&](const std::string& n) { files.TakeTopEntry(n); }},
  };
  for (const char* name : {"fifo", "folder", "zero"}) {
    for (const auto& [what, run] : operations) {
      try {
        run(name);
        ADD_FAILURE() << what << " on " << name << " went through";
      } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::kAccessDenied) << what << " on " << name;
      }
    }
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(prog + "/" + name)));
  }
  // A queue that is a link is read and written through, never moved.
  EXPECT_EQ(files.ReadTopEntry("link"), kTexts[0]);
  // Deleting through the link throws instead of putting a new file where the link is. The link
  // stays, no swap is left, and the queue it points to is unchanged.
  EXPECT_THROW(files.DeleteTopEntry("link"), Error);
  EXPECT_TRUE(std::filesystem::is_symlink(prog + "/link"));
  EXPECT_TRUE(Swaps().empty());
  EXPECT_EQ(env.ReadFile(kQueue), kEntries[0] + kEntries[1] + kEntries[2]);
}
#endif

#ifndef _WIN32  // links, pipes, owners and modes of this host
TEST_F(QueueRecovery, ATakeKeepsTheQueuesMode) {
  // The take rewrites the queue, and for each of these modes the rewritten file must have the same
  // permission bits.
  for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0644}}) {
    env.WriteFile(kQueue, kEntries[0] + kEntries[1]);
    ASSERT_EQ(::chmod(env.HostPath(kQueue).c_str(), mode), 0);
    files.TakeTopEntry("queue.txt");
    struct stat st;
    ASSERT_EQ(::stat(env.HostPath(kQueue).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, mode);
  }
}
#endif

}  // namespace
}  // namespace kav::testing
