#include "workbench/window/window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QGroupBox>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QValidator>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <algorithm>
#include <cstdlib>
#include <type_traits>

#include "platform/error.h"
#include "platform/text.h"
#include "workbench/core/guard.h"
#include "workbench/core/job_report.h"
#include "workbench/engine/env_job_io.h"
#include "workbench/window/byte_text.h"
#include "workbench/window/list_model.h"
#include "workbench/window/progress_bar.h"
#include "workbench/window/result_box.h"

namespace kav::window {
namespace {

using engine::ListId;
using workbench::Guard;

// The split code's Change chain settles after two rounds; a text that would
// not settle stops here instead of recursing without end.
constexpr int kMaxSplitCodeDepth = 8;

void Place(QWidget* widget, int left, int top, int width, int height) {
  widget->setGeometry(Px(left), Px(top), Px(width), Px(height));
}

template <typename W>
W* Make(QWidget* parent, const char* name) {
  auto* widget = new W(parent);
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// A frame as a Windows form draws it: an etched line that runs through the
// middle of the caption, so that the controls placed below the caption stand
// inside it. (It adds no properties: it is a QGroupBox to everyone else.)
class FrameBox : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const QRect line = rect().adjusted(0, metrics.height() / 2, -2, -2);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(line);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(line.translated(1, 1));
    const QRect caption(6, 0, metrics.horizontalAdvance(title()) + 4, metrics.height());
    painter.fillRect(caption, palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(caption, Qt::AlignCenter, title());
  }
};

// A control with its caption or text, placed in twips: one line of the
// control table.
template <typename W>
W* Make(QWidget* parent, const char* name, const char* text, int left, int top, int width,
        int height) {
  W* widget = Make<W>(parent, name);
  if constexpr (std::is_base_of_v<QGroupBox, W>) {
    widget->setTitle(QString::fromLatin1(text));
  } else {
    widget->setText(QString::fromLatin1(text));
  }
  Place(widget, left, top, width, height);
  return widget;
}

// A fixed-pitch font of 9 points in the manner of Fixedsys, with the fonts
// this host is likely to have as fallbacks.
QFont FixedsysFont() {
  QFont font;
  font.setFamilies({QStringLiteral("Fixedsys"), QStringLiteral("DejaVu Sans Mono"),
                    QStringLiteral("Noto Sans Mono"), QStringLiteral("Liberation Mono"),
                    QStringLiteral("Monospace")});
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setPointSize(9);
  return font;
}

// The other controls: a small sans-serif face, narrow enough for the captions
// to fit the places the layout gives them.
QFont ControlFont() {
  QFont font;
  font.setFamilies(
      {QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans Condensed"),
       QStringLiteral("Liberation Sans Narrow"), QStringLiteral("Sans Serif")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  return font;
}

QIcon WindowIcon() {
  // Two strands crossing, in the bar's colours.
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(255, 0, 0), 4));
  painter.drawLine(4, 4, 28, 28);
  painter.setPen(QPen(QColor(0, 160, 0), 4));
  painter.drawLine(4, 28, 28, 4);
  return QIcon(pixmap);
}

// Keeps a field's text in the code page its bytes are stored in: of a text
// typed or pasted, a character that Windows-1250 cannot hold is left out
// with a beep (it would become "?", a wildcard in a path), and the others
// are kept.
class CodePageValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& position) const override {
    if (KeepCodePage(input, position) > 0) QApplication::beep();
    return Acceptable;
  }
};

// The character code of the first character of `text`; fails on an empty
// text, which has none.
int FirstCharacterCode(const std::string& text) {
  if (text.empty()) throw Error(ErrorKind::kInvalidArgument, "Invalid procedure call");
  return static_cast<unsigned char>(text[0]);
}

}  // namespace

