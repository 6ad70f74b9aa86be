// The program's only window: the inputs of a crossover job, the "Go" button
// and the lists, result box and bar that show the job as it runs. Each input
// is handed to the settings store the moment it changes.
#ifndef WORKBENCH_WINDOW_WINDOW_H_
#define WORKBENCH_WINDOW_WINDOW_H_

#include <QElapsedTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/env.h"
#include "workbench/core/program_view.h"
#include "workbench/core/settings_store.h"
#include "workbench/engine/crossover.h"
#include "workbench/form/form.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kav::window {

class ListBox;
class ProgressBar;
class ResultBox;

// Places and sizes are given in twips; the window has 15 twips to a pixel.
constexpr int kTwipsPerPixel = 15;
constexpr int Px(int twips) { return twips / kTwipsPerPixel; }

// The Qt skin of the window: it draws the controls and hands their events to
// the form, which holds the window's behaviour.
class Window : public QWidget,
               public workbench::ProgramView,
               private form::FormControls {
  Q_OBJECT

 public:
  // `env` runs the job's files and coins; `store` receives every input as it
  // changes. Both outlive the window.
  Window(Env& env, workbench::SettingsStore& store, QWidget* parent = nullptr);
  ~Window() override;

  // What ends the program when the window is closed during a job, after the
  // bytes written so far have reached the destination. By default the
  // process ends at once; tests put their own here.
  void SetExitHandler(std::function<void()> handler) { exit_ = std::move(handler); }
  // True once the window has been closed: the program is ending.
  bool Unloaded() const { return form_.unloaded(); }

  // Steps of a job's pass between two reports of the fill and two yields.
  // Tests that must act in the middle of a pass take 1, every step: the job
  // then lasts long enough for that on an optimised build too.
  void SetStepsPerReport(int64_t steps) { form_.SetStepsPerReport(steps); }

  // ProgramView: the start-up's changes, each firing the control's event.
  void SetFieldText(workbench::InputField field, const std::string& text) override {
    form_.SetFieldText(field, text);
  }
  void SetWindowState(workbench::WindowState state) override { form_.SetWindowState(state); }
  workbench::WindowState GetWindowState() const override { return State(); }
  void SelectCrossEverything(bool everything) override {
    form_.SelectCrossEverything(everything);
  }
  void SetCaption(const std::string& caption) override { form_.SetCaption(caption); }
  void Show() override { form_.Show(); }

  bool job_running() const { return form_.job_running(); }
  ProgressBar* bar() const { return bar_; }
  ListBox* list_box(engine::ListId id) const;

 signals:
  // The window is being closed (the shutdown hooks in here).
  void unloading();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void ConnectHandlers();
  void SetTabOrder();
  QLineEdit* FieldControl(workbench::InputField field) const;
  ListBox* LinkageControl(form::Linkage list) const;
  // A long message loses its middle, not its beginning; the whole of it is
  // in its tooltip.
  void ShowJobStatus(const QString& text);

  // FormControls.
  std::string FieldText(workbench::InputField field) const override;
  void PutFieldText(workbench::InputField field, const std::string& text) override;
  void SetFieldBold(workbench::InputField field, bool bold) override;
  bool OptionSelected(bool everything) const override;
  void SelectOption(bool everything) override;
  std::optional<int64_t> SelectedRow(form::Linkage list) const override;
  int64_t RowCount(form::Linkage list) const override;
  bool RowSelected(form::Linkage list, int64_t row) const override;
  void SelectRow(form::Linkage list, int64_t row) override;
  workbench::WindowState State() const override;
  void SetState(workbench::WindowState state) override;
  void PutCaption(const std::string& caption) override;
  void ShowWindow() override;
  void ShowJobStatus(const std::string& text) override;
  void AttachList(engine::ListId id, std::shared_ptr<const engine::ListView> list) override;
  void EntryInserted(engine::ListId id, int64_t position) override;
  void EntryRemoved(engine::ListId id, int64_t position) override;
  void FollowResult(std::shared_ptr<const engine::ByteString> result) override;
  void ResultAppended(std::string_view bytes) override;
  void ResultOverwritten(int64_t position, std::string_view bytes) override;
  void ResultShown(std::string_view text) override;
  void BarScale(double total) override;
  void BarFill(double done) override;
  void ShowChanges(bool lists) override;
  void RunEvents(bool lists) override;
  void JobEnded() override;
  void ExitProgram() override { exit_(); }

  std::function<void()> exit_;
  QLineEdit* file1_ = nullptr;
  QLineEdit* file2_ = nullptr;
  QLineEdit* destination_ = nullptr;
  QLineEdit* split_code_ = nullptr;
  QRadioButton* everything_ = nullptr;
  QRadioButton* randomly_ = nullptr;
  QPushButton* go_ = nullptr;
  ListBox* seg_list1_ = nullptr;
  ListBox* seg_list2_ = nullptr;
  ListBox* linkage1_ = nullptr;
  ListBox* linkage2_ = nullptr;
  std::array<ListBox*, 4> lists_{};  // by ListId
  ResultBox* result_ = nullptr;
  ProgressBar* bar_ = nullptr;
  QLabel* job_status_ = nullptr;
  QElapsedTimer clock_;
  form::Form form_;
};

// Lets the Env's yield and message box go through Qt.
void ConnectEnvToWindowSystem(Env& env);

}  // namespace kav::window

#endif  // WORKBENCH_WINDOW_WINDOW_H_
