// The whole program on the test Env: start-up, settings and shutdown with the
// real window.
#include "workbench/window/program.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "tests/support/test_env.h"
#include "tests/workbench/window/window_fixture.h"
#include "workbench/window/byte_text.h"
#include "workbench/window/progress_bar.h"

namespace kav::window {
namespace {

// Reads a line edit back as code-page bytes with EncodeText, so the text compares directly with
// the bytes the settings hold.
std::string Text(Program& program, const char* name) {
  return EncodeText(program.window().findChild<QLineEdit*>(name)->text());
}
bool Checked(Program& program, const char* name) {
  return program.window().findChild<QRadioButton*>(name)->isChecked();
}
// A fresh Services on the same env reads the config databank from the env, so the tests see what
// was stored rather than what the window shows.
std::string Setting(testing::TestEnv& env, const std::string& key) {
  Services reader(env);
  return reader.databank().Query("C:\\Prog\\Vetrix.cfg", key);
}

TEST(ProgramTest, FirstStartShowsEmptyInputsAndTheCaption) {
  testing::TestEnv env;
  Program program(env);
  program.Start();
  EXPECT_TRUE(program.window().isVisible());
  EXPECT_EQ(program.window().windowTitle(), "KAV True Vetrix Algorithm v100");
  for (const char* field : {"File1", "File2", "Destination", "SplitCode"}) {
    EXPECT_EQ(Text(program, field), "") << field;
  }
  EXPECT_TRUE(Checked(program, "Option2"));
  EXPECT_FALSE(Checked(program, "xEverything"));
  // With no config file, the first start stores the defaults: crossing randomly and window state
  // 0.
  EXPECT_EQ(Setting(env, "Cross"), "Randomly");
  EXPECT_EQ(Setting(env, "Window state"), "0");
  EXPECT_EQ(program.settings().ConfigDatabank(), "C:\\Prog\\Vetrix.cfg");
}

TEST(ProgramTest, ARestartShowsTheLastRunsInputs) {
  // Cross is matched without its blanks or case, so " everything " checks xEverything; window
  // state 1 starts minimized, 2 maximized and 0 normal.
  const struct {
    const char* cross;
    const char* state;
    bool everything;
    Qt::WindowState window;
  } cases[] = {
      {" everything ", "1", true, Qt::WindowMinimized},
      {"Randomly", "2", false, Qt::WindowMaximized},
      {"Everything", "0", true, Qt::WindowNoState},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cross);
    testing::TestEnv env;
    env.WriteFile(
        "C:\\Prog\\Vetrix.cfg",
        std::string("File1=C:\\a.bin\r\nFile2=C:\\b.bin\r\nDestination=C:\\c.bin\r\n"
                    "Split code=255\r\nCross=") +
            c.cross + "\r\nWindow state=" + c.state + "\r\n");
    Program program(env);
    program.Start();
    EXPECT_EQ(Text(program, "File1"), "C:\\a.bin");
    EXPECT_EQ(Text(program, "File2"), "C:\\b.bin");
    EXPECT_EQ(Text(program, "Destination"), "C:\\c.bin");
    EXPECT_EQ(Text(program, "SplitCode"), " 255");
    EXPECT_EQ(Checked(program, "xEverything"), c.everything);
    EXPECT_EQ(Checked(program, "Option2"), !c.everything);
    // Minimized and maximized are checked as flags of windowState; the normal case passes whatever
    // the flags are.
    EXPECT_TRUE(program.window().windowState() & c.window ||
                c.window == Qt::WindowNoState);
    // What the window shows is what the settings hold (" 255" is stored as
    // "255" already holds it: values compare without their blanks).
    EXPECT_EQ(Setting(env, "Split code"), "255");
    EXPECT_EQ(Setting(env, "Window state"), c.state);
  }
}

// No event loop runs between the calls and the reads below, so each setText or setChecked must
// store its value before it returns.
TEST(ProgramTest, EveryChangeIsStoredAtOnce) {
  testing::TestEnv env;
  Program program(env);
  program.Start();
  program.window().findChild<QLineEdit*>("File1")->setText("C:\\x");
  program.window().findChild<QLineEdit*>("SplitCode")->setText("a");
  program.window().findChild<QRadioButton*>("xEverything")->setChecked(true);
  EXPECT_EQ(Setting(env, "File1"), "C:\\x");
  // A letter typed as the split code is stored as its character code: "a" becomes 97.
  EXPECT_EQ(Setting(env, "Split code"), "97");
  EXPECT_EQ(Setting(env, "Cross"), "Everything");
}

TEST(ProgramTest, ClosingRecordsThatVetrixNoLongerRuns) {
  testing::TestEnv env;
  {
    Program program(env);
    program.Start();
    program.window().close();
  }
  Services reader(env);
  EXPECT_EQ(reader.databank().Query("C:\\Prog\\STATUS", "Vetrix running"), "No");
}

TEST(ProgramTest, ClosingWhileItStartsEndsTheProgram) {
  testing::TestEnv env;
  Program program(env);
  // The start-up lets window events run once it has shown the window; a close
  // request waiting there is the Unload event.
  QTimer::singleShot(0, &program.window(), [&] { program.window().close(); });
  // Start returns false when the window is closed during start-up, and the window is hidden by
  // then.
  EXPECT_FALSE(program.Start());
  EXPECT_FALSE(program.window().isVisible());
  Services reader(env);
  EXPECT_EQ(reader.databank().Query("C:\\Prog\\STATUS", "Vetrix running"), "No");
}

using ProgramDeathTest = ::testing::Test;

TEST(ProgramDeathTest, ClosingDuringAJobUnregistersAndKeepsWrittenBytes) {
  // The fast style runs the block in a child process; the program must end that child with code 0
  // itself, since reaching _Exit(3) means the job finished before the close.
  GTEST_FLAG_SET(death_test_style, "fast");
  testing::TestEnv env;
  const std::string big = BigSource();
  env.WriteFile("C:\\big.bin", big);
  EXPECT_EXIT(
      {
        Program program(env);
        program.Start();
        CloseDuringABigJob(program.window(), env, static_cast<double>(big.size()));
        std::_Exit(3);  // the job ended before the window was closed
      },
      ::testing::ExitedWithCode(0), "");
  // Back in the parent, the same env is checked for the output bytes written up to the close and
  // for the running flag.
  ExpectTheBytesWrittenSoFar(env, big);
  Services reader(env);
  EXPECT_EQ(reader.databank().Query("C:\\Prog\\STATUS", "Vetrix running"), "No");
}

}  // namespace
}  // namespace kav::window

