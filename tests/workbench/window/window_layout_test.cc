// The window as it comes up: every control where the layout puts it.
#include <QAbstractButton>
#include <QFontInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QScrollBar>

#include "tests/workbench/window/window_fixture.h"

namespace kav::window {
namespace {

QString Caption(const QWidget* widget) {
  if (auto* box = qobject_cast<const QGroupBox*>(widget)) return box->title();
  if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
  if (auto* field = qobject_cast<const QLineEdit*>(widget)) return field->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
  return {};
}

TEST_F(WindowTest, ControlsStandWhereTheLayoutPutsThem) {
  // Places and sizes in twips, 15 to a pixel, relative to the container.
  const struct {
    const char* name;
    const char* kind;
    const char* inside;
    const char* caption;
    int left, top, width, height;
  } controls[] = {
      {"Frame1", "QGroupBox", "Window", "Source files", 120, 120, 4455, 855},
      {"Label1", "QLabel", "Frame1", "File 1:", 240, 240, 615, 255},
      {"File1", "QLineEdit", "Frame1", "C:\\", 840, 240, 3495, 285},
      {"Label2", "QLabel", "Frame1", "File 2:", 240, 480, 615, 255},
      {"File2", "QLineEdit", "Frame1", "C:\\", 840, 480, 3495, 285},
      {"Frame3", "QGroupBox", "Window", "Destination file", 4680, 120, 4455, 855},
      {"Destination", "QLineEdit", "Frame3", "C:\\", 120, 360, 4215, 285},
      {"Frame2", "QGroupBox", "Window", "Process", 120, 1080, 9015, 3015},
      {"Label3", "QLabel", "Frame2", "Split 'genes' at code:", 240, 360, 1695, 255},
      {"SplitCode", "QLineEdit", "Frame2", " 255", 1920, 360, 495, 285},
      {"xEverything", "QRadioButton", "Frame2", "Cross everything possible", 2760, 360,
       2295, 255},
      {"Option2", "QRadioButton", "Frame2", "Cross randomly", 5160, 360, 2415, 255},
      {"xGo", "QPushButton", "Frame2", "Go", 7680, 240, 1215, 495},
      {"Label4", "QLabel", "Frame2", "Segments of file 1:", 120, 840, 1935, 255},
      {"SegList1", "kav::window::ListBox", "Frame2", "", 120, 1080, 2055, 510},
      {"Label5", "QLabel", "Frame2", "Segments of file 2:", 2280, 840, 1935, 255},
      {"SegList2", "kav::window::ListBox", "Frame2", "", 2280, 1080, 2055, 510},
      {"Label6", "QLabel", "Frame2", "Linkage:", 4560, 840, 2295, 255},
      {"Linkage1", "kav::window::ListBox", "Frame2", "", 4560, 1080, 2055, 510},
      {"Linkage2", "kav::window::ListBox", "Frame2", "", 6720, 1080, 2055, 510},
      {"Label7", "QLabel", "Frame2", "Result:", 120, 1680, 3615, 255},
      {"xResult", "kav::window::ResultBox", "Frame2", "", 120, 1920, 8775, 615},
      {"PrBframe", "kav::window::ProgressBar", "Frame2", "", 120, 2640, 8775, 255},
  };
  for (const auto& c : controls) {
    SCOPED_TRACE(c.name);
    QWidget* widget = Find(c.name);
    ASSERT_NE(widget, nullptr);
    EXPECT_STREQ(widget->metaObject()->className(), c.kind);
    EXPECT_EQ(widget->parentWidget()->objectName(), c.inside);
    EXPECT_EQ(Caption(widget), c.caption);
    const QRect design(c.left / 15, c.top / 15, c.width / 15, c.height / 15);
    auto* list = qobject_cast<ListBox*>(widget);
    if (list == nullptr) {
      EXPECT_EQ(widget->geometry(), design);
      continue;
    }
    // A list shows whole rows: its height shrinks to the nearest whole number.
    const int row = List("SegList1")->RowHeight();
    const int frame = 2 * list->frameWidth();
    ASSERT_GT(row, 0);
    EXPECT_EQ(
        widget->geometry(),
        QRect(design.topLeft(),
              QSize(design.width(), (design.height() - frame) / row * row + frame)));
  }
  // The fill stands inside the bar's border at its left edge, 15 twips wide,
  // and keeps off the border at the bottom too.
  QWidget* fill = Find("PrB");
  auto* bar = Find<QFrame>("PrBframe");
  EXPECT_EQ(fill->parentWidget(), bar);
  EXPECT_EQ(fill->geometry().topLeft(), bar->contentsRect().topLeft());
  EXPECT_EQ(fill->width(), 1);
  EXPECT_EQ(fill->height(), bar->contentsRect().height());
  EXPECT_TRUE(bar->contentsRect().contains(fill->geometry()));
}

// The icon installed for the desktop is the one the window draws, pixel for
// pixel (a step of rounding aside, as the file keeps colours unpremultiplied).
TEST_F(WindowTest, TheInstalledIconIsTheWindowsOwn) {
  const QImage installed =
      QImage(QStringLiteral(VETRIX_ICON_PNG)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  ASSERT_EQ(installed.size(), QSize(32, 32));
  const QImage drawn = window_->windowIcon().pixmap(32, 32).toImage().convertToFormat(
      QImage::Format_ARGB32_Premultiplied);
  ASSERT_EQ(drawn.size(), installed.size());
  int painted = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const QRgb a = installed.pixel(x, y), b = drawn.pixel(x, y);
      for (int shift : {0, 8, 16, 24}) {
        EXPECT_LE(std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)), 1)
            << "at " << x << "," << y;
      }
      painted += qAlpha(b) != 0;
    }
  }
  EXPECT_GT(painted, 100);  // the strands, not an empty square
}