Window::Window(Env& env, workbench::SettingsStore& store, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      env_(env),
      store_(store),
      exit_([] { std::_Exit(0); }) {
  setObjectName(QStringLiteral("Window"));
  setWindowTitle(QStringLiteral("KAV Project"));
  setWindowIcon(WindowIcon());
  setFont(ControlFont());
  setFixedSize(Px(9255), Px(4230));
  BuildControls();
  SetTabOrder();
  ConnectHandlers();
  auto* code_page = new CodePageValidator(this);
  for (QLineEdit* field : {file1_, file2_, destination_, split_code_}) {
    field->setValidator(code_page);
  }
  clock_.start();
}

Window::~Window() = default;

void Window::BuildControls() {
  auto* frame1 = Make<FrameBox>(this, "Frame1", "Source files", 120, 120, 4455, 855);
  Make<QLabel>(frame1, "Label1", "File 1:", 240, 240, 615, 255);
  file1_ = Make<QLineEdit>(frame1, "File1", "C:\\", 840, 240, 3495, 285);
  Make<QLabel>(frame1, "Label2", "File 2:", 240, 480, 615, 255);
  file2_ = Make<QLineEdit>(frame1, "File2", "C:\\", 840, 480, 3495, 285);

  auto* frame3 = Make<FrameBox>(this, "Frame3", "Destination file", 4680, 120, 4455, 855);
  destination_ = Make<QLineEdit>(frame3, "Destination", "C:\\", 120, 360, 4215, 285);

  auto* frame2 = Make<FrameBox>(this, "Frame2", "Process", 120, 1080, 9015, 3015);
  Make<QLabel>(frame2, "Label3", "Split 'genes' at code:", 240, 360, 1695, 255);
  split_code_ = Make<QLineEdit>(frame2, "SplitCode", " 255", 1920, 360, 495, 285);
  // Both lie in Frame2, so Qt's auto-exclusive buttons form one group; at
  // design neither is selected.
  everything_ = Make<QRadioButton>(frame2, "xEverything", "Cross everything possible",
                                   2760, 360, 2295, 255);
  randomly_ =
      Make<QRadioButton>(frame2, "Option2", "Cross randomly", 5160, 360, 2415, 255);
  go_ = Make<QPushButton>(frame2, "xGo", "Go", 7680, 240, 1215, 495);

  const QFont fixed = FixedsysFont();
  struct ListPlace {
    const char* label_name;
    const char* caption;
    int label_width;
    const char* name;
    int left;
    QStringList design;
  };
  const ListPlace lists[] = {
      {"Label4", "Segments of file 1:", 1935, "SegList1", 120, {"SegList1"}},
      {"Label5", "Segments of file 2:", 1935, "SegList2", 2280, {"SegList2"}},
      {"Label6", "Linkage:", 2295, "Linkage1", 4560, {}},
      {nullptr, nullptr, 0, "Linkage2", 6720, {}},
  };
  QListView* views[4];
  for (int i = 0; i < 4; ++i) {
    const ListPlace& p = lists[i];
    if (p.label_name != nullptr) {
      auto* label = Make<QLabel>(frame2, p.label_name);
      label->setText(QString::fromLatin1(p.caption));
      Place(label, p.left, 840, p.label_width, 255);
    }
    auto* view = Make<QListView>(frame2, p.name);
    Place(view, p.left, 1080, 2055, 510);
    view->setFont(fixed);
    view->setUniformItemSizes(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Entries are clipped at the right edge, as in a plain list box.
    view->setTextElideMode(Qt::ElideNone);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    models_[i] = new ListModel(p.design, this);
    view->setModel(models_[i]);
    views[i] = view;
  }
  // As list boxes do, each list shows whole rows only: its height shrinks to
  // the nearest whole number of rows.
  const int row = views[0]->sizeHintForRow(0);
  if (row > 0) {
    for (QListView* view : views) {
      const int frame = 2 * view->frameWidth();
      const int rows = std::max(1, (view->height() - frame) / row);
      view->resize(view->width(), rows * row + frame);
    }
  }
  seg_list1_ = views[0];
  seg_list2_ = views[1];
  linkage1_ = views[2];
  linkage2_ = views[3];

  Make<QLabel>(frame2, "Label7", "Result:", 120, 1680, 3615, 255);
  // Why a job stopped early; beside the result's label, empty otherwise.
  job_status_ = Make<QLabel>(frame2, "JobStatus");
  Place(job_status_, 3840, 1680, 5055, 255);
  job_status_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  job_status_->setStyleSheet(QStringLiteral("color: #b00000;"));
  result_ = Make<ResultBox>(frame2, "xResult");
  result_->setFont(fixed);
  Place(result_, 120, 1920, 8775, 615);
  bar_ = Make<ProgressBar>(frame2, "PrBframe");
  Place(bar_, 120, 2640, 8775, 255);
}

void Window::SetTabOrder() {
  QWidget* order[] = {file1_,      file2_,  destination_, seg_list2_, seg_list1_,
                      split_code_, go_,     linkage1_,    bar_,       bar_->fill_box(),
                      linkage2_,   result_, everything_,  randomly_};
  for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
}

void Window::ConnectHandlers() {
  connect(file1_, &QLineEdit::textChanged, this, &Window::onFile1Changed);
  connect(file2_, &QLineEdit::textChanged, this, &Window::onFile2Changed);
  connect(destination_, &QLineEdit::textChanged, this, &Window::onDestinationChanged);
  connect(split_code_, &QLineEdit::textChanged, this, &Window::onSplitCodeChanged);
  connect(everything_, &QRadioButton::toggled, this, &Window::onEverythingClicked);
  connect(randomly_, &QRadioButton::toggled, this, &Window::onRandomlyClicked);
  connect(go_, &QPushButton::clicked, this, &Window::runCrossover);
  // A change of selection, by the user or by the program, is the lists'
  // Click.
  connect(linkage1_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &Window::onLinkage1Clicked);
  connect(linkage2_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &Window::onLinkage2Clicked);
  // A click on the entry that is already selected changes no selection, but
  // is a click all the same.
  connect(linkage1_, &QListView::clicked, this, &Window::onLinkage1Clicked);
  connect(linkage2_, &QListView::clicked, this, &Window::onLinkage2Clicked);
}

ListModel* Window::list_model(ListId id) const { return models_[static_cast<int>(id)]; }

// --- Handlers ---

void Window::onFile1Changed() {
  ShowExistence(file1_, true);
  StoreText("File1", file1_);
}

void Window::onFile2Changed() {
  ShowExistence(file2_, true);
  StoreText("File2", file2_);
}

void Window::onDestinationChanged() {
  ShowExistence(destination_, false);
  StoreText("Destination", destination_);
}

void Window::ShowExistence(QLineEdit* field, bool bold_when_file) {
  // One statement: a search that fails leaves the boldness as it was.
  Guard([&] {
    const std::string text = EncodeText(field->text());
    const bool found = env_.FileExists(text);           // the text as a path
    const bool folder = env_.FileExists(text + "\\*");  // a folder with files
    const bool names_file = found && !folder;
    QFont font = field->font();
    font.setBold(names_file == bold_when_file);
    field->setFont(font);
  });
}

void Window::StoreText(const char* key, QLineEdit* field) {
  Guard([&] { store_.Store(key, EncodeText(field->text())); });
}

void Window::onSplitCodeChanged() {
  ++split_code_depth_;
  const std::string text = EncodeText(split_code_->text());
  double value = 0;
  Guard([&] { value = NumericValue(text); });
  if (value == 0) {
    Guard([&] { SetSplitCodeText(std::to_string(FirstCharacterCode(Trim(text)))); });
  } else {
    Guard([&] { SetSplitCodeText(BlankNumberText(value)); });
  }
  StoreText("Split code", split_code_);
  --split_code_depth_;
}

void Window::SetSplitCodeText(const std::string& text) {
  const QString shown = DecodeText(text);
  // Setting the text it already holds is no change and ends the chain.
  if (shown == split_code_->text() || split_code_depth_ > kMaxSplitCodeDepth) return;
  split_code_->setText(shown);  // runs this handler again, inside this one
}

void Window::onEverythingClicked(bool checked) {
  if (checked) Guard([&] { store_.Store("Cross", "Everything"); });
}

void Window::onRandomlyClicked(bool checked) {
  if (checked) Guard([&] { store_.Store("Cross", "Randomly"); });
}

void Window::onLinkage1Clicked() { SelectSamePosition(linkage1_, linkage2_); }

void Window::onLinkage2Clicked() { SelectSamePosition(linkage2_, linkage1_); }

void Window::SelectSamePosition(QListView* from, QListView* to) {
  int position = -1;
  Guard([&] {
    for (const QModelIndex& index : from->selectionModel()->selectedIndexes()) {
      if (position < 0 || index.row() < position) position = index.row();
    }
  });
  if (position < 0) return;  // nothing selected: nothing happens
  Guard([&] {
    const QModelIndex target = to->model()->index(position, 0);
    if (!target.isValid() || to->selectionModel()->isSelected(target)) return;
    // Selecting it runs the other list's handler once; that one finds its
    // entry already selected, and the chain ends.
    to->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    to->scrollTo(target);
  });
}

void Window::StoreWindowState() {
  const std::string text = std::to_string(static_cast<int>(GetWindowState()));
  Guard([&] { store_.Store("Window state", text); });
}

void Window::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  StoreWindowState();
}

void Window::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Minimising and restoring change the state without a new size.
  if (event->type() == QEvent::WindowStateChange) StoreWindowState();
}

