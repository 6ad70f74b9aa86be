// A databank that a rewrite holds in its swap file: readers and writers wait
// for it instead of answering from the empty or missing file; a swap that
// another user put there, or anything but a plain file, is never merged,
// followed or deleted; a rewrite keeps the databank's permissions and never
// replaces a link with a copy.
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "tests/databank/databank_fixture.h"

namespace kav::testing {
namespace {

constexpr const char* kName = "C:\\Prog\\s.cfg";
constexpr const char* kSwap = "C:\\Tmp\\DSP.Prog.s.cfg.TMP";
const std::map<std::string, std::string> kOld = {{"a", "1"}, {"b", "two"}, {"k", "v"}};
constexpr const char* kOldText = "a=1\r\nb=two\r\nk=v\r\n";

class HeldSwap : public DatabankTest {
 protected:
  void SetUp() override {
    SetUpDatabank(false);
    env.WriteFile(kName, kOldText);
  }
};

TEST_F(HeldSwap, ARewriteKilledWhileTheDatabankIsAsideIsNeverReadAsEmpty) {
  // The rewrite of k moves the databank to its swap, makes the new file and
  // writes it in one write: killed before the file is made, before the
  // write, halfway through it, and before the swap goes.
  const struct {
    const char* what;
    FileOp op;
    int nth;
    std::optional<int64_t> landing;
    bool read_whole;  // the databank holds all it held, without the swap
  } kills[] = {
      {"before the new file", FileOp::kOpen, 3, std::nullopt, false},
      {"before its write", FileOp::kWrite, 1, std::nullopt, false},
      {"halfway through its write", FileOp::kWrite, 1, 5, false},
      {"before the swap goes", FileOp::kDelete, 1, std::nullopt, true},
  };
  const std::pair<const char*, std::function<std::string(Databank&, const std::string&)>>
      readers[] = {
          {"Query", [](Databank& d, const std::string& k) { return d.Query(kName, k); }},
          {"ReadEntries",
           [](Databank& d, const std::string& k) {
             for (const DatabankEntry& e : d.ReadEntries(kName)) {
               if (e.Key == k) return e.Value;
             }
             return std::string();
           }},
          {"FindEntry",
           [](Databank& d, const std::string& k) {
             return d.FindEntry(kName, kOld.at(k)) == k ? kOld.at(k) : "";
           }},
      };
  for (const auto& kill : kills) {
    for (const auto& [reader_name, read] : readers) {
      const std::string trace = std::string(kill.what) + ", " + reader_name;
      env.WriteFile(kName, kOldText);
      std::filesystem::remove(env.HostPath(kSwap));
      {
        Databank writer(env);
        writer.InitDatabank();
        env.ResetCounts();
        env.faults().KillAt(kill.op, kill.nth, kill.landing);
        EXPECT_THROW(writer.Set(kName, "k", "a longer value"), Error) << trace;
      }
      ASSERT_TRUE(env.Exists(kSwap)) << trace;
      env.ResetCounts();
      Databank reader(env);
      for (const auto& [key, value] : kOld) {
        const std::string answer = read(reader, key);
        // The dead rewrite may have landed its new value of k whole.
        if (key == "k" && answer == "a longer value") continue;
        EXPECT_EQ(answer, value) << trace << ", key " << key;
      }
      // A reader that needed the swap took it back; one that did not left
      // it for the next write.
      if (!kill.read_whole) {
        EXPECT_FALSE(env.Exists(kSwap)) << trace;
      }
    }
  }
}

TEST_F(HeldSwap, AWriteBesideALeftSwapTakesItBackFirst) {
  // A rewrite died after making the new file, before writing it: an append
  // and an in-place write take the swap's lines back before they write.
  for (const auto& [key, value] : std::map<std::string, std::string>{
           {"new", "appended"}, {"b", "owt"}}) {
    env.WriteFile(kName, "");
    env.WriteFile(kSwap, kOldText);
    db.ClearCaches();
    db.Set(kName, key, value);
    EXPECT_FALSE(env.Exists(kSwap)) << key;
    for (const auto& [old_key, old_value] : kOld) {
      EXPECT_EQ(db.Query(kName, old_key), old_key == key ? value : old_value) << key;
    }
    EXPECT_EQ(db.Query(kName, key), value);
  }
}

#ifndef _WIN32  // links, pipes, owners and modes of this host
TEST_F(HeldSwap, NothingButAPlainFileOfOursIsTakenForASwap) {
  const std::string swap_host = env.HostPath(kSwap);
  env.WriteFile("C:\\Data\\planted", "Injected=evil\r\n");
  struct Planted {
    const char* what;
    std::function<void()> plant;
  };
  std::vector<Planted> planted = {
      {"a link", [&] { std::filesystem::create_symlink(env.HostPath("C:\\Data\\planted"),
                                                       swap_host); }},
      {"a folder", [&] { std::filesystem::create_directory(swap_host); }},
  };
  if (::geteuid() == 0) {
    planted.push_back({"another user's file", [&] {
                         env.WriteFile(kSwap, "Injected=evil\r\n");
                         ASSERT_EQ(::chown(swap_host.c_str(), 54321, 54321), 0);
                       }});
  }
  for (const Planted& p : planted) {
    env.WriteFile(kName, kOldText);
    p.plant();
    SetTick(0.5);
    try {
      db.Set(kName, "k", "a longer value");
      ADD_FAILURE() << p.what << ": the rewrite went through";
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), ErrorKind::kAccessDenied) << p.what;
    }
    scripted.SetClockHook(nullptr);
    EXPECT_EQ(env.ReadFile(kName), kOldText) << p.what;
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(swap_host)))
        << p.what;
    EXPECT_EQ(env.ReadFile("C:\\Data\\planted"), "Injected=evil\r\n") << p.what;
    EXPECT_NE(env.ReadFile(kLog).find("!!! Swap conflict [" + std::string(kSwap) +
                                      "] not a plain file of ours: left alone"),
              std::string::npos)
        << p.what;
    std::filesystem::remove_all(swap_host);
  }
}
#endif

