// "Go": the job run through the window, with the window watching it.
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "tests/workbench/window/window_fixture.h"

namespace kav::window {
namespace {

using engine::ListId;
using Strings = std::vector<std::string>;

// Every file under the test's drive roots, to show that nothing was written.
std::set<std::string> FilesUnder(const testing::TestEnv& env) {
  std::set<std::string> files;
  for (char drive : {'C', 'D'}) {
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(env.DriveRoot(drive))) {
      files.insert(entry.path().string() + " " +
                   (entry.is_regular_file() ? std::to_string(entry.file_size()) : "dir"));
    }
  }
  return files;
}

class WindowJobTest : public WindowTest {
 protected:
  void SetInputs(const std::string& file1, const std::string& file2,
                 const std::string& destination, const std::string& split_code,
                 bool everything) {
    SetField("File1", file1);
    SetField("File2", file2);
    SetField("Destination", destination);
    SetField("SplitCode", split_code);
    Find<QRadioButton>(everything ? "xEverything" : "Option2")->setChecked(true);
  }
  QString Status() const { return Find<QLabel>("JobStatus")->text(); }
};

TEST_F(WindowJobTest, WholeJobShowsEveryPassAndWritesTheDestination) {
  Show();
  // Split at ';'. File 1's "ab;" meets an identical "ab;" first, which is
  // consumed without a pair; its "AB;" then meets "XY;".
  env_.WriteFile("C:\\one.txt", "ab;cd;xyz;AB;q\x01");
  env_.WriteFile("C:\\two.txt", "ab;XY;klm;zz;qq\x01qq;");
  env_.WriteFile("D:\\out.bin", "0123456789ABCDEFGHIJ");
  SetInputs("C:\\one.txt", "C:\\two.txt", "D:\\out.bin", "59", /*everything=*/true);
  ASSERT_EQ(FieldBytes("SplitCode"), " 59");

  Go();
  EXPECT_FALSE(window_->job_running());
  EXPECT_EQ(Entries(ListId::kSegList1), (Strings{"ab;", "AB;", "cd;", "xyz;"}));
  EXPECT_EQ(Entries(ListId::kSegList2), (Strings{"qq\x01qq;"}));
  EXPECT_EQ(Entries(ListId::kLinkage1), (Strings{"AB;", "cd;", "xyz;"}));
  EXPECT_EQ(Entries(ListId::kLinkage2), (Strings{"XY;", "zz;", "klm;"}));
  // Lists show one character per byte, control bytes as visible symbols.
  EXPECT_EQ(window_->list_box(ListId::kSegList2)->EntryText(0),
            QString::fromUtf8("qq\xE2\x98\xBAqq;"));

  const std::string result = "ab;zz;klm;XY;q\x01";
  EXPECT_EQ(Result()->bytes(), result);
  EXPECT_EQ(Result()->toPlainText(), QString::fromUtf8("ab;zz;klm;XY;q\xE2\x98\xBA"));
  // Old bytes past the shorter result stay.
  EXPECT_EQ(env_.ReadFile("D:\\out.bin"), result + "FGHIJ");
  EXPECT_EQ(env_.ReadFile("C:\\one.txt"), "ab;cd;xyz;AB;q\x01");

  // The writing pass was the last: scale = result length, filled, green.
  ProgressBar* bar = window_->bar();
  EXPECT_EQ(bar->scale(), 15);
  EXPECT_EQ(bar->fill(), 15);
  EXPECT_EQ(bar->fill_box()->width(), bar->width() - 2);
  EXPECT_EQ(bar->fill_box()->palette().color(QPalette::Window), QColor(0, 255, 0));
  EXPECT_EQ(bar->palette().color(QPalette::Window), QColor(0, 127, 0));

  EXPECT_TRUE(Status().isEmpty());
  EXPECT_TRUE(env_.message_boxes().empty());
  EXPECT_EQ(env_.OpenFileCount(), 0);
  // The job reads no setting and stores none.
  EXPECT_TRUE(store_.ValuesOf("Cross").size() == 1);
}

TEST_F(WindowJobTest, CrossRandomlyTossesTheCoin) {
  env_.WriteFile("C:\\one.txt", "aa;aa;");
  env_.WriteFile("C:\\two.txt", "bb;");  // one pair: aa; and bb;
  const struct {
    std::vector<double> draws;
    std::string result;
  } cases[] = {
      {{0.7}, "aa;aa;"},       // the first toss says no
      {{0.2, 0.9}, "bb;aa;"},  // one crossing, then no
      {{0.1, 0.3}, "bb;bb;"},  // both occurrences
  };
  for (const auto& c : cases) {
    env_.ScriptRandom(c.draws);
    SetInputs("C:\\one.txt", "C:\\two.txt", "C:\\out.txt", "59", /*everything=*/false);
    env_.WriteFile("C:\\out.txt", "");
    Go();
    EXPECT_EQ(Result()->bytes(), c.result);
    EXPECT_EQ(env_.ReadFile("C:\\out.txt"), c.result);
  }
  EXPECT_EQ(env_.seeds().size(), 3u);  // seeded anew by each job
}

TEST_F(WindowJobTest, SourceThatCannotBeOpenedEndsTheJobWithoutWriting) {
  env_.WriteFile("C:\\good.txt", "ab;cd;");
  MakeFolder("C:\\folder");
  env_.WriteFile("C:\\folder\\inside.txt", "x");
  const std::string bad_paths[] = {
      "C:\\missing.txt",           "C:\\folder", "C:\\*.txt", "Q:\\x.txt",
      std::string(32 * 1024, 'y'), "",
  };
  for (const std::string& bad : bad_paths) {
    for (bool first : {true, false}) {
      SCOPED_TRACE(bad.substr(0, 20) + (first ? " as file 1" : " as file 2"));
      SetInputs(first ? bad : "C:\\good.txt", first ? "C:\\good.txt" : bad, "C:\\out.txt",
                "59", true);
      const auto before = FilesUnder(env_);
      Go();
      EXPECT_EQ(FilesUnder(env_), before);
      EXPECT_FALSE(Status().isEmpty());  // the window says why
      // No list was cleared: they still show what they showed.
      EXPECT_EQ(Entries(ListId::kSegList1), Strings{"SegList1"});
      EXPECT_TRUE(Result()->bytes().empty());
    }
  }
  EXPECT_TRUE(env_.message_boxes().empty());
  EXPECT_EQ(env_.OpenFileCount(), 0);

  // The next job that can run clears the message.
  SetInputs("C:\\good.txt", "C:\\good.txt", "C:\\out.txt", "59", true);
  Go();
  EXPECT_TRUE(Status().isEmpty());
  EXPECT_EQ(env_.ReadFile("C:\\out.txt"), "ab;cd;");
}

TEST_F(WindowJobTest, TheStatusLineSaysWhichFieldIsEmptyAndKeepsItsBeginning) {
  env_.WriteFile("C:\\good.txt", "ab;cd;");
  const struct {
    const char* file1;
    const char* file2;
    const char* says;
  } cases[] = {
      {"", "C:\\good.txt", "Stopped, nothing written: File 1 is empty"},
      {"  ", "", "Stopped, nothing written: File 1 is empty"},
      {"C:\\good.txt", "", "Stopped, nothing written: File 2 is empty"},
  };
  for (const auto& c : cases) {
    SetInputs(c.file1, c.file2, "C:\\out.txt", "59", true);
    Go();
    EXPECT_EQ(Status(), c.says) << c.file1 << "|" << c.file2;
  }
  // A message too long for the line keeps its beginning and its end; the
  // tooltip has all of it.
  const std::string deep = "C:\\" + std::string(200, 'd') + "\\missing.txt";
  SetInputs(deep, "C:\\good.txt", "C:\\out.txt", "59", true);
  Go();
  const QLabel* status = Find<QLabel>("JobStatus");
  EXPECT_TRUE(Status().startsWith("Stopped, nothing written: ")) << Status().toStdString();
  EXPECT_TRUE(Status().contains(QChar(0x2026))) << Status().toStdString();
  EXPECT_TRUE(status->toolTip().contains(QString::fromStdString(std::string(200, 'd'))));
  EXPECT_LE(status->fontMetrics().horizontalAdvance(Status()),
            status->contentsRect().width());
  EXPECT_TRUE(status->alignment() & Qt::AlignLeft);
}

TEST_F(WindowJobTest, GoWithEveryFieldEmptyWritesNothing) {
  for (const char* name : {"File1", "File2", "Destination", "SplitCode"})
    SetField(name, "");
  const auto before = FilesUnder(env_);
  Go();
  EXPECT_EQ(FilesUnder(env_), before);
  EXPECT_TRUE(env_.message_boxes().empty());
  EXPECT_FALSE(Status().isEmpty());
}

TEST_F(WindowJobTest, DestinationThatCannotBeOpenedGetsNothing) {
  env_.WriteFile("C:\\one.txt", "ab;");
  env_.WriteFile("C:\\two.txt", "cd;");
  MakeFolder("C:\\folder");
  env_.WriteFile("C:\\folder\\x", "x");
  for (const std::string& bad : {std::string("C:\\folder"), std::string("C:\\out*.txt"),
                                 std::string("C:\\o?t.txt"), std::string("Q:\\out.txt"),
                                 std::string("C:\\nofolder\\out.txt"),
                                 std::string(32 * 1024, 'z'), std::string()}) {
    SCOPED_TRACE(bad.substr(0, 20));
    SetInputs("C:\\one.txt", "C:\\two.txt", bad, "59", true);
    const auto before = FilesUnder(env_);
    Go();
    EXPECT_EQ(FilesUnder(env_), before);
    EXPECT_EQ(Result()->bytes(), "cd;");  // the job still ran to its end
    // The writing pass shows that nothing was written, and the window says so.
    EXPECT_EQ(window_->bar()->scale(), 3);
    EXPECT_EQ(window_->bar()->fill(), 0);
    EXPECT_TRUE(Status().startsWith("Result not written: ")) << Status().toStdString();
  }
  EXPECT_TRUE(env_.message_boxes().empty());
}

// A destination the job cannot write, from the start or part-way: the
// window says why and how far the writing got, the bar stands where the
// writing stopped, and the file holds what reached it.
TEST_F(WindowJobTest, DestinationFailuresAreSaidAndShown) {
  const std::string old_bytes = "0123456789ABCDEFGHIJ";
  const std::string small_result = "ab;zz;klm;XY;q\x01";  // as in the whole job above
  std::string big_one, big_result;
  for (int i = 0; i < 25000; ++i) {
    big_one += "abc;";
    big_result += "xyz;";
  }
  MakeFolder("C:\\folder");
  env_.WriteFile("C:\\folder\\inside.txt", "x");
  env_.WriteFile("C:\\big.txt", big_one);
  env_.WriteFile("C:\\xyz.txt", "xyz;");

  enum class Setup { kReadOnly, kNone, kDiskFull };
  const struct {
    const char* what;
    const char* destination;
    bool big;  // 100,000 bytes, written in more than one piece
    Setup setup;
    int failing_write;
    int64_t landing;
    const char* says;  // the whole status, as its tooltip holds it
    int64_t written;   // the bar's fill, and the result's bytes on disk
    bool exists_after;
  } cases[] = {
      {"no write permission", "C:\\ro.bin", false, Setup::kReadOnly, 0, 0,
       "Result not written: C:\\ro.bin: Permission denied", 0, true},
      {"a folder", "C:\\folder", false, Setup::kNone, 0, 0,
       "Result not written: C:\\folder: not a plain file", 0, true},
      {"a missing folder", "C:\\nofolder\\out.bin", false, Setup::kNone, 0, 0,
       "Result not written: C:\\nofolder\\out.bin: No such file or directory", 0, false},
      {"a disk full at the first write", "C:\\out.bin", false, Setup::kDiskFull, 1, 0,
       "Result not written: C:\\out.bin: injected failure", 0, true},
      {"a disk full after 6 bytes", "C:\\out.bin", false, Setup::kDiskFull, 1, 6,
       "Result written only in part, 6 of 15 bytes: C:\\out.bin: injected failure", 6,
       true},
      {"a disk full in the second piece", "C:\\out.bin", true, Setup::kDiskFull, 2, 100,
       "Result written only in part, 65636 of 100000 bytes: C:\\out.bin: injected "
       "failure",
       65636, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string result = c.big ? big_result : small_result;
    env_.WriteFile("C:\\one.txt", "ab;cd;xyz;AB;q\x01");
    env_.WriteFile("C:\\two.txt", "ab;XY;klm;zz;qq\x01qq;");
    std::filesystem::remove(env_.HostPath("C:\\out.bin"));
    if (c.setup != Setup::kNone) env_.WriteFile(c.destination, old_bytes);
    if (c.setup == Setup::kReadOnly) {
      // No write bit: the host refuses it, as Windows does a read-only file,
      // also to root.
      std::filesystem::permissions(env_.HostPath(c.destination),
                                   std::filesystem::perms::owner_read);
    }
    SetInputs(c.big ? "C:\\big.txt" : "C:\\one.txt",
              c.big ? "C:\\xyz.txt" : "C:\\two.txt", c.destination, "59", true);
    env_.ResetCounts();
    if (c.setup == Setup::kDiskFull) {
      env_.faults().FailWriteAt(c.failing_write, c.landing, ErrorKind::kIoError);
    }
    Go();
    env_.ResetCounts();

    // The lists and the result are there, as after any job.
    EXPECT_EQ(Result()->bytes(), result);
    EXPECT_FALSE(Entries(ListId::kSegList1).empty());

    const QLabel* status = Find<QLabel>("JobStatus");
    EXPECT_EQ(status->toolTip().toStdString(), c.says);
    const QString begins = QString::fromLatin1(c.says).left(20);
    EXPECT_TRUE(Status().startsWith(begins)) << Status().toStdString();

    ProgressBar* bar = window_->bar();
    EXPECT_EQ(bar->scale(), static_cast<double>(result.size()));
    EXPECT_EQ(bar->fill(), static_cast<double>(c.written));
    EXPECT_LT(bar->fill_box()->width(), bar->contentsRect().width());
    EXPECT_NE(bar->fill_box()->palette().color(QPalette::Window), QColor(0, 255, 0));

    if (!c.exists_after) {
      EXPECT_FALSE(env_.Exists(c.destination));
    } else if (c.setup == Setup::kNone) {
      EXPECT_TRUE(std::filesystem::is_directory(env_.HostPath(c.destination)));
    } else {
      // What reached the file, over the old bytes, and the old bytes beyond.
      const std::string on_disk = env_.ReadFile(c.destination);
      const auto written = static_cast<size_t>(c.written);
      EXPECT_EQ(on_disk.substr(0, written), result.substr(0, written));
      EXPECT_EQ(on_disk.substr(written),
                old_bytes.substr(std::min(written, old_bytes.size())));
    }
  }
  EXPECT_TRUE(env_.message_boxes().empty());
  EXPECT_EQ(env_.OpenFileCount(), 0);

  // The next job that writes clears the message and fills the bar.
  SetInputs("C:\\one.txt", "C:\\two.txt", "C:\\new.bin", "59", true);
  Go();
  EXPECT_TRUE(Status().isEmpty());
  EXPECT_EQ(env_.ReadFile("C:\\new.bin"), small_result);
  EXPECT_EQ(window_->bar()->fill(), window_->bar()->scale());
}

TEST_F(WindowJobTest, PassWithoutWorkEndsWithAFullBar) {
  // An empty file 1: no segments, nothing to link or write.
  env_.WriteFile("C:\\empty.txt", "");
  env_.WriteFile("C:\\two.txt", "cd;ef;");
  SetInputs("C:\\empty.txt", "C:\\two.txt", "C:\\new.txt", "59", true);
  Go();
  EXPECT_TRUE(env_.Exists("C:\\new.txt"));
  EXPECT_EQ(env_.ReadFile("C:\\new.txt"), "");
  ProgressBar* bar = window_->bar();
  EXPECT_EQ(bar->fill(), bar->scale());
  EXPECT_EQ(bar->fill_box()->palette().color(QPalette::Window), QColor(0, 255, 0));
  EXPECT_EQ(bar->palette().color(QPalette::Window), QColor(0, 127, 0));
}

TEST_F(WindowJobTest, GoIsIgnoredDuringAJobWhoseInputsWereTakenAtItsStart) {
  std::string big;
  for (int i = 0; i < 200000; ++i) big += "abcd;";
  env_.WriteFile("C:\\one.txt", big);
  env_.WriteFile("C:\\two.txt", "wxyz;");
  SetInputs("C:\\one.txt", "C:\\two.txt", "C:\\out.txt", "59", true);
  env_.ResetCounts();
  Go();
  const int opens_of_one_job = env_.CallCount(FileOp::kOpen);
  env_.DeleteFile("C:\\out.txt");
  env_.ResetCounts();

  bool ran_inside = false;
  QTimer::singleShot(0, window_.get(), [&] {
    ran_inside = window_->job_running();
    // Edits are stored as always but change nothing of this job.
    SetField("File1", "C:\\two.txt");
    SetField("Destination", "C:\\other.txt");
    SetField("SplitCode", "100");
    Find<QRadioButton>("Option2")->setChecked(true);
    Go();
  });
  Go();
  ASSERT_TRUE(ran_inside) << "the job never let the event loop run";
  EXPECT_EQ(store_.ValuesOf("Destination").back(), "C:\\other.txt");
  EXPECT_FALSE(env_.Exists("C:\\other.txt"));
  std::string crossed;
  for (int i = 0; i < 200000; ++i) crossed += "wxyz;";
  EXPECT_EQ(env_.ReadFile("C:\\out.txt"), crossed);
  // The second press started no job inside the first.
  EXPECT_EQ(env_.CallCount(FileOp::kOpen), opens_of_one_job);
}

TEST_F(WindowJobTest, ViewsFollowTheJobWhileItRuns) {
  Show();
  std::string big;
  for (int i = 0; i < 200000; ++i) big += "abcd;";
  env_.WriteFile("C:\\one.txt", big);
  env_.WriteFile("C:\\two.txt", "wxyz;");
  SetInputs("C:\\one.txt", "C:\\two.txt", "C:\\out.txt", "59", true);
  // Every byte reported: the job lasts a few of the window's event slices.
  window_->SetStepsPerReport(1);
  ListBox* seg_list1 = List("SegList1");
  QWidget* fill = Find("PrB");
  int64_t rows_seen = 0;
  int widest_fill = 0, polls = 0;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!window_->job_running()) return;
    ++polls;
    rows_seen = std::max(rows_seen, seg_list1->RowCount());
    widest_fill = std::max(widest_fill, fill->width());
    // The lists catch up every tenth of a second: until they have, the job
    // is made to last that long, as it would on a slower machine or a
    // larger file. An optimised build ends it sooner otherwise.
    if (rows_seen == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  });
  poll.start(1);
  Go();
  ASSERT_GT(polls, 0) << "the job never let the event loop run";
  // The views learnt of the entries and the bar moved before the job ended.
  EXPECT_GT(rows_seen, 0);
  EXPECT_GT(widest_fill, 1);
  EXPECT_EQ(seg_list1->RowCount(), 200000);
}

