// The start-up, the settings loading and the shutdown on the test Env, with a
// recording stand-in for the window.
#include "workbench/core/start_up.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

#include <filesystem>

#include "platform/data_dir.h"
#include "platform/env_wrapper.h"
#include "platform/text.h"
#include "tests/support/read_only_folder_env.h"
#include "tests/support/test_env.h"

namespace kav::testing {
namespace {

using workbench::InputField;
using workbench::WindowState;

// Records what the start-up does to the window and, as the window's events
// would, stores each change.
class RecordingView : public workbench::ProgramView {
 public:
  // The store is held by reference and must outlive the view.
  explicit RecordingView(workbench::SettingsStore& store) : store_(store) {}

  // Each setter records its call and stores the value, as the window's change events would, so
  // after StartUp the settings databank holds what the view shows. A field missing from keys makes
  // at() throw.
  void SetFieldText(InputField field, const std::string& text) override {
    static const std::map<InputField, const char*> keys = {
        {InputField::kFile1, "File1"},
        {InputField::kFile2, "File2"},
        {InputField::kDestination, "Destination"},
        {InputField::kSplitCode, "Split code"}};
    fields[field] = text;
    calls.push_back(std::string(keys.at(field)) + "=" + text);
    store_.Store(keys.at(field), text);
  }
  void SetWindowState(WindowState new_state) override {
    state = new_state;
    // The state is recorded and stored as the enum's integer. In these tests 0 is kNormal, 1 is
    // kMinimized and 2 is kMaximized.
    calls.push_back("state=" + std::to_string(static_cast<int>(new_state)));
    store_.Store("Window state", std::to_string(static_cast<int>(new_state)));
  }
  WindowState GetWindowState() const override { return state; }
  void SelectCrossEverything(bool value) override {
    everything = value;
    calls.push_back(value ? "everything" : "randomly");
    store_.Store("Cross", value ? "Everything" : "Randomly");
  }
  // The caption is kept but not added to calls, so the checks on call order leave it out.
  void SetCaption(const std::string& text) override { caption = text; }
  void Show() override {
    shown = true;
    calls.push_back("show");
  }

  // The starting texts are the window's design texts, "C:\" and " 255". A field whose read fails
  // keeps its design text.
  std::map<InputField, std::string> fields = {{InputField::kFile1, "C:\\"},
                                              {InputField::kFile2, "C:\\"},
                                              {InputField::kDestination, "C:\\"},
                                              {InputField::kSplitCode, " 255"}};
  WindowState state = WindowState::kNormal;
  // Stays empty until SelectCrossEverything runs, so a test can tell "no selection" apart from
  // "Cross randomly".
  std::optional<bool> everything;
  std::string caption;
  bool shown = false;
  std::vector<std::string> calls;

 private:
  workbench::SettingsStore& store_;
};

class StartUpTest : public ::testing::Test {
 protected:
  // A fixed clock makes every time stamp in the logs and in STATUS exact.
  StartUpTest() { env.SetNow(DateTime{2024, 12, 11, 22, 17, 5}); }