void Window::closeEvent(QCloseEvent* event) {
  unloaded_ = true;
  emit unloading();
  if (job_running_) {
    // The job must not go on, and what it wrote must stay written.
    Guard([&] { job_->FlushDestination(); });
    exit_();
  }
  event->accept();
}

// --- The start-up's changes ---

void Window::SetFieldText(workbench::InputField field, const std::string& text) {
  QLineEdit* const fields[] = {file1_, file2_, destination_, split_code_};
  fields[static_cast<int>(field)]->setText(DecodeText(text));
}

void Window::SetWindowState(workbench::WindowState state) {
  switch (state) {
    case workbench::WindowState::kNormal:
      setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
      break;
    case workbench::WindowState::kMinimized:
      setWindowState((windowState() & ~Qt::WindowMaximized) | Qt::WindowMinimized);
      break;
    case workbench::WindowState::kMaximized:
      setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
      break;
  }
  // A new state fires changeEvent(), which stores it; the same state is no
  // change, and the window's first showing stores it.
}

workbench::WindowState Window::GetWindowState() const {
  const Qt::WindowStates state = windowState();
  if (state & Qt::WindowMinimized) return workbench::WindowState::kMinimized;
  if (state & Qt::WindowMaximized) return workbench::WindowState::kMaximized;
  return workbench::WindowState::kNormal;
}