// Whether a line of `colour` runs along most of one edge of `area` (window
// pixels) in `image`, drawn at `scale`: some device line of the edge's pixel
// holds it over nine tenths of the edge's middle part.
bool EdgeDrawn(const QImage& image, double scale, const QRect& area, Qt::Edge edge,
               QRgb colour) {
  const EdgeLines lines(area, edge, scale);
  for (int line = lines.first; line <= lines.last; ++line) {
    int hits = 0;
    for (int i = lines.start; i <= lines.stop; ++i) {
      if (image.pixel(lines.At(line, i)) == colour) ++hits;
    }
    if (hits * 10 >= lines.length() * 9) return true;
  }
  return false;
}

TEST_F(WindowTest, BordersStayWholeAtEveryScale) {
  Show();
  // Each control's border as it is drawn a pixel to a pixel. (The fields'
  // borders shade along their length; they are single widgets, drawn whole.)
  const QImage plain = DrawnAt(window_.get(), 1.0);
  const char* bordered[] = {"SegList1", "SegList2", "Linkage1",
                            "Linkage2", "xResult",  "PrBframe"};
  const Qt::Edge edges[] = {Qt::TopEdge, Qt::LeftEdge, Qt::BottomEdge, Qt::RightEdge};
  for (const double scale : {1.25, 1.5, 2.0}) {
    const QImage scaled = DrawnAt(window_.get(), scale);
    for (const char* name : bordered) {
      QWidget* control = Find(name);
      const QRect area(control->mapTo(window_.get(), QPoint(0, 0)), control->size());
      for (const Qt::Edge edge : edges) {
        SCOPED_TRACE(::testing::Message()
                     << name << " at " << scale << ", " << EdgeName(edge));
        const QPoint middle =
            edge == Qt::TopEdge      ? QPoint(area.center().x(), area.top())
            : edge == Qt::BottomEdge ? QPoint(area.center().x(), area.bottom())
            : edge == Qt::LeftEdge   ? QPoint(area.left(), area.center().y())
                                     : QPoint(area.right(), area.center().y());
        const QRgb colour = plain.pixel(middle);
        ASSERT_TRUE(EdgeDrawn(plain, 1.0, area, edge, colour));
        EXPECT_TRUE(EdgeDrawn(scaled, scale, area, edge, colour));
      }
    }
  }
}

TEST_F(WindowTest, WindowIsFixedWithoutMaximiseButton) {
  EXPECT_EQ(window_->objectName(), "Window");
  EXPECT_EQ(window_->windowTitle(), "KAV Project");
  EXPECT_EQ(window_->minimumSize(), QSize(9255 / 15, 4230 / 15));
  EXPECT_EQ(window_->maximumSize(), window_->minimumSize());
  EXPECT_FALSE(window_->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(window_->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(window_->windowIcon().isNull());
  Show();
  EXPECT_EQ(window_->size(), QSize(617, 282));
}

TEST_F(WindowTest, ListsAndResultUseAFixedPitchFontOfNinePoints) {
  for (const char* name : {"SegList1", "SegList2", "Linkage1", "Linkage2", "xResult"}) {
    SCOPED_TRACE(name);
    const QFont font = Find(name)->font();
    EXPECT_EQ(font.pointSize(), 9);
    EXPECT_TRUE(QFontInfo(font).fixedPitch());
  }
}

TEST_F(WindowTest, ListsResultAndOptionsAtDesign) {
  EXPECT_EQ(Entries(engine::ListId::kSegList1), std::vector<std::string>{"SegList1"});
  EXPECT_EQ(Entries(engine::ListId::kSegList2), std::vector<std::string>{"SegList2"});
  EXPECT_TRUE(Entries(engine::ListId::kLinkage1).empty());
  EXPECT_TRUE(Entries(engine::ListId::kLinkage2).empty());
  for (const char* name : {"Linkage1", "Linkage2"}) {
    EXPECT_FALSE(List(name)->SelectedRow()) << name;
  }

  ResultBox* result = Result();
  EXPECT_TRUE(result->isReadOnly());
  EXPECT_TRUE(result->toPlainText().isEmpty());
  EXPECT_EQ(result->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

  auto* everything = Find<QRadioButton>("xEverything");
  auto* randomly = Find<QRadioButton>("Option2");
  EXPECT_FALSE(everything->isChecked());
  EXPECT_FALSE(randomly->isChecked());
  // One group: selecting one clears the other.
  everything->setChecked(true);
  randomly->setChecked(true);
  EXPECT_FALSE(everything->isChecked());
  everything->setChecked(true);
  EXPECT_FALSE(randomly->isChecked());
}

TEST_F(WindowTest, TabKeyVisitsControlsInOrder) {
  Show();
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  const char* order[] = {"File1",     "File2",   "Destination", "SegList2", "SegList1",
                         "SplitCode", "xGo",     "Linkage1",    "PrBframe", "PrB",
                         "Linkage2",  "xResult", "xEverything", "Option2"};
  // xEverything and Option2 form one group, which the tab key enters once
  // (the arrow keys move inside it); the last step is checked on the chain.
  Find(order[0])->setFocus();
  for (size_t i = 1; i < std::size(order); ++i) {
    QWidget* current = QApplication::focusWidget();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->objectName(), order[i - 1]);
    if (i < std::size(order) - 1) {
      QTest::keyClick(current, Qt::Key_Tab);
    } else {
      EXPECT_EQ(current->nextInFocusChain()->objectName(), order[i]);
    }
  }
}

}  // namespace
}  // namespace kav::window