#ifndef _WIN32  // links, pipes, owners and modes of this host
TEST_F(HeldSwap, ARewriteKeepsTheDatabanksMode) {
  for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0644}}) {
    env.WriteFile(kName, kOldText);
    ASSERT_EQ(::chmod(env.HostPath(kName).c_str(), mode), 0);
    // The new file, made and not yet written, when the swap is opened to be
    // copied.
    std::optional<mode_t> made;
    scripted.SetOpenHook([&](const std::string& path, const std::string& how) {
      struct stat st;
      if (path != kSwap || how != "binary" || made) return;
      if (::stat(env.HostPath(kName).c_str(), &st) == 0 && st.st_size == 0) {
        made = st.st_mode & 0777;
      }
    });
    db.Set(kName, "k", "a longer value");
    EXPECT_EQ(made, mode);
    struct stat st;
    ASSERT_EQ(::stat(env.HostPath(kName).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, mode);
    scripted.SetOpenHook(nullptr);
  }
}
#endif

#ifndef _WIN32  // links, pipes, owners and modes of this host
TEST_F(HeldSwap, ADatabankThatIsALinkIsWrittenThroughButNeverReplaced) {
  env.WriteFile("C:\\Data\\real.cfg", kOldText);
  std::filesystem::create_symlink(env.HostPath("C:\\Data\\real.cfg"),
                                  env.HostPath("C:\\Prog\\link.cfg"));
  const std::string link = "C:\\Prog\\link.cfg";
  db.Set(link, "new", "appended");
  db.Set(link, "b", "own");
  EXPECT_EQ(env.ReadFile("C:\\Data\\real.cfg"), "a=1\r\nb=own\r\nk=v\r\nnew=appended\r\n");
  try {
    db.Set(link, "k", "a longer value");
    ADD_FAILURE() << "a link was rewritten";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), ErrorKind::kAccessDenied);
  }
  EXPECT_TRUE(std::filesystem::is_symlink(env.HostPath(link)));
  EXPECT_EQ(db.Query(link, "k"), "v");
}
#endif

}  // namespace
}  // namespace kav::testing
