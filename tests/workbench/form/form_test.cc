// The window's handlers on the test Env, with controls that draw nothing:
// the same behaviour every skin shows, on every host.
#include "workbench/form/form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/recording_store.h"
#include "tests/support/test_env.h"
#include "tests/workbench/form/recording_controls.h"

namespace kav::form {
namespace {

using engine::ListId;
using Strings = std::vector<std::string>;

class FormTest : public ::testing::Test {
 protected:
  FormTest() : form_(env_, store_, controls_, [this] { return clock_ns_ += 1'000'000; }) {
    controls_.Attach(&form_);
  }

  testing::TestEnv env_;
  testing::RecordingStore store_;
  RecordingControls controls_;
  int64_t clock_ns_ = 0;  // a millisecond passes at each reading
  Form form_;
};

TEST_F(FormTest, FieldsShowWhetherTheyNameAFileAndStoreTheirText) {
  env_.WriteFile("C:\\Data\\a.txt", "x");
  const struct {
    InputField field;
    const char* key;
    const char* text;
    bool bold;
  } cases[] = {
      {InputField::kFile1, "File1", "C:\\Data\\a.txt", true},
      {InputField::kFile1, "File1", "C:\\Data\\missing.txt", false},
      {InputField::kFile1, "File1", "C:\\Data", false},  // a folder is no file
      {InputField::kFile2, "File2", "c:\\data\\A.TXT", true},
      // The destination is bold while it names no file yet.
      {InputField::kDestination, "Destination", "C:\\Data\\new.bin", true},
      {InputField::kDestination, "Destination", "C:\\Data\\a.txt", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    controls_.Type(c.field, c.text);
    EXPECT_EQ(controls_.Bold(c.field), c.bold);
    EXPECT_EQ(store_.ValuesOf(c.key).back(), c.text);
  }
  // A search that fails (no such drive) leaves the boldness as it was, and
  // the text is stored all the same.
  for (const char* before : {"C:\\Data\\a.txt", "C:\\missing"}) {
    controls_.Type(InputField::kFile1, before);
    const bool bold = controls_.Bold(InputField::kFile1);
    controls_.Type(InputField::kFile1, "Q:\\a.txt");
    EXPECT_EQ(controls_.Bold(InputField::kFile1), bold) << before;
    EXPECT_EQ(store_.ValuesOf("File1").back(), "Q:\\a.txt");
  }
}

TEST_F(FormTest, SplitCodeTakesItsCanonicalForm) {
  const struct {
    std::string typed;
    std::string shown;
  } cases[] = {
      {"255", " 255"}, {"007", " 7"},   {"-3", "-3"},     {"1e3", " 1000"},
      {"a", " 97"},    {"0", " 48"},    {"\xFF", " 255"}, {"", ""},
      {"   ", "   "},  {"1e999", " 49"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.typed));
    controls_.Type(InputField::kSplitCode, "x");
    store_.stores.clear();
    controls_.Type(InputField::kSplitCode, c.typed);
    EXPECT_EQ(controls_.FieldText(InputField::kSplitCode), c.shown);
    const Strings stored = store_.ValuesOf("Split code");
    ASSERT_FALSE(stored.empty());
    for (const std::string& value : stored) EXPECT_EQ(value, c.shown);
  }
}

TEST_F(FormTest, OptionsLinkageListsAndTheWindowState) {
  // Selecting an option is a Click, also when it is selected already.
  form_.SelectCrossEverything(true);
  form_.SelectCrossEverything(true);
  form_.SelectCrossEverything(false);
  EXPECT_EQ(store_.ValuesOf("Cross"), (Strings{"Everything", "Everything", "Randomly"}));

  form_.SetWindowState(WindowState::kMaximized);
  form_.SetWindowState(WindowState::kMaximized);  // no change, nothing stored
  EXPECT_EQ(store_.ValuesOf("Window state"), (Strings{"2"}));

  // A job with two pairs, then a click in either linkage list selects the
  // same position in the other.
  env_.WriteFile("C:\\one", "ab;cd;");
  env_.WriteFile("C:\\two", "XY;ZW;");
  controls_.Type(InputField::kFile1, "C:\\one");
  controls_.Type(InputField::kFile2, "C:\\two");
  controls_.Type(InputField::kDestination, "C:\\out");
  controls_.Type(InputField::kSplitCode, ";");
  form_.GoClicked();
  ASSERT_EQ(controls_.RowCount(Linkage::kLinkage1), 2);
  controls_.Click(Linkage::kLinkage1, 1);
  EXPECT_TRUE(controls_.RowSelected(Linkage::kLinkage2, 1));
  EXPECT_EQ(controls_.scrolled_to[1], 1);
  controls_.Click(Linkage::kLinkage2, 0);
  EXPECT_TRUE(controls_.RowSelected(Linkage::kLinkage1, 0));
}

TEST_F(FormTest, GoRunsTheJobIntoTheControlsAndTheDestination) {
  env_.WriteFile("C:\\one.txt", "ab;cd;xyz;AB;q\x01");
  env_.WriteFile("C:\\two.txt", "ab;XY;klm;zz;qq\x01qq;");
  env_.WriteFile("D:\\out.bin", "0123456789ABCDEFGHIJ");
  controls_.Type(InputField::kFile1, "C:\\one.txt");
  controls_.Type(InputField::kFile2, "C:\\two.txt");
  controls_.Type(InputField::kDestination, "D:\\out.bin");
  controls_.Type(InputField::kSplitCode, "59");
  form_.SelectCrossEverything(true);
  form_.SetStepsPerReport(1);
  form_.GoClicked();

  EXPECT_FALSE(form_.job_running());
  EXPECT_EQ(controls_.Entries(ListId::kSegList1), (Strings{"ab;", "AB;", "cd;", "xyz;"}));
  EXPECT_EQ(controls_.Entries(ListId::kSegList2), (Strings{"qq\x01qq;"}));
  EXPECT_EQ(controls_.Entries(ListId::kLinkage1), (Strings{"AB;", "cd;", "xyz;"}));
  EXPECT_EQ(controls_.Entries(ListId::kLinkage2), (Strings{"XY;", "zz;", "klm;"}));
  const std::string result = "ab;zz;klm;XY;q\x01";
  EXPECT_EQ(controls_.result, result);
  EXPECT_EQ(env_.ReadFile("D:\\out.bin"), result + "FGHIJ");
  EXPECT_EQ(controls_.bar_scales.back(), 15);
  EXPECT_EQ(controls_.bar_fill, 15);
  EXPECT_EQ(controls_.jobs_ended, 1);
  EXPECT_EQ(controls_.status, "");
  // The events ran during the job, paced by the clock (a millisecond a
  // reading here), not at every step.
  EXPECT_GT(controls_.event_runs, 0);
  EXPECT_LT(controls_.event_runs, controls_.list_events);
}

TEST_F(FormTest, AJobThatCannotReadASourceSaysWhy) {
  env_.WriteFile("C:\\one", "ab;");
  const struct {
    const char* file1;
    const char* file2;
    const char* status;
  } cases[] = {
      {"", "C:\\one", "Stopped, nothing written: File 1 is empty"},
      {"C:\\one", "  ", "Stopped, nothing written: File 2 is empty"},
      {"C:\\missing", "C:\\one", "Stopped, nothing written: C:\\missing: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    controls_.Type(InputField::kFile1, c.file1);
    controls_.Type(InputField::kFile2, c.file2);
    controls_.Type(InputField::kDestination, "C:\\out");
    form_.GoClicked();
    EXPECT_EQ(controls_.status.substr(0, std::string(c.status).size()), c.status);
    EXPECT_FALSE(env_.Exists("C:\\out"));
  }
}

TEST_F(FormTest, ClosingTheWindowDuringAJobKeepsWhatWasWrittenAndEnds) {
  const std::string big(1 << 16, 'a');
  const double size = static_cast<double>(big.size());
  env_.WriteFile("C:\\big", big);
  controls_.Type(InputField::kFile1, "C:\\big");
  controls_.Type(InputField::kFile2, "C:\\big");
  controls_.Type(InputField::kDestination, "C:\\out");
  controls_.Type(InputField::kSplitCode, "300");
  form_.SetStepsPerReport(1);
  int shutdowns = 0;
  form_.SetUnloadHandler([&] { ++shutdowns; });
  // The user closes the window once the writing pass is a quarter through;
  // the recording controls cannot end the process, so the job goes on.
  controls_.during_events = [&] {
    if (!form_.unloaded() && controls_.bar_scales.size() == 5 &&
        controls_.bar_fill >= size / 4) {
      form_.Unloading();
      EXPECT_TRUE(controls_.exited);
      // What was written reached the file before the program ended.
      EXPECT_GE(env_.ReadFile("C:\\out").size(), big.size() / 4 - 4096);
    }
  };
  form_.GoClicked();
  EXPECT_TRUE(form_.unloaded());
  EXPECT_EQ(shutdowns, 1);
  EXPECT_TRUE(controls_.exited);
}

}  // namespace
}  // namespace kav::form
