// A window on a test Env with a recording settings store, and the small
// helpers the window's tests share.
#ifndef TESTS_WORKBENCH_WINDOW_FIXTURE_H_
#define TESTS_WORKBENCH_WINDOW_FIXTURE_H_

#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/recording_store.h"
#include "tests/support/test_env.h"
#include "workbench/core/settings_store.h"
#include "workbench/window/byte_text.h"
#include "workbench/window/list_box.h"
#include "workbench/window/progress_bar.h"
#include "workbench/window/result_box.h"
#include "workbench/window/window.h"

namespace kav::window {

using testing::RecordingStore;

// Starts a job over C:\big.bin (`size` bytes) into C:\out.bin and closes the
// window once a tenth of the writing pass is done; comes back only when the
// job ended before that. The job reports every byte, so that its writing
// pass lasts several of the window's event slices.
inline void CloseDuringABigJob(Window& window, testing::TestEnv& env, double size) {
  window.SetStepsPerReport(1);
  window.findChild<QLineEdit*>("File1")->setText("C:\\big.bin");
  window.findChild<QLineEdit*>("File2")->setText("C:\\big.bin");
  window.findChild<QLineEdit*>("Destination")->setText("C:\\out.bin");
  window.findChild<QLineEdit*>("SplitCode")->setText("300");
  window.show();
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (env.Exists("C:\\out.bin") && window.bar()->scale() == size &&
        window.bar()->fill() >= size / 10) {
      window.close();
    }
  });
  poll.start(1);
  window.findChild<QPushButton*>("xGo")->click();
}

// What CloseDuringABigJob() left: at least a tenth of `big`, not all of it,
// and exactly its first bytes.
inline void ExpectTheBytesWrittenSoFar(testing::TestEnv& env, const std::string& big) {
  const std::string written = env.ReadFile("C:\\out.bin");
  EXPECT_GE(written.size(), big.size() / 10);
  EXPECT_LT(written.size(), big.size());
  EXPECT_EQ(written, big.substr(0, written.size()));
}

// The big source of CloseDuringABigJob(): 2 MB of letters.
inline std::string BigSource() {
  std::string big;
  for (int i = 0; i < 1 << 21; ++i) big += static_cast<char>('a' + i % 26);
  return big;
}

// The window drawn at `scale` device pixels to a pixel, as a screen of that
// scale shows it.
inline QImage DrawnAt(QWidget* window, double scale) {
  QImage image((QSizeF(window->size()) * scale).toSize(), QImage::Format_RGB32);
  image.setDevicePixelRatio(scale);
  image.fill(Qt::magenta);
  window->render(&image);
  return image;
}

// One edge of `area` (window pixels) in an image drawn at some scale: the
// device rows (or columns) that the edge's pixel covers, and the middle
// eight tenths of the edge along each of them.
struct EdgeLines {
  EdgeLines(const QRect& area, Qt::Edge edge, double scale) {
    across = edge == Qt::TopEdge || edge == Qt::BottomEdge;
    const int at = edge == Qt::TopEdge      ? area.top()
                   : edge == Qt::BottomEdge ? area.bottom()
                   : edge == Qt::LeftEdge   ? area.left()
                                            : area.right();
    const int from = across ? area.left() : area.top();
    const int length = across ? area.width() : area.height();
    first = static_cast<int>(std::floor(at * scale));
    last = static_cast<int>(std::ceil((at + 1) * scale)) - 1;
    start = static_cast<int>(std::ceil((from + 0.1 * length) * scale));
    stop = static_cast<int>(std::floor((from + 0.9 * length) * scale));
  }
  // Pixel `i` (start to stop) of device line `line` (first to last).
  QPoint At(int line, int i) const { return across ? QPoint(i, line) : QPoint(line, i); }
  int length() const { return stop - start + 1; }

  bool across;
  int first, last, start, stop;
};

inline const char* EdgeName(Qt::Edge edge) {
  switch (edge) {
    case Qt::TopEdge:
      return "top";
    case Qt::LeftEdge:
      return "left";
    case Qt::RightEdge:
      return "right";
    case Qt::BottomEdge:
      return "bottom";
  }
  return "?";
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<Window>(env_, store_);
    window_->SetExitHandler([this] { ++exits_; });
  }

  template <typename W = QWidget>
  W* Find(const char* name) const {
    W* widget = window_->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  QLineEdit* Field(const char* name) const { return Find<QLineEdit>(name); }
  ListBox* List(const char* name) const { return Find<ListBox>(name); }
  ResultBox* Result() const { return Find<ResultBox>("xResult"); }

  void SetField(const char* name, const std::string& bytes) {
    Field(name)->setText(DecodeText(bytes));
  }
  std::string FieldBytes(const char* name) const {
    return EncodeText(Field(name)->text());
  }

  // The entries of a list as the job holds them.
  std::vector<std::string> Entries(engine::ListId id) const {
    ListBox* list = window_->list_box(id);
    std::vector<std::string> entries;
    for (int64_t row = 0; row < list->RowCount(); ++row) entries.push_back(list->EntryBytes(row));
    return entries;
  }

  void Show() {
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }

  void MakeFolder(const std::string& windows_path) {
    std::filesystem::create_directories(env_.HostPath(windows_path));
  }

  void Go() { Find<QPushButton>("xGo")->click(); }

  testing::TestEnv env_;
  RecordingStore store_;
  std::unique_ptr<Window> window_;
  int exits_ = 0;
};

}  // namespace kav::window

#endif  // TESTS_WORKBENCH_WINDOW_FIXTURE_H_
