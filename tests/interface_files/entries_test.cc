/*
 * Tests for the queue files behind InterfaceFiles: WriteEntry puts the banner line and the text at
 * the end of the queue, ReadTopEntry gives the top entry with a line end on its last line, and
 * DeleteTopEntry removes it through a swap file named with a hex counter and a random part. Each
 * test starts from the fixture's fixed clock and C:\Tmp swap folder, and checks the file text, the
 * log lines and that no swap is left. ListEntries must give what repeated read-and-delete would
 * take, and a queue cut at any length still reads as whole entries.
 */
#include <gtest/gtest.h>

#include "tests/interface_files/interface_files_fixture.h"

namespace kav::testing {
namespace {

using InterfaceEntries = InterfaceFilesTest;

TEST_F(InterfaceEntries, WriteReadDeleteWithTheirLogLines) {
  SetUpFiles();
  // 0.5 * 4095 = 2047.5, to the even 2048 = 800 in hex; 0.6 gives 2457 = 999.
  env.ScriptRandom({0.5, 0.6});
  files.WriteEntry("queue.txt", "A");
  files.WriteEntry("queue.txt", "B");
  EXPECT_EQ(env.ReadFile(kQueue),
            std::string(kBanner) + "\r\nA\r\n" + kBanner + "\r\nB\r\n");
  // The top entry is everything up to the next separator line, without the banner.
  EXPECT_EQ(files.ReadTopEntry("queue.txt"), "A\r\n");
  files.DeleteTopEntry("queue.txt");
  EXPECT_EQ(env.ReadFile(kQueue), std::string(kBanner) + "\r\nB\r\n");
  EXPECT_EQ(files.ReadTopEntry("queue.txt"), "B\r\n");
  files.DeleteTopEntry("queue.txt");
  // Deleting the last entry leaves an empty file rather than removing it.
  EXPECT_EQ(env.ReadFile(kQueue), "");
  EXPECT_EQ(files.ReadTopEntry("queue.txt"), "");
  // A read and a delete on the empty queue neither fail nor log anything: the log below has only
  // two Read and two Deleted lines.
  files.DeleteTopEntry("queue.txt");
  EXPECT_EQ(env.ReadFile(kQueue), "");
  // Each delete removes its swap file once the queue is rewritten.
  EXPECT_TRUE(Swaps().empty());
  EXPECT_EQ(env.seeds(), (std::vector<double>{80225.25, 80225.25, 80225.25}));
  EXPECT_EQ(LogMessages(),
            "Wrote down (C:\\Prog\\queue.txt, 1):\r\n"
            " --- Entry by ZOP Default on 12-11-2024 22:17:05.25| A\r\n"
            "Wrote down (C:\\Prog\\queue.txt, 1):\r\n"
            " --- Entry by ZOP Default on 12-11-2024 22:17:05.25| B\r\n"
            "Read (C:\\Prog\\queue.txt, 1): [A\r\n]\r\n"
            "Deleted top entry from C:\\Prog\\queue.txt, 1, swap "
            "C:\\Tmp\\ZOP.queue.txt.1.800.TMP, 2\r\n"
            "Read (C:\\Prog\\queue.txt, 1): [B\r\n]\r\n"
            "Deleted top entry from C:\\Prog\\queue.txt, 1, swap "
            "C:\\Tmp\\ZOP.queue.txt.1.999.TMP, 2\r\n");
}

TEST_F(InterfaceEntries, BlankNamesAndTextsWriteNothing) {
  SetUpFiles();
  const std::pair<const char*, const char*> cases[] = {
      {"queue.txt", "   "}, {"queue.txt", ""}, {"   ", "text"}, {"", "text"}};
  // A blank name or a blank text makes WriteEntry do nothing at all, not even log.
  for (const auto& [name, text] : cases) files.WriteEntry(name, text);
  EXPECT_FALSE(env.Exists(kQueue));
  // A blank name reads as empty rather than failing as a missing queue does.
  EXPECT_EQ(files.ReadTopEntry("  "), "");
  EXPECT_EQ(LogMessages(), "");
}

TEST_F(InterfaceEntries, TheSeparatorRule) {
  SetUpFiles(false);
  // The banner plus its CR LF.
  const size_t kBannerLine = std::string(kBanner).size() + 2;
  const struct {
    const char* what;
    std::string file;
    std::string top;
    std::string after_delete;
  } cases[] = {
      {"a text line starting with --- cuts the entry",
       std::string(kBanner) + "\r\none\r\n---two\r\nthree\r\n", "one\r\n",
       "---two\r\nthree\r\n"},
      {"lines before the first separator belong to the top entry",
       std::string("stray\r\n") + kBanner + "\r\nA\r\n" + kBanner + "\r\nB\r\n",
       "stray\r\nA\r\n", std::string(kBanner) + "\r\nB\r\n"},
      {"one separator: read whole, emptied", std::string(kBanner) + "\r\nA\r\nmore\r\n",
       "A\r\nmore\r\n", ""},
      {"no separator at all", "just text\r\nno end", "just text\r\nno end\r\n", ""},
      {"an empty top entry", std::string(kBanner) + "\r\n" + kBanner + "\r\nB\r\n", "",
       std::string(kBanner) + "\r\nB\r\n"},
      {"a last line without its end",
       std::string(kBanner) + "\r\nA\r\n" + kBanner + "\r\nB", "A\r\n",
       std::string(kBanner) + "\r\nB\r\n"},
      {"a CR LF across the reads of 64 KiB",
       std::string(kBanner) + "\r\n" + std::string(65535 - kBannerLine, 'a') + "\r\n" +
           kBanner + "\r\nB\r\n",
       std::string(65535 - kBannerLine, 'a') + "\r\n",
       std::string(kBanner) + "\r\nB\r\n"},
      {"a lone LF or CR is part of its line, and starts no separator",
       std::string(kBanner) + "\r\nx\n---y\rz\r\n" + kBanner + "\r\nB\nC\r\n",
       "x\n---y\rz\r\n", std::string(kBanner) + "\r\nB\nC\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    env.WriteFile(kQueue, c.file);
    EXPECT_EQ(files.ReadTopEntry("queue.txt"), c.top);
    // After each delete the file holds what came after the top entry, and an unended last line
    // gains its CR LF.
    files.DeleteTopEntry("queue.txt");
    EXPECT_EQ(env.ReadFile(kQueue), c.after_delete);
  }
  EXPECT_TRUE(Swaps().empty());
}

// The same queue is taken once by read-and-delete and once listed; both must agree, including the
// stray lines joined to the first entry and the trailing empty line kept as an entry of its own.
TEST_F(InterfaceEntries, ListEntriesGivesWhatTheTakerWouldTake) {
  SetUpFiles(false);
  env.WriteFile(kQueue, std::string("stray\r\n") + kBanner + "\r\nA\r\n" + kBanner +
                            "\r\nB1\r\nB2\r\n" + kBanner + "\r\n\r\n");
  std::vector<std::string> taken;
  while (env.ReadFile(kQueue) != "") {
    taken.push_back(files.ReadTopEntry("queue.txt"));
    files.DeleteTopEntry("queue.txt");
  }
  env.WriteFile(kQueue, std::string("stray\r\n") + kBanner + "\r\nA\r\n" + kBanner +
                            "\r\nB1\r\nB2\r\n" + kBanner + "\r\n\r\n");
  EXPECT_EQ(files.ListEntries("queue.txt"), taken);
  EXPECT_EQ(taken, (std::vector<std::string>{"stray\r\nA\r\n", "B1\r\nB2\r\n", "\r\n"}));
}

// Unlike a blank name, a queue name that resolves to no file fails with kFileNotFound in both read
// and delete.
TEST_F(InterfaceEntries, MissingQueueFails) {
  SetUpFiles(false);
  for (auto op : {+[](InterfaceFiles& f) { f.ReadTopEntry("none.txt"); },
                  +[](InterfaceFiles& f) { f.DeleteTopEntry("none.txt"); }}) {
    try {
      op(files);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), ErrorKind::kFileNotFound);
    }
  }
}

TEST_F(InterfaceEntries, FreeSwapNameCountsInHexOnTakenNames) {
  SetUpFiles(false);
  env.WriteFile(kQueue, "x");
  std::vector<double> randoms;
  for (int i = 1; i <= 10; ++i) randoms.push_back(0.0);
  env.ScriptRandom(randoms);
  // With every random draw 0.0 the random part is 0, so counters 1 to 9 are taken and the next
  // free one is A, hex for 10.
  for (int i = 1; i <= 9; ++i) {
    env.WriteFile("C:\\Tmp\\ZOP.queue.txt." + std::to_string(i) + ".0.TMP", "");
  }
  EXPECT_EQ(files.FreeSwapName(kQueue), "C:\\Tmp\\ZOP.queue.txt.A.0.TMP");
  // The name as the file system gives it; a missing file's name as written.
  env.ScriptRandom({1.0 - 1e-9});
  EXPECT_EQ(files.FreeSwapName("C:\\Prog\\QUEUE.TXT"),
            "C:\\Tmp\\ZOP.queue.txt.1.FFF.TMP");
  env.ScriptRandom({0.25});
  // 0.25 * 4095 = 1023.75, to 1024 = 400 in hex.
  EXPECT_EQ(files.FreeSwapName("C:\\Prog\\Other.q"), "C:\\Tmp\\ZOP.Other.q.1.400.TMP");
}

// Only one CR LF is removed from each end before the spaces, so a doubled line end keeps one, and
// a lone CR LF gives an empty text.
TEST(CleanEntryText, OneLineEndEachSideThenSpaces) {
  const std::pair<const char*, const char*> cases[] = {
      {"  hello  \r\n", "hello"},
      {"\r\n\r\nx\r\n\r\n", "\r\nx\r\n"},
      {"\r\n  a\r\nb  \r\n", "a\r\nb"},
      {"", ""},
      {"\r\n", ""},
  };
  for (const auto& [text, clean] : cases) EXPECT_EQ(CleanEntryText(text), clean) << text;
}

}  // namespace
}  // namespace kav::testing