TEST_F(WindowJobTest, ListsHoldMoreThan32767Entries) {
  Show();
  std::string one, two;
  for (int i = 0; i < 40000; ++i) {
    one += "x\n";
    two += "y\n";
  }
  env_.WriteFile("C:\\one.txt", one);
  env_.WriteFile("C:\\two.txt", two);
  SetInputs("C:\\one.txt", "C:\\two.txt", "C:\\out.txt", "10", true);
  Go();
  EXPECT_EQ(List("SegList1")->RowCount(), 40000);
  EXPECT_EQ(List("SegList2")->RowCount(), 0);
  ListBox* linkage1 = List("Linkage1");
  ListBox* linkage2 = List("Linkage2");
  ASSERT_EQ(linkage1->RowCount(), 40000);
  EXPECT_EQ(Entries(ListId::kLinkage2).back(), "y\n");
  linkage1->SelectRow(39999);
  EXPECT_EQ(linkage2->SelectedRow(), 39999);
  EXPECT_EQ(env_.ReadFile("C:\\out.txt"), two);
}

class LinkageTest : public WindowJobTest {
 protected:
  void RunJob(const std::string& one, const std::string& two) {
    env_.WriteFile("C:\\one.txt", one);
    env_.WriteFile("C:\\two.txt", two);
    SetInputs("C:\\one.txt", "C:\\two.txt", "C:\\out.txt", "59", true);
    Go();
  }
  void ClickRow(ListBox* list, int row) {
    const QRect rect = list->RowRect(row);
    ASSERT_TRUE(rect.isValid());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
  }
  static int64_t Selected(ListBox* list) { return list->SelectedRow().value_or(-1); }
};