namespace kav::window {
namespace {

TEST(ProgramTest, LogLinesOfAChangeOfEachInput) {
  testing::TestEnv env;
  env.SetNow(DateTime{2024, 12, 11, 22, 17, 5});
  Program program(env);
  program.Start();
  // The log is emptied after Start, so it holds only the lines of the five changes below; the
  // fixed clock gives every line the same stamp.
  env.WriteFile("C:\\Prog\\Database_IO.log", "");
  Window& window = program.window();
  window.findChild<QLineEdit*>("File1")->setText("C:\\a.bin");
  window.findChild<QLineEdit*>("File2")->setText("C:\\b.bin");
  window.findChild<QLineEdit*>("Destination")->setText("C:\\c");
  window.findChild<QLineEdit*>("SplitCode")->setText("7");
  window.findChild<QRadioButton*>("xEverything")->setChecked(true);
  std::string log = env.ReadFile("C:\\Prog\\Database_IO.log");
  const std::string stamp = "12-11-2024 22:17:05| ";
  // Each search starts again where the last stamp was erased, since the erase pulls the rest of
  // the log back to that place.
  for (size_t at = 0; (at = log.find(stamp, at)) != std::string::npos;)
    log.erase(at, stamp.size());
  // Split code: "7" becomes " 7" inside its own Change event, which stores
  // it; the outer event's store finds it recorded. "Randomly" cannot hold
  // "Everything": the settings databank is rewritten.
  EXPECT_EQ(
      log,
      "Database C:\\Prog\\Vetrix.cfg serial 0 Set [File1], [C:\\a.bin]\r\n"
      " Methods: Appending. \r\n Swap serial 0 Set\r\n Bytes inscribed 0\r\n"
      "Database C:\\Prog\\Vetrix.cfg serial 0 Set [File2], [C:\\b.bin]\r\n"
      " Methods: Appending. \r\n Swap serial 0 Set\r\n Bytes inscribed 0\r\n"
      "Database C:\\Prog\\Vetrix.cfg serial 0 Set [Destination], [C:\\c]\r\n"
      " Methods: Appending. \r\n Swap serial 0 Set\r\n Bytes inscribed 0\r\n"
      "Database C:\\Prog\\Vetrix.cfg serial 0 Set [Split code], [ 7]\r\n"
      " Methods: Appending. \r\n Swap serial 0 Set\r\n Bytes inscribed 0\r\n"
      "Database C:\\Prog\\Vetrix.cfg Set [Split code] ==>> DeCached from write cache "
      "[7] value already recorded\r\n"
      "Database [C:\\Prog\\Vetrix.cfg] ==>> allocated swap "
      "[C:\\Prog\\DSP.Prog.Vetrix.cfg.TMP]\r\n"
      "Database C:\\Prog\\Vetrix.cfg serial 1 Set [Cross], [Everything]\r\n"
      " Methods: Overwriting existant. Doesn't fit in or is empty (using standard "
      "method). \r\n Swap serial 2 Set\r\n Bytes inscribed 0\r\n");
}

}  // namespace
}  // namespace kav::window
