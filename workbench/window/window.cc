#include "workbench/window/window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QGroupBox>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QValidator>
#include <algorithm>
#include <cstdlib>
#include <type_traits>

#include "platform/error.h"
#include "platform/text.h"
#include "workbench/window/byte_text.h"
#include "workbench/window/captions.h"
#include "workbench/window/focus_ring.h"
#include "workbench/window/frame_on_top.h"
#include "workbench/window/list_box.h"
#include "workbench/window/progress_bar.h"
#include "workbench/window/result_box.h"

namespace kav::window {
namespace {

using engine::ListId;

void Place(QWidget* widget, int left, int top, int width, int height) {
  widget->setGeometry(Px(left), Px(top), Px(width), Px(height));
}

template <typename W>
W* Make(QWidget* parent, const char* name) {
  auto* widget = new W(parent);
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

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

}  // namespace

Window::Window(Env& env, workbench::SettingsStore& store, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      exit_([] { std::_Exit(0); }),
      form_(env, store, *this, [this] { return clock_.nsecsElapsed(); }) {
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
  // The Unload event: the program's shutdown hooks in through unloading().
  form_.SetUnloadHandler([this] { emit unloading(); });
}

Window::~Window() = default;

void Window::BuildControls() {
  auto* frame1 = Make<FrameBox>(this, "Frame1", "Source files", 120, 120, 4455, 855);
  auto* label1 = Make<CaptionLabel>(frame1, "Label1", "File 1:", 240, 240, 615, 255);
  file1_ = Make<QLineEdit>(frame1, "File1", "C:\\", 840, 240, 3495, 285);
  auto* label2 = Make<CaptionLabel>(frame1, "Label2", "File 2:", 240, 480, 615, 255);
  file2_ = Make<QLineEdit>(frame1, "File2", "C:\\", 840, 480, 3495, 285);
  label1->LeadTo(file1_, '1');
  label2->LeadTo(file2_, '2');

  auto* frame3 = Make<FrameBox>(this, "Frame3", "Destination file", 4680, 120, 4455, 855);
  destination_ = Make<QLineEdit>(frame3, "Destination", "C:\\", 120, 360, 4215, 285);
  frame3->LeadTo(destination_, 'D');  // the field has no label of its own

  auto* frame2 = Make<FrameBox>(this, "Frame2", "Process", 120, 1080, 9015, 3015);
  auto* label3 =
      Make<CaptionLabel>(frame2, "Label3", "Split 'genes' at code:", 240, 360, 1695, 255);
  split_code_ = Make<QLineEdit>(frame2, "SplitCode", " 255", 1920, 360, 495, 285);
  label3->LeadTo(split_code_, 'S');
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
    char letter;  // Alt with it focuses the list
    int label_width;
    const char* name;
    int left;
    std::vector<std::string> design;
  };
  const ListPlace lists[] = {
      {"Label4", "Segments of file 1:", 'e', 1935, "SegList1", 120, {"SegList1"}},
      {"Label5", "Segments of file 2:", 'm', 1935, "SegList2", 2280, {"SegList2"}},
      {"Label6", "Linkage:", 'L', 2295, "Linkage1", 4560, {}},
      {nullptr, nullptr, 0, 0, "Linkage2", 6720, {}},
  };
  ListBox* views[4];
  for (int i = 0; i < 4; ++i) {
    const ListPlace& p = lists[i];
    CaptionLabel* label = nullptr;
    if (p.label_name != nullptr) {
      label = Make<CaptionLabel>(frame2, p.label_name);
      label->setText(QString::fromLatin1(p.caption));
      Place(label, p.left, 840, p.label_width, 255);
    }
    auto* view = new ListBox(p.design, frame2);
    view->setObjectName(QString::fromLatin1(p.name));
    if (label != nullptr) label->LeadTo(view, QLatin1Char(p.letter));
    Place(view, p.left, 1080, 2055, 510);
    view->setFont(fixed);
    KeepFrameOnTop(view);
    views[i] = lists_[i] = view;
  }
  // As list boxes do, each list shows whole rows only: its height shrinks to
  // the nearest whole number of rows.
  const int row = views[0]->RowHeight();
  for (ListBox* view : views) {
    const int frame = 2 * view->frameWidth();
    const int rows = std::max(1, (view->height() - frame) / row);
    view->resize(view->width(), rows * row + frame);
  }
  seg_list1_ = views[0];
  seg_list2_ = views[1];
  linkage1_ = views[2];
  linkage2_ = views[3];
  // One label stands over both linkage lists; each list is called apart.
  linkage1_->setAccessibleName(QStringLiteral("Linkage: file 1"));
  linkage2_->setAccessibleName(QStringLiteral("Linkage: file 2"));

  auto* label7 = Make<CaptionLabel>(frame2, "Label7", "Result:", 120, 1680, 3615, 255);
  // Why a job stopped early; beside the result's label, empty otherwise.
  job_status_ = Make<QLabel>(frame2, "JobStatus");
  Place(job_status_, 3840, 1680, 5055, 255);
  job_status_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  job_status_->setStyleSheet(QStringLiteral("color: #b00000;"));
  result_ = Make<ResultBox>(frame2, "xResult");
  result_->setFont(fixed);
  Place(result_, 120, 1920, 8775, 615);
  KeepFrameOnTop(result_);
  label7->LeadTo(result_, 'R');
  bar_ = Make<ProgressBar>(frame2, "PrBframe");
  Place(bar_, 120, 2640, 8775, 255);
  bar_->setAccessibleName(QStringLiteral("Progress of the pass"));
  bar_->fill_box()->setAccessibleName(QStringLiteral("Part of the pass done"));

  // The lists (when empty), the result box and the bar draw no focus of their
  // own.
  auto* ring = new FocusRing(this);
  QWidget* const unmarked[] = {seg_list1_, seg_list2_, linkage1_,       linkage2_,
                               result_,    bar_,       bar_->fill_box()};
  for (QWidget* control : unmarked) ring->Mark(control);
}

void Window::SetTabOrder() {
  QWidget* order[] = {file1_,      file2_,  destination_, seg_list2_, seg_list1_,
                      split_code_, go_,     linkage1_,    bar_,       bar_->fill_box(),
                      linkage2_,   result_, everything_,  randomly_};
  for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
}

void Window::ConnectHandlers() {
  using workbench::InputField;
  const std::pair<QLineEdit*, InputField> fields[] = {{file1_, InputField::kFile1},
                                                       {file2_, InputField::kFile2},
                                                       {destination_, InputField::kDestination},
                                                       {split_code_, InputField::kSplitCode}};
  for (const auto& [control, field] : fields) {
    connect(control, &QLineEdit::textChanged, this,
            [this, field = field] { form_.FieldChanged(field); });
  }
  connect(everything_, &QRadioButton::toggled, this, [this](bool checked) {
    if (checked) form_.OptionClicked(true);
  });
  connect(randomly_, &QRadioButton::toggled, this, [this](bool checked) {
    if (checked) form_.OptionClicked(false);
  });
  connect(go_, &QPushButton::clicked, this, [this] { form_.GoClicked(); });
  const std::pair<ListBox*, form::Linkage> linkages[] = {
      {linkage1_, form::Linkage::kLinkage1}, {linkage2_, form::Linkage::kLinkage2}};
  for (const auto& [view, list] : linkages) {
    const auto clicked = [this, list = list] { form_.LinkageClicked(list); };
    // A change of selection, by the user or by the program, is the lists'
    // Click; so is a click on the entry that is already selected, which
    // changes no selection.
    connect(view, &ListBox::SelectionChanged, this, clicked);
    connect(view, &ListBox::RowClicked, this, clicked);
  }
}

ListBox* Window::list_box(ListId id) const { return lists_[static_cast<int>(id)]; }

QLineEdit* Window::FieldControl(workbench::InputField field) const {
  QLineEdit* const fields[] = {file1_, file2_, destination_, split_code_};
  return fields[static_cast<int>(field)];
}

ListBox* Window::LinkageControl(form::Linkage list) const {
  return list == form::Linkage::kLinkage1 ? linkage1_ : linkage2_;
}

// --- The window's own events ---

void Window::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  form_.StateChanged();
}

void Window::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Minimising and restoring change the state without a new size.
  if (event->type() == QEvent::WindowStateChange) form_.StateChanged();
}

