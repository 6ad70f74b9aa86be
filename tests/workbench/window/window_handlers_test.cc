// The handlers of the inputs: display work and the value each one stores.
#include <QFont>
#include <climits>

#include "tests/workbench/window/window_fixture.h"

namespace kav::window {
namespace {

TEST_F(WindowTest, SplitCodeTakesItsCanonicalForm) {
  const struct {
    std::string typed;  // bytes
    std::string shown;
  } cases[] = {
      {"255", " 255"},
      {"007", " 7"},
      {"-3", "-3"},
      {"97.5", " 97.5"},
      {".5", " .5"},
      {"1e3", " 1000"},
      {"2.5x", " 2.5"},
      {"  12  ", " 12"},
      // A value of 0: the code of the first character that is not a blank.
      {"a", " 97"},
      {"0", " 48"},
      {" b c", " 98"},
      {"\xFF", " 255"},
      {"-0", " 45"},
      {"\x01", " 1"},
      {"\t", " 9"},
      // Nothing to take the code of: the text stays as it is.
      {"", ""},
      {" ", " "},
      {"   ", "   "},
      // Too big to read: that statement fails, the value stays 0, and the
      // first character's code is taken instead.
      {"1e999", " 49"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.typed));
    SetField("SplitCode", "x");  // a different text first, so this one is a change
    store_.stores.clear();
    SetField("SplitCode", c.typed);
    EXPECT_EQ(FieldBytes("SplitCode"), c.shown);
    // Every run of the chain stores the field's text as it stands then: the
    // final text.
    const std::vector<std::string> stored = store_.ValuesOf("Split code");
    ASSERT_FALSE(stored.empty());
    for (const std::string& value : stored) EXPECT_EQ(value, c.shown);
  }
}

TEST_F(WindowTest, TypingIntoSplitCodeKeepsItCanonical) {
  Show();
  QLineEdit* field = Field("SplitCode");
  field->clear();
  EXPECT_EQ(store_.ValuesOf("Split code").back(), "");  // emptying stores ""
  QTest::keyClicks(field, "a");
  EXPECT_EQ(FieldBytes("SplitCode"), " 97");
  EXPECT_EQ(store_.ValuesOf("Split code").back(), " 97");
  // Each keystroke is a change of its own: typing "1" onto " 97" gives 971.
  QTest::keyClicks(field, "1");
  EXPECT_EQ(FieldBytes("SplitCode"), " 971");
  QTest::keyClick(field, Qt::Key_Backspace);
  QTest::keyClick(field, Qt::Key_Backspace);
  QTest::keyClick(field, Qt::Key_Backspace);
  EXPECT_EQ(FieldBytes("SplitCode"), " ");
  EXPECT_EQ(store_.ValuesOf("Split code").back(), " ");
}

TEST_F(WindowTest, PathFieldsAreBoldByWhetherTheyNameAFile) {
  env_.WriteFile("C:\\data.txt", "x");
  MakeFolder("C:\\full");
  MakeFolder("C:\\empty");
  env_.WriteFile("C:\\full\\inner.txt", "x");
  env_.WriteFile("C:\\.hidden", "x");
  env_.WriteFile("C:\\empty\\.keep", "");  // a folder without plain files
  const struct {
    std::string path;
    bool source_bold;  // File1 and File2; Destination is the opposite
  } cases[] = {
      {"C:\\data.txt", true},     {"C:\\full", false},
      {"C:\\empty", false},       {"C:\\full\\", false},
      {"C:\\missing.txt", false}, {"C:\\.hidden", false},
      {"C:\\*.txt", true},        {"C:\\d?ta.*", true},
      {"C:\\*.none", false},      {"", false},
  };
  for (const char* name : {"File1", "File2", "Destination"}) {
    const bool source = std::string(name) != "Destination";
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(name) + " " + c.path.substr(0, 40));
      store_.stores.clear();
      SetField(name, c.path);
      EXPECT_EQ(Field(name)->font().bold(), source ? c.source_bold : !c.source_bold);
      const std::vector<std::string> stored = store_.ValuesOf(name);
      ASSERT_EQ(stored.size(), 1u);
      EXPECT_EQ(stored[0], FieldBytes(name));
    }
  }
  EXPECT_TRUE(env_.message_boxes().empty());
}

