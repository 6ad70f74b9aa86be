#include "workbench/engine/crossover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "platform/env_wrapper.h"
#include "platform/error.h"
#include "tests/support/test_env.h"
#include "tests/workbench/engine/job_fixtures.h"
#include "workbench/engine/env_job_io.h"

namespace kav::engine {
namespace {

using testing::Entries;
using testing::MemoryIo;
using testing::RecordingObserver;
using Strings = std::vector<std::string>;

struct Finished {
  JobOutcome outcome;
  Strings seg_list1, seg_list2, linkage1, linkage2;
  std::string result, destination;
  RecordingObserver observer{false};
};

Finished RunJob(const std::string& file1, const std::string& file2, double split_code,
                CrossMode mode = CrossMode::kEverything,
                const std::string& destination = "", std::vector<double> coins = {}) {
  MemoryIo io;
  io.files["f1"] = file1;
  io.files["f2"] = file2;
  io.files["dest"] = destination;
  io.coins = std::move(coins);
  CrossoverJob job(JobInputs{"f1", "f2", "dest", split_code, mode});
  Finished done;
  done.outcome = job.Run(io, done.observer);
  done.seg_list1 = Entries(job.list(ListId::kSegList1));
  done.seg_list2 = Entries(job.list(ListId::kSegList2));
  done.linkage1 = Entries(job.list(ListId::kLinkage1));
  done.linkage2 = Entries(job.list(ListId::kLinkage2));
  done.result = job.result();
  done.destination = io.files["dest"];
  return done;
}

TEST(SplitByteTest, OnlyWholeValuesFrom0To255) {
  EXPECT_EQ(SplitByte(0), 0);
  EXPECT_EQ(SplitByte(255), 255);
  EXPECT_EQ(SplitByte(97), 'a');
  for (double code : {97.5, 300.0, -1.0, 255.5, -0.5, 256.0}) {
    EXPECT_EQ(SplitByte(code), std::nullopt) << code;
  }
}

TEST(SegmentingTest, ShapesOfSegments) {
  // S is the split byte ('S'); x, y are other bytes.
  const struct {
    std::string bytes;
    Strings segments;  // sorted
  } cases[] = {
      {"xSSyS", {"SyS", "xS"}},  // the second S starts the next segment
      {"SSSS", {"SS", "SS"}},
      {"S", {}},
      {"", {}},
      {"xyz", {}},       // no split byte: all remainder
      {"xSyz", {"xS"}},  // bytes after the last split byte are dropped
      {"bS aS AS", {" aS", " AS", "bS"}},
      {"BSaS", {"aS", "BS"}},  // letter case ignored in the order
  };
  for (const auto& c : cases) {
    const Finished done = RunJob(c.bytes, "", 'S');
    EXPECT_EQ(done.seg_list1, c.segments) << c.bytes;
  }
}

// The list of segments is reserved for one per split byte, counted sixteen
// bytes at a time: lengths around the sixteen-byte steps and the 255 steps
// a lane counts before it is summed, with split bytes everywhere, nowhere
// and at random. The segments themselves are those of a plain cut.
TEST(SegmentingTest, ReservedForEverySplitByte) {
  std::mt19937 random(3);
  for (const size_t size :
       {size_t{0}, size_t{15}, size_t{16}, size_t{17}, size_t{255 * 16},
        size_t{255 * 16 + 1}, size_t{2 * 255 * 16 + 37}, size_t{100000}}) {
    for (const int density : {0, 1, 3, 100}) {  // percent of split bytes
      std::string bytes(size, 'x');
      for (char& c : bytes) {
        if (static_cast<int>(random() % 100) < density) c = 'S';
      }
      const FilledSpanTable segments = Segments(bytes, 'S');
      EXPECT_EQ(segments.capacity(),
                static_cast<size_t>(std::count(bytes.begin(), bytes.end(), 'S')))
          << size << " bytes, " << density << " %";
      std::string joined;
      for (size_t i = 0; i < segments.size(); ++i) joined += segments[i];
      EXPECT_EQ(joined, bytes.substr(0, joined.size())) << size << " bytes, " << density;
    }
  }
}

TEST(LinkageTest, PairsConsumeAndSkipIdenticalPartners) {
  // File 1: aS, bS, cS (sorted). File 2: aS, xS. aS meets identical aS (no
  // pair, but consumed); bS meets xS; cS finds no 2-byte entry left.
  Finished done = RunJob("bSaScS", "xSaS", 'S');
  EXPECT_EQ(done.linkage1, (Strings{"bS"}));
  EXPECT_EQ(done.linkage2, (Strings{"xS"}));
  EXPECT_TRUE(done.seg_list2.empty());
  EXPECT_EQ(done.result, "xSaScS");
  EXPECT_EQ(done.destination, "xSaScS");

  // Lengths must match; unused file-2 segments stay in SegList2.
  done = RunJob("abS", "xSyzwS", 'S');
  EXPECT_TRUE(done.linkage1.empty());
  EXPECT_EQ(done.seg_list2, (Strings{"xS", "yzwS"}));
  EXPECT_EQ(done.result, "abS");
}

TEST(RecombineTest, EverythingReplacesEveryOccurrence) {
  // "aS" occurs three times (once inside "baS"): all become "zS".
  Finished done = RunJob("aSbaSaS", "zS", 'S');
  EXPECT_EQ(done.linkage1, (Strings{"aS"}));
  EXPECT_EQ(done.result, "zSbzSzS");
}

TEST(RecombineTest, RandomlyStopsAtTheFirstLosingToss) {
  // Coins: cross, cross, keep.
  Finished done = RunJob("aSaSaS", "zS", 'S', CrossMode::kRandomly, "", {0.1, 0.49, 0.5});
  EXPECT_EQ(done.result, "zSzSaS");
  // A pair whose segment is gone draws no coin.
  done = RunJob("aSaSaS", "zS", 'S', CrossMode::kRandomly, "", {0.9});
  EXPECT_EQ(done.result, "aSaSaS");
}

TEST(SplitCodeTest, CodesThatMatchNoByteCopyFile1) {
  const std::string file1 = std::string(
      "ab\xff"
      "cd\xff"
      "e",
      7);
  for (double code : {97.5, 300.0, -1.0}) {
    const Finished done =
        RunJob(file1, "zz\xff", code, CrossMode::kEverything, "old-bytes-here");
    EXPECT_TRUE(done.seg_list1.empty()) << code;
    EXPECT_EQ(done.destination, file1 + "es-here") << code;
  }
  // Split at 0 and at 255 both work.
  EXPECT_EQ(RunJob(std::string("a\0b\0", 4), "", 0).seg_list1.size(), 2u);
  EXPECT_EQ(RunJob(file1, "", 255).seg_list1, (Strings{"ab\xff", "cd\xff"}));
}

TEST(DestinationTest, WrittenFromTheFirstByteAndNotEmptied) {
  Finished done = RunJob("aSb", "zS", 'S', CrossMode::kEverything, "0123456789");
  EXPECT_EQ(done.destination, "zSb3456789");
  // An empty file 1 writes nothing: the old destination stays as it was.
  done = RunJob("", "zS", 'S', CrossMode::kEverything, "keep");
  EXPECT_EQ(done.destination, "keep");
  EXPECT_EQ(done.result, "");
}

TEST(IdenticalFilesTest, NothingLinkedResultIsFile1) {
  const std::string file = "hello\nworld\nHello\n";
  const Finished done = RunJob(file, file, '\n');
  EXPECT_EQ(done.seg_list1, done.seg_list1);
  EXPECT_EQ(done.seg_list1, (Strings{"hello\n", "Hello\n", "world\n"}));
  EXPECT_TRUE(done.linkage1.empty());
  EXPECT_TRUE(done.seg_list2.empty());
  EXPECT_EQ(done.result, file);
}

TEST(ProgressTest, ScaleAndFillPerPass) {
  // 2 + 2 bytes in, one pair, result of 2 bytes written.
  MemoryIo io;
  io.files = {{"f1", "aS"}, {"f2", "bS"}};
  RecordingObserver observer(true);
  CrossoverJob job(JobInputs{"f1", "f2", "dest", 'S', CrossMode::kEverything});
  ASSERT_TRUE(job.Run(io, observer).ok());
  Strings scales;
  for (const auto& e : observer.events) {
    if (e.rfind("scale", 0) == 0) scales.push_back(e);
  }
  EXPECT_EQ(scales, (Strings{"scale 4.000000", "scale 0.000000", "scale 2.000000",
                             "scale 0.000000", "scale 2.000000"}));
  // One yield per byte read (4), segment linked (1), byte copied (2), pair
  // (1), the crossed text (1) and byte written (2).
  EXPECT_EQ(observer.yields, 11);
  EXPECT_EQ(observer.last_fill, 2);
  EXPECT_EQ(io.seeds, 1);
}

TEST(FailureTest, UnreadableSourceEndsTheJobBeforeWriting) {
  for (const char* failing : {"f1", "f2"}) {
    for (bool open_fails : {true, false}) {
      MemoryIo io;
      io.files = {{"f1", "aS"}, {"f2", "bS"}, {"dest", "old"}};
      (open_fails ? io.unopenable : io.unsizeable).insert(failing);
      RecordingObserver observer(false);
      CrossoverJob job(JobInputs{"f1", "f2", "dest", 'S', CrossMode::kEverything});
      const JobOutcome outcome = job.Run(io, observer);
      ASSERT_TRUE(outcome.source_error.has_value()) << failing;
      EXPECT_EQ(outcome.source_error->kind(),
                open_fails ? ErrorKind::kAccessDenied : ErrorKind::kIoError);
      EXPECT_EQ(io.files["dest"], "old");
      EXPECT_TRUE(observer.events.empty());
    }
  }
  MemoryIo io;
  io.files = {{"f2", "bS"}};
  RecordingObserver observer(false);
  const JobOutcome outcome =
      CrossoverJob(JobInputs{"missing", "f2", "dest", 'S', CrossMode::kEverything})
          .Run(io, observer);
  ASSERT_TRUE(outcome.source_error.has_value());
  EXPECT_EQ(outcome.source_error->kind(), ErrorKind::kFileNotFound);
  EXPECT_EQ(io.files.count("dest"), 0u);
}

TEST(FailureTest, UnwritableDestinationStillRunsTheWritingPass) {
  MemoryIo io;
  io.files = {{"f1", "aSb"}, {"f2", "zS"}};
  io.unopenable.insert("dest");
  RecordingObserver observer(false);
  CrossoverJob job(JobInputs{"f1", "f2", "dest", 'S', CrossMode::kEverything});
  const JobOutcome outcome = job.Run(io, observer);
  ASSERT_TRUE(outcome.destination_error.has_value());
  EXPECT_FALSE(outcome.source_error.has_value());
  EXPECT_EQ(job.result(), "zSb");
  EXPECT_EQ(observer.last_scale, 3);
  EXPECT_EQ(observer.last_fill, 3);
}

TEST(LargeListsTest, PastSixteenBitPositions) {
  // 40,000 two-byte segments in each file.
  std::string file1, file2;
  for (int i = 0; i < 40000; ++i) {
    file1 += static_cast<char>('a' + i % 26);
    file1 += '\n';
    file2 += static_cast<char>('A' + i % 26);
    file2 += '\n';
  }
  const Finished done = RunJob(file1, file2, '\n');
  EXPECT_EQ(done.seg_list1.size(), 40000u);
  EXPECT_EQ(done.linkage1.size(), 40000u);
  EXPECT_EQ(done.seg_list1.front(), "a\n");
  EXPECT_EQ(done.seg_list1.back(), "z\n");
  // Pairs follow the sorted order: the first a\n meets the first A\n.
  EXPECT_EQ(done.linkage1.front(), "a\n");
  EXPECT_EQ(done.linkage2.front(), "A\n");
  EXPECT_EQ(done.result, file2);
}

// A source may hold more or fewer bytes than its size said when it was
// opened, while another program writes to it: the job reads what is there.
TEST(SourceSizeTest, ReadsWhatIsThereWhateverTheSizeSaid) {
  std::string file1, file2;
  for (int i = 0; i < 3000; ++i) {
    file1 += "ab" + std::to_string(i % 7) + "\n";
    file2 += "AB" + std::to_string(i % 5) + "\n";
  }
  const auto size = static_cast<int64_t>(file1.size());
  auto run = [&](std::optional<int64_t> reported) {
    MemoryIo io;
    io.files = {{"f1", file1}, {"f2", file2}, {"dest", ""}};
    if (reported) io.reported_sizes = {{"f1", *reported}, {"f2", *reported}};
    RecordingObserver observer(false, int64_t{1} << 20);
    CrossoverJob job(JobInputs{"f1", "f2", "dest", '\n', CrossMode::kEverything});
    EXPECT_TRUE(job.Run(io, observer).ok());
    return std::make_pair(io.files["dest"], Entries(job.list(ListId::kLinkage2)));
  };
  const auto expected = run(std::nullopt);
  ASSERT_EQ(expected.first.size(), file1.size());
  ASSERT_FALSE(expected.second.empty());
  for (const int64_t reported :
       {int64_t{0}, int64_t{1}, int64_t{4096}, size - 1, size + 1, 3 * size}) {
    EXPECT_EQ(run(reported), expected) << "size said " << reported;
  }
}

TEST(LargeSegmentsTest, SixteenMegabytesWithTheSplitByteOnlyAtTheEnd) {
  const size_t size = size_t{16} << 20;
  std::string file1(size, 'a'), file2(size, 'b');
  file1.back() = file2.back() = '\xff';
  MemoryIo io;
  io.files = {{"f1", file1}, {"f2", file2}};
  RecordingObserver observer(false, int64_t{1} << 30);
  CrossoverJob job(JobInputs{"f1", "f2", "dest", 255, CrossMode::kEverything});
  ASSERT_TRUE(job.Run(io, observer).ok());
  ASSERT_EQ(job.list(ListId::kLinkage1).size(), 1);
  EXPECT_EQ(job.list(ListId::kLinkage1).at(0).size(), size);
  EXPECT_TRUE(io.files["dest"] == file2);
  EXPECT_EQ(observer.last_fill, static_cast<double>(size));
}

// Through the Env: real files under temporary drives.
class EnvJobTest : public ::testing::Test {
 protected:
  JobOutcome Run(const std::string& file1, const std::string& file2,
                 const std::string& destination) {
    return RunOn(env_, file1, file2, destination);
  }
  static JobOutcome RunOn(Env& env, const std::string& file1, const std::string& file2,
                          const std::string& destination) {
    EnvJobIo io(env);
    RecordingObserver observer(false);
    CrossoverJob job(JobInputs{file1, file2, destination, 'S', CrossMode::kEverything});
    return job.Run(io, observer);
  }
  kav::testing::TestEnv env_;
};

TEST_F(EnvJobTest, DestinationEqualToFile1IsOverwrittenInPlace) {
  env_.WriteFile("C:\\one", "aSbS!");
  env_.WriteFile("C:\\two", "xSyS");
  ASSERT_TRUE(Run("C:\\one", "C:\\two", "C:\\one").ok());
  EXPECT_EQ(env_.ReadFile("C:\\one"), "xSyS!");
  EXPECT_EQ(env_.OpenFileCount(), 0);
}

TEST_F(EnvJobTest, File1EqualToFile2) {
  env_.WriteFile("C:\\one", "aSbS");
  ASSERT_TRUE(Run("C:\\one", "C:\\one", "C:\\out").ok());
  EXPECT_EQ(env_.ReadFile("C:\\out"), "aSbS");
}

TEST_F(EnvJobTest, DestinationFailures) {
  env_.WriteFile("C:\\one", "aSbS");
  env_.WriteFile("C:\\two", "xSyS");
  std::filesystem::create_directories(env_.HostPath("C:\\folder"));
  for (const char* destination : {"C:\\folder", "C:\\nofolder\\out", "Q:\\out"}) {
    const JobOutcome outcome = Run("C:\\one", "C:\\two", destination);
    EXPECT_FALSE(outcome.source_error.has_value()) << destination;
    EXPECT_TRUE(outcome.destination_error.has_value()) << destination;
  }
  // A write that fails part-way stops writing; the pass still ends.
  env_.FailAt(FileOp::kWrite, 1, ErrorKind::kIoError, true);
  const JobOutcome outcome = Run("C:\\one", "C:\\two", "C:\\out");
  EXPECT_TRUE(outcome.destination_error.has_value());
  EXPECT_EQ(env_.OpenFileCount(), 0);
}

// How much of the result reached the destination is in the outcome: what
// the file holds of it, also when a write failed with part of it landed.
TEST_F(EnvJobTest, OutcomeTellsHowMuchWasWritten) {
  // 100,000 bytes: the result goes out in more than one write.
  std::string one;
  while (one.size() < 100000) one += "aS";
  env_.WriteFile("C:\\one", one);
  env_.WriteFile("C:\\two", "bS");
  std::string result = one;
  for (size_t at = 0; at < result.size(); at += 2) result[at] = 'b';
  const struct {
    const char* what;
    int failing_write;  // 0: none fails
    int64_t landing;
    int64_t written;
  } cases[] = {
      {"every write lands", 0, 0, 100000},
      {"the first write fails at once", 1, 0, 0},
      {"the first write lands 6 bytes", 1, 6, 6},
      {"the second write lands 100 bytes", 2, 100, 65536 + 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(env_.HostPath("C:\\out"));
    env_.ResetCounts();
    if (c.failing_write > 0) {
      env_.faults().FailWriteAt(c.failing_write, c.landing, ErrorKind::kIoError);
    }
    const JobOutcome outcome = Run("C:\\one", "C:\\two", "C:\\out");
    EXPECT_EQ(outcome.destination_error.has_value(), c.failing_write > 0);
    EXPECT_EQ(outcome.destination_written, c.written);
    EXPECT_EQ(env_.ReadFile("C:\\out"), result.substr(0, static_cast<size_t>(c.written)));
  }
  EXPECT_EQ(env_.OpenFileCount(), 0);
}

// A file its user may write but not read: the host refuses every open of it
// that would read.
class WriteOnlyFileEnv : public EnvWrapper {
 public:
  WriteOnlyFileEnv(Env& target, std::string path)
      : EnvWrapper(&target), path_(std::move(path)) {}
  std::unique_ptr<ByteFile> OpenForBinary(const std::string& path,
                                          ByteAccess access) override {
    if (path == path_ && access != ByteAccess::kWrite) {
      throw Error(ErrorKind::kAccessDenied, path + ": may only be written");
    }
    return EnvWrapper::OpenForBinary(path, access);
  }

 private:
  const std::string path_;
};

TEST_F(EnvJobTest, ADestinationThatMayOnlyBeWrittenGetsTheResult) {
  env_.WriteFile("C:\\one", "aSbS!");
  env_.WriteFile("C:\\two", "xSyS");
  env_.WriteFile("C:\\out", "0123456789");
  WriteOnlyFileEnv env(env_, "C:\\out");
  const JobOutcome outcome = RunOn(env, "C:\\one", "C:\\two", "C:\\out");
  EXPECT_TRUE(outcome.ok());
  EXPECT_EQ(env_.ReadFile("C:\\out"), "xSyS!56789");
}

TEST_F(EnvJobTest, MissingSourceLeavesDestinationUntouched) {
  env_.WriteFile("C:\\two", "xSyS");
  const JobOutcome outcome = Run("C:\\missing", "C:\\two", "C:\\out");
  ASSERT_TRUE(outcome.source_error.has_value());
  EXPECT_EQ(outcome.source_error->kind(), ErrorKind::kFileNotFound);
  EXPECT_FALSE(env_.Exists("C:\\out"));
  EXPECT_EQ(env_.OpenFileCount(), 0);
}

}  // namespace
}  // namespace kav::engine