void Window::closeEvent(QCloseEvent* event) {
  form_.Unloading();
  event->accept();
}

// --- FormControls ---

std::string Window::FieldText(workbench::InputField field) const {
  return EncodeText(FieldControl(field)->text());
}

void Window::PutFieldText(workbench::InputField field, const std::string& text) {
  FieldControl(field)->setText(DecodeText(text));  // fires textChanged on a change
}

void Window::SetFieldBold(workbench::InputField field, bool bold) {
  QLineEdit* control = FieldControl(field);
  QFont font = control->font();
  font.setBold(bold);
  control->setFont(font);
}

bool Window::OptionSelected(bool everything) const {
  return (everything ? everything_ : randomly_)->isChecked();
}

void Window::SelectOption(bool everything) {
  (everything ? everything_ : randomly_)->setChecked(true);
}

std::optional<int64_t> Window::SelectedRow(form::Linkage list) const {
  return LinkageControl(list)->SelectedRow();
}

int64_t Window::RowCount(form::Linkage list) const { return LinkageControl(list)->RowCount(); }

bool Window::RowSelected(form::Linkage list, int64_t row) const {
  return LinkageControl(list)->SelectedRow() == row;
}

void Window::SelectRow(form::Linkage list, int64_t row) {
  if (row < 0 || row >= RowCount(list)) return;
  LinkageControl(list)->SelectRow(row);
}