namespace kav::testing {
namespace {

// Every prefix of three whole entries, from empty to complete, is listed, read and deleted.
TEST_F(InterfaceEntries, AFileCutAtEveryLengthReadsWholeEntriesOrALastPartOne) {
  SetUpFiles(false);
  const std::vector<std::string> texts = {"one\r\n", "two a\r\ntwo b\r\n", "three\r\n"};
  std::string whole;
  for (const std::string& text : texts) whole += std::string(kBanner) + "\r\n" + text;
  for (size_t length = 0; length <= whole.size(); ++length) {
    SCOPED_TRACE(length);
    const std::string cut = whole.substr(0, length);
    env.WriteFile(kQueue, cut);
    const std::vector<std::string> entries = files.ListEntries("queue.txt");
    ASSERT_LE(entries.size(), texts.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      if (i + 1 < entries.size()) {
        EXPECT_EQ(entries[i], texts[i]);
      } else {
        // The last may be cut, within its text or within the banner after
        // it (a banner cut short of "---" reads as text); a cut line gets
        // its line end when read.
        const std::string part = entries[i].substr(0, entries[i].size() - 2);
        const std::string may_follow = texts[i] + kBanner;
        EXPECT_TRUE(entries[i] == texts[i] || may_follow.starts_with(part) ||
                    (i == 0 && std::string(kBanner).starts_with(part)))
            << entries[i];
      }
    }
    const std::string top = files.ReadTopEntry("queue.txt");
    EXPECT_EQ(top, entries.empty() ? "" : entries.front());
    files.DeleteTopEntry("queue.txt");
    const std::string rest = env.ReadFile(kQueue);
    // The remainder is a tail of the cut text, either as is or once the line end that the delete
    // added to an unended last line is taken off.
    EXPECT_TRUE(cut.ends_with(rest) || cut.ends_with(rest.substr(0, rest.size() - 2)));
    // A delete removes exactly one entry and leaves the rest listable.
    EXPECT_EQ(files.ListEntries("queue.txt").size(),
              entries.empty() ? 0 : entries.size() - 1);
  }
  EXPECT_TRUE(Swaps().empty());
}

}  // namespace
}  // namespace kav::testing