TEST_F(LinkageTest, ClickSelectsThePartnerInTheOtherList) {
  Show();
  RunJob("a;b;c;", "x;y;z;");
  ListBox* linkage1 = List("Linkage1");
  ListBox* linkage2 = List("Linkage2");
  ASSERT_EQ(linkage1->RowCount(), 3);
  int changes1 = 0, changes2 = 0;
  QObject::connect(linkage1, &ListBox::SelectionChanged, [&] { ++changes1; });
  QObject::connect(linkage2, &ListBox::SelectionChanged, [&] { ++changes2; });

  ClickRow(linkage1, 1);
  EXPECT_EQ(Selected(linkage2), 1);
  EXPECT_EQ(changes1, 1);  // the partner's handler found its entry selected
  EXPECT_EQ(changes2, 1);

  linkage2->verticalScrollBar()->setValue(linkage2->verticalScrollBar()->maximum());
  ClickRow(linkage2, 2);
  EXPECT_EQ(Selected(linkage1), 2);
  EXPECT_EQ(Selected(linkage2), 2);
  EXPECT_EQ(changes1, 2);
  EXPECT_EQ(changes2, 2);
}

TEST_F(LinkageTest, ClickOnAnEmptyAreaChangesNothing) {
  Show();
  RunJob("a;", "x;");
  ListBox* linkage1 = List("Linkage1");
  ListBox* linkage2 = List("Linkage2");
  // Before any selection, and then with the pair selected.
  for (int round = 0; round < 2; ++round) {
    const int64_t before2 = Selected(linkage2);
    QTest::mouseClick(linkage1->viewport(), Qt::LeftButton, {},
                      QPoint(5, linkage1->viewport()->height() - 3));
    EXPECT_EQ(Selected(linkage2), before2);
    ClickRow(linkage2, 0);
    EXPECT_EQ(Selected(linkage1), 0);
  }
}

using WindowDeathTest = WindowJobTest;

TEST_F(WindowDeathTest, ClosingDuringAJobEndsTheProgramKeepingWrittenBytes) {
  // The child must write into this test's drives, so it is a fork of this
  // process rather than a fresh one.
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::string big = BigSource();
  env_.WriteFile("C:\\big.bin", big);
  EXPECT_EXIT(
      {
        Window window(env_, store_);
        CloseDuringABigJob(window, env_, static_cast<double>(big.size()));
        std::_Exit(3);  // the job ended before the window was closed
      },
      ::testing::ExitedWithCode(0), "");
  ExpectTheBytesWrittenSoFar(env_, big);
}

}  // namespace
}  // namespace kav::window