workbench::WindowState Window::State() const {
  const Qt::WindowStates state = windowState();
  if (state & Qt::WindowMinimized) return workbench::WindowState::kMinimized;
  if (state & Qt::WindowMaximized) return workbench::WindowState::kMaximized;
  return workbench::WindowState::kNormal;
}

void Window::SetState(workbench::WindowState state) {
  // A new state fires changeEvent(), and so the form's StateChanged().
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
}

void Window::PutCaption(const std::string& caption) { setWindowTitle(DecodeText(caption)); }

void Window::ShowWindow() {
  show();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void Window::ShowJobStatus(const std::string& text) { ShowJobStatus(DecodeText(text)); }

void Window::ShowJobStatus(const QString& text) {
  // A long message loses its middle, not its beginning; the whole of it is
  // in the tooltip.
  job_status_->setToolTip(text);
  job_status_->setText(job_status_->fontMetrics().elidedText(
      text, Qt::ElideMiddle, job_status_->contentsRect().width()));
}

void Window::AttachList(ListId id, std::shared_ptr<const engine::ListView> list) {
  // From here on the list shows this job's entries; until now it showed the
  // last job's.
  list_box(id)->Attach(std::move(list));
}

void Window::EntryInserted(ListId id, int64_t position) {
  list_box(id)->NoteInserted(position);
}

void Window::EntryRemoved(ListId id, int64_t position) {
  list_box(id)->NoteRemoved(position);
}

void Window::FollowResult(std::shared_ptr<const engine::ByteString> result) {
  result_->Follow(std::move(result));
}

void Window::ResultAppended(std::string_view bytes) { result_->Append(bytes); }

void Window::ResultOverwritten(int64_t position, std::string_view bytes) {
  result_->Overwrite(position, bytes);
}

void Window::ResultShown(std::string_view text) { result_->SetBytes(text); }

void Window::BarScale(double total) { bar_->SetScale(total); }

void Window::BarFill(double done) { bar_->SetFill(done); }

void Window::JobEnded() { bar_->EndPass(); }

void Window::ShowChanges(bool lists) {
  if (lists) {
    for (ListBox* list : lists_) list->Publish();
  }
  result_->Refresh();
  bar_->Refresh();
}

void Window::RunEvents(bool lists) {
  ShowChanges(lists);
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void ConnectEnvToWindowSystem(Env& env) {
  env.SetYieldHandler([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
  env.SetMessageBoxHandler([](const std::string& title, const std::string& text) {
    QMessageBox::warning(nullptr, DecodeText(title), DecodeText(text));
  });
}

}  // namespace kav::window