TEST_F(WindowTest, FailedSearchLeavesBoldnessAsItWas) {
  env_.WriteFile("C:\\data.txt", "x");
  for (const char* name : {"File1", "Destination"}) {
    for (const char* before : {"C:\\data.txt", "C:\\missing"}) {
      // No such drive; a name too long for the file system.
      for (const std::string& failing :
           {std::string("Q:\\data.txt"), std::string(32 * 1024, 'x')}) {
        SCOPED_TRACE(std::string(name) + " after " + before);
        SetField(name, before);
        const bool bold = Field(name)->font().bold();
        SetField(name, failing);
        EXPECT_EQ(Field(name)->font().bold(), bold);
        EXPECT_EQ(store_.ValuesOf(name).back(), FieldBytes(name));
        EXPECT_EQ(FieldBytes(name), failing.substr(0, 32767));  // a field holds 32767
      }
    }
  }
}

TEST_F(WindowTest, FailedStoreKeepsTheText) {
  class FailingStore : public workbench::SettingsStore {
   public:
    void Store(const std::string&, const std::string&) override {
      throw Error(ErrorKind::kAccessDenied, "Permission denied");
    }
  } failing;
  Window window(env_, failing);
  auto* field = window.findChild<QLineEdit*>("SplitCode");
  field->setText("a");
  EXPECT_EQ(field->text(), " 97");
  window.findChild<QRadioButton*>("xEverything")->click();
  EXPECT_TRUE(window.findChild<QRadioButton*>("xEverything")->isChecked());
}

TEST_F(WindowTest, CrossingModeClicks) {
  Show();
  auto* everything = Find<QRadioButton>("xEverything");
  auto* randomly = Find<QRadioButton>("Option2");
  QTest::mouseClick(everything, Qt::LeftButton);
  EXPECT_EQ(store_.ValuesOf("Cross"), std::vector<std::string>{"Everything"});
  QTest::mouseClick(randomly, Qt::LeftButton);
  EXPECT_EQ(store_.ValuesOf("Cross"),
            (std::vector<std::string>{"Everything", "Randomly"}));
  EXPECT_FALSE(everything->isChecked());
  // The program's own selection is a click too.
  everything->setChecked(true);
  EXPECT_EQ(store_.ValuesOf("Cross").back(), "Everything");
}

TEST_F(WindowTest, WindowStateStoredOnEveryResize) {
  Show();
  EXPECT_EQ(store_.ValuesOf("Window state").back(), "0");  // the first showing
  window_->setWindowState(Qt::WindowMinimized);
  EXPECT_EQ(store_.ValuesOf("Window state").back(), "1");
  window_->setWindowState(Qt::WindowNoState);
  EXPECT_EQ(store_.ValuesOf("Window state").back(), "0");
  window_->setWindowState(Qt::WindowMaximized);
  EXPECT_EQ(store_.ValuesOf("Window state").back(), "2");
  for (const std::string& value : store_.ValuesOf("Window state")) {
    EXPECT_TRUE(value == "0" || value == "1" || value == "2") << value;
  }
}

TEST_F(WindowTest, CloseWithoutJobDoesNotEndTheProcess) {
  bool unloaded = false;
  QObject::connect(window_.get(), &Window::unloading, [&] { unloaded = true; });
  Show();
  window_->close();
  EXPECT_TRUE(unloaded);
  EXPECT_EQ(exits_, 0);  // the event loop ends the program as usual
}

}  // namespace
}  // namespace kav::window