  // Splits a log at each CRLF. For text that ends in CRLF, "a\r\nb\r\n" gives "a" and "b", with no
  // empty last line; an empty file gives no lines.
  std::vector<std::string> LogLines(const std::string& log) {
    std::vector<std::string> lines;
    const std::string text = env.ReadFile("C:\\Prog\\" + log);
    for (size_t start = 0; start < text.size();) {
      const size_t end = text.find("\r\n", start);
      lines.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }

  // The members are built in this order, each after what it refers to: services uses env, settings
  // uses both, and view stores into settings.
  TestEnv env;
  Services services{env};
  workbench::Settings settings{env, services.databank()};
  RecordingView view{settings};
};

// Each FileLoc entry points into C:\Prog, where STATUS and the settings databank are then written.
// The window state is set before the fields, and Show comes last.
TEST_F(StartUpTest, FirstStartOnAnEmptyDrive) {
  workbench::StartUp(services, settings, view);
  EXPECT_EQ(env.ReadFile("C:\\FileLoc"),
            "Temporary path=C:\\Prog\r\n"
            "STATUS=C:\\Prog\\STATUS\r\n"
            "Vetrix settings=C:\\Prog\\Vetrix.cfg\r\n");
  EXPECT_EQ(env.ReadFile("C:\\Prog\\STATUS"),
            "Vetrix running=Yes\r\n"
            "Vetrix last login date=12-11-2024\r\n"
            "Vetrix last login time=22:17:05\r\n"
            "Vetrix path=C:\\Prog\\Vetrix.EXE\r\n"
            "Vetrix ID=KAV True Vetrix Algorithm v100\r\n"
            "Vetrix Author=Vetrix, written by the KAV workbench team\r\n");
  // No settings yet: empty fields, "Cross randomly", a normal window; and
  // what the window shows is what the settings hold.
  EXPECT_EQ(view.calls,
            (std::vector<std::string>{"state=0", "File1=", "File2=", "Destination=",
                                      "Split code=", "randomly", "show"}));
  EXPECT_EQ(view.caption, "KAV True Vetrix Algorithm v100");
  // The test expects the empty field texts to leave no line, so only the window state and the
  // cross option appear.
  EXPECT_EQ(env.ReadFile("C:\\Prog\\Vetrix.cfg"), "Window state=0\r\nCross=Randomly\r\n");
  EXPECT_EQ(
      LogLines("STATUS.log"),
      (std::vector<std::string>{
          "12-11-2024 22:17:05| Located STATUS databank in [C:\\Prog\\STATUS]",
          "12-11-2024 22:17:05| Determined if [Fexor] is installed as [False]",
          "12-11-2024 22:17:05| ",
          "12-11-2024 22:17:05| Registered application [Vetrix] at "
          "[C:\\Prog\\Vetrix.EXE]",
          "12-11-2024 22:17:05| Registered additional information (ID) for [Vetrix]: "
          "[KAV True Vetrix Algorithm v100]",
          "12-11-2024 22:17:05| Registered additional information (Author) for "
          "[Vetrix]: [Vetrix, written by the KAV workbench team]"}));
  // The second line is a time stamp followed only by spaces.
  EXPECT_EQ(LogLines("ZOP_use.log"),
            (std::vector<std::string>{"12-11-2024 22:17:05| Innitialized interface file "
                                      "access with tempdir [C:\\Prog]",
                                      "12-11-2024 22:17:05|    "}));
  // The databank log only has to hold the start line somewhere, not at a fixed place.
  const std::vector<std::string> databank_log = LogLines("Database_IO.log");
  EXPECT_NE(std::find(databank_log.begin(), databank_log.end(),
                      "12-11-2024 22:17:05| Innitialized databank access with tempdir "
                      "[C:\\Prog], runpath [C:\\Prog]"),
            databank_log.end());
}

// ReadOnlyFolderEnv refuses new files in C:\Prog, and DataDirEnv sends the program's files to the
// user folder on D:. Both wrap env, so the two runs share one drive.
TEST_F(StartUpTest, AProgramFolderThatCannotBeWrittenLeavesTheFilesToTheUserFolder) {
  // An installed program: its folder refuses new files, and its own files go
  // to the user's folder, two runs in a row. STATUS still knows it by the
  // program file's path, and relative names still lie beside that file.
  const std::string user_folder =
      (std::filesystem::path(env.DriveRoot('D')) / "state" / "vetrix").string();
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    ReadOnlyFolderEnv read_only(env, "C:\\Prog");
    DataDirEnv installed(&read_only, user_folder);
    Services program(installed);
    workbench::Settings loaded(installed, program.databank());
    RecordingView shown(loaded);
    workbench::StartUp(program, loaded, shown);
    // Only run 1 types into File1. Run 2 must find the value loaded from the settings in the user
    // folder.
    if (run == 1) shown.SetFieldText(InputField::kFile1, "C:\\one.txt");
    EXPECT_EQ(shown.fields[InputField::kFile1], "C:\\one.txt");
    // The run path stays the program folder even though every file went to D:.
    EXPECT_EQ(program.databank().DatabankRunPath(), "C:\\Prog");
    workbench::ShutDown(program);
  }
  EXPECT_EQ(env.ReadFile("C:\\FileLoc"),
            "Temporary path=D:\\state\\vetrix\r\n"
            "STATUS=D:\\state\\vetrix\\STATUS\r\n"
            "Vetrix settings=D:\\state\\vetrix\\Vetrix.cfg\r\n");
  EXPECT_NE(env.ReadFile("D:\\state\\vetrix\\STATUS").find(
                "Vetrix path=C:\\Prog\\Vetrix.EXE\r\n"),
            std::string::npos);
  EXPECT_NE(env.ReadFile("D:\\state\\vetrix\\Vetrix.cfg").find("File1=C:\\one.txt\r\n"),
            std::string::npos);
  // The second run started the logs afresh where the first wrote them.
  for (const char* log : {"Database_IO.log", "Database_IO.log.x", "ZOP_use.log",
                          "ZOP_use.log.x", "STATUS.log"}) {
    EXPECT_TRUE(env.Exists(std::string("D:\\state\\vetrix\\") + log)) << log;
  }
  // Nothing at all was created in the program folder on the host.
  EXPECT_TRUE(std::filesystem::is_empty(env.HostPath("C:\\Prog")));
}

// As " everything " shows, surrounding spaces and lower case still select Everything, and any
// other Cross text, empty included, means Randomly. State 1 shows as minimized and Show is not
// called. "7" falls back to normal, and "1.5" gives maximized.
TEST_F(StartUpTest, ARestartShowsEveryInputOfTheLastRun) {
  const struct {
    const char* cross;
    const char* state;
    bool everything;
    WindowState window;
    bool shown;
  } cases[] = {
      {"Everything", "0", true, WindowState::kNormal, true},
      {" everything ", "1", true, WindowState::kMinimized, false},
      {"Randomly", "2", false, WindowState::kMaximized, true},
      {"anything", "7", false, WindowState::kNormal, true},
      {"", "1.5", false, WindowState::kMaximized, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cross);
    TestEnv test_env;
    // FileLoc points the settings to a file on D: whose name holds a space.
    test_env.WriteFile("C:\\FileLoc", "Vetrix settings=D:\\My settings.cfg\r\n");
    test_env.WriteFile(
        "D:\\My settings.cfg",
        std::string("File1=C:\\a.bin\r\nFile2=C:\\b.bin\r\nDestination=C:\\c\r\n"
                    "Split code=255\r\nCross=") +
            c.cross + "\r\nWindow state=" + c.state + "\r\n");
    Services restarted(test_env);
    workbench::Settings loaded(test_env, restarted.databank());
    RecordingView shown(loaded);
    workbench::StartUp(restarted, loaded, shown);
    EXPECT_EQ(loaded.ConfigDatabank(), "D:\\My settings.cfg");
    EXPECT_EQ(shown.fields[InputField::kFile1], "C:\\a.bin");
    EXPECT_EQ(shown.fields[InputField::kFile2], "C:\\b.bin");
    EXPECT_EQ(shown.fields[InputField::kDestination], "C:\\c");
    EXPECT_EQ(shown.fields[InputField::kSplitCode], "255");
    EXPECT_EQ(shown.everything, c.everything);
    EXPECT_EQ(shown.state, c.window);
    EXPECT_EQ(shown.shown, c.shown);
    // Read before either option is selected: a stored "Everything" stays.
    Services reader(test_env);
    EXPECT_TRUE(EqualKeys(reader.databank().Query("D:\\My settings.cfg", "Cross"),
                          c.everything ? "Everything" : "Randomly"));
  }
}

// The settings are loaded directly, without StartUp, through a databank built over the failing
// wrapper.
TEST_F(StartUpTest, AFailedReadKeepsTheDesignTextAMissingKeyEmptiesTheField) {
  env.WriteFile("C:\\FileLoc", "Vetrix settings=C:\\s.cfg\r\n");
  env.WriteFile("C:\\s.cfg", "File1=C:\\one\r\nFile2=C:\\two\r\n");
  // The settings databank's third read fails: File1's, after the window
  // state's read and the scan of its store.
  struct FailSecondRead : EnvWrapper {
    using EnvWrapper::EnvWrapper;
    std::unique_ptr<LineReader> OpenForInput(const std::string& path) override {
      // Only opens of C:\s.cfg are counted. The third one throws as an access denial.
      if (path == "C:\\s.cfg" && ++reads == 3) {
        throw Error(ErrorKind::kAccessDenied, path + ": injected failure");
      }
      return EnvWrapper::OpenForInput(path);
    }
    int reads = 0;
  } failing(&env);
  // The databank reads through failing, so its opens are counted.
  Databank bank(failing);
  workbench::Settings loaded(failing, bank);
  RecordingView shown(loaded);
  loaded.Load(shown);
  // File1 keeps its design text after the failed read, and File2 is read. Destination and Split
  // code are absent from the file, so both become empty.
  EXPECT_EQ(shown.fields[InputField::kFile1], "C:\\");
  EXPECT_EQ(shown.fields[InputField::kFile2], "C:\\two");
  EXPECT_EQ(shown.fields[InputField::kDestination], "");
  EXPECT_EQ(shown.fields[InputField::kSplitCode], "");
}

// Loading does not create the settings file's folder. Every field ends empty, "Cross randomly" is
// selected and the window is still shown.
TEST_F(StartUpTest, ASettingsPointerToAMissingFolder) {
  env.WriteFile("C:\\FileLoc", "Vetrix settings=C:\\Gone\\s.cfg\r\n");
  workbench::StartUp(services, settings, view);
  EXPECT_EQ(settings.ConfigDatabank(), "C:\\Gone\\s.cfg");
  for (const auto& [field, text] : view.fields) EXPECT_EQ(text, "");
  EXPECT_EQ(view.everything, false);
  EXPECT_TRUE(view.shown);
  EXPECT_FALSE(env.Exists("C:\\Gone"));
}

TEST_F(StartUpTest, FailingLogStartsLeaveTheirLogsOffAndTheStartGoesOn) {
  env.WriteFile("C:\\Prog\\STATUS.log", "old");
  // The first delete fails, the one that would start STATUS.log afresh. Status logging turns off
  // while databank logging stays on.
  env.FailAt(FileOp::kDelete, 1, ErrorKind::kAccessDenied);  // STATUS.log's
  workbench::StartUp(services, settings, view);
  EXPECT_FALSE(services.status().StatusLogging());
  EXPECT_TRUE(services.databank().DatabankLogging());
  // The old log stays untouched, and STATUS is still written: the query below reads "Vetrix
  // running" as Yes.
  EXPECT_EQ(env.ReadFile("C:\\Prog\\STATUS.log"), "old");
  EXPECT_TRUE(view.shown);
  services.databank().ClearCaches();
  EXPECT_EQ(services.databank().Query("C:\\Prog\\STATUS", "Vetrix running"), "Yes");
}

// ShutDown sets "Vetrix running" to No and writes the unregistering as the last STATUS.log line.
TEST_F(StartUpTest, ShutDownRecordsThatVetrixNoLongerRuns) {
  workbench::StartUp(services, settings, view);
  workbench::ShutDown(services);
  services.databank().ClearCaches();
  EXPECT_EQ(services.databank().Query("C:\\Prog\\STATUS", "Vetrix running"), "No");
  EXPECT_EQ(LogLines("STATUS.log").back(),
            "12-11-2024 22:17:05| Unregistered application [Vetrix]");
  // A failing shutdown is swallowed.
  env.FailAt(FileOp::kOpen, 1, ErrorKind::kAccessDenied, true);
  // This second ShutDown runs with the first open set to fail. It must return without throwing, or
  // the test fails.
  workbench::ShutDown(services);
}

}  // namespace
}  // namespace kav::testing