void Window::SelectCrossEverything(bool everything) {
  QRadioButton* option = everything ? everything_ : randomly_;
  if (option->isChecked()) {
    // Selecting the selected option is a Click all the same.
    everything ? onEverythingClicked(true) : onRandomlyClicked(true);
    return;
  }
  option->setChecked(true);
}

void Window::SetCaption(const std::string& caption) {
  setWindowTitle(DecodeText(caption));
}

void Window::Show() {
  show();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// --- The job ---

void Window::runCrossover() {
  // A second press while a job runs would start a job inside the job, on the
  // same lists; it is ignored.
  if (job_running_) return;

  // The inputs are taken once: an edit made while the job runs is stored as
  // always, and is used by the next job.
  engine::JobInputs inputs;
  Guard([&] { inputs.file1 = EncodeText(file1_->text()); });
  Guard([&] { inputs.file2 = EncodeText(file2_->text()); });
  Guard([&] { inputs.destination = EncodeText(destination_->text()); });
  Guard([&] { inputs.split_code = NumericValue(EncodeText(split_code_->text())); });
  inputs.mode = everything_->isChecked() ? engine::CrossMode::kEverything
                                         : engine::CrossMode::kRandomly;

  job_status_->clear();
  job_status_->setToolTip(QString());
  job_ = std::make_shared<engine::CrossoverJob>(inputs);
  job_running_ = true;
  pacer_.JobStarted();
  engine::JobOutcome outcome;
  Guard([&] {
    engine::EnvJobIo files(env_);
    outcome = job_->Run(files, *this);
  });
  job_running_ = false;
  const workbench::JobReport report = workbench::ReportJob(
      outcome, inputs, static_cast<int64_t>(job_->result().size()));
  bar_->EndPass();
  if (report.bar) {
    bar_->SetScale(report.bar->scale);
    bar_->SetFill(report.bar->fill);
  }
  Publish(/*lists=*/true);
  // The result box holds the result now; the lists still need the job.
  job_->ReleaseResult();
#ifdef __GLIBC__
  // The job's working tables are freed by now; the C library keeps freed
  // memory for later unless asked to give it back, and a window stays open.
  ::malloc_trim(0);
#endif
  // Why the job did not do all it should, beside the result.
  if (!report.status.empty()) ShowJobStatus(DecodeText(report.status));
}

void Window::ShowJobStatus(const QString& text) {
  // A long message loses its middle, not its beginning; the whole of it is
  // in the tooltip.
  job_status_->setToolTip(text);
  job_status_->setText(job_status_->fontMetrics().elidedText(
      text, Qt::ElideMiddle, job_status_->contentsRect().width()));
}

void Window::ListCleared(ListId id) {
  // From here on the list shows this job's entries; until now it showed the
  // last job's.
  const engine::ListView& list = job_->list(id);
  list_model(id)->Attach(std::shared_ptr<const engine::ListView>(job_, &list));
}

void Window::EntryInserted(ListId id, int64_t position) {
  list_model(id)->NoteInserted(position);
}

void Window::EntryRemoved(ListId id, int64_t) { list_model(id)->NoteRemoved(); }

void Window::ResultCleared() { result_->Clear(); }

void Window::ResultAppended(std::string_view bytes) { result_->Append(bytes); }

void Window::ResultOverwritten(int64_t position, std::string_view bytes) {
  result_->Overwrite(position, bytes);
}

void Window::ResultShown(std::string_view text) { result_->SetBytes(text); }

void Window::BarScale(double total) { bar_->SetScale(total); }

void Window::BarFill(double done) { bar_->SetFill(done); }

int64_t Window::ReportEvery() const { return steps_per_report_; }

void Window::PhaseStarted(engine::JobPhase) { pacer_.PhaseStarted(); }

void Window::Breathe() { Follow(pacer_.Breathe()); }

void Window::Yield() { Follow(pacer_.Yield()); }

void Window::Follow(engine::YieldAction action) {
  if (action == engine::YieldAction::kNothing) return;
  Publish(/*lists=*/action == engine::YieldAction::kRunEventsLists);
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  pacer_.EventsRan();
}

void Window::Publish(bool lists) {
  if (lists) {
    for (ListModel* model : models_) model->Publish();
  }
  result_->Refresh();
  bar_->Refresh();
}

void ConnectEnvToWindowSystem(Env& env) {
  env.SetYieldHandler([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
  env.SetMessageBoxHandler([](const std::string& title, const std::string& text) {
    QMessageBox::warning(nullptr, DecodeText(title), DecodeText(text));
  });
}

}  // namespace kav::window
