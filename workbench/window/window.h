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
#include <string>

#include "platform/env.h"
#include "workbench/core/program_view.h"
#include "workbench/core/settings_store.h"
#include "workbench/engine/crossover.h"
#include "workbench/engine/report_pacing.h"

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QRadioButton;

namespace kav::window {

class ListModel;
class ProgressBar;
class ResultBox;

// Places and sizes are given in twips; the window has 15 twips to a pixel.
constexpr int kTwipsPerPixel = 15;
constexpr int Px(int twips) { return twips / kTwipsPerPixel; }

class Window : public QWidget,
               public workbench::ProgramView,
               private engine::JobObserver {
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
  bool Unloaded() const { return unloaded_; }

  // Steps of a job's pass between two reports of the fill and two yields.
  // Tests that must act in the middle of a pass take 1, every step: the job
  // then lasts long enough for that on an optimised build too.
  void SetStepsPerReport(int64_t steps) { steps_per_report_ = steps; }

  // ProgramView: the start-up's changes, each firing the control's event.
  void SetFieldText(workbench::InputField field, const std::string& text) override;
  void SetWindowState(workbench::WindowState state) override;
  workbench::WindowState GetWindowState() const override;
  void SelectCrossEverything(bool everything) override;
  void SetCaption(const std::string& caption) override;
  void Show() override;

  bool job_running() const { return job_running_; }
  ProgressBar* bar() const { return bar_; }
  ListModel* list_model(engine::ListId id) const;

 signals:
  // The window is being closed (the shutdown hooks in here).
  void unloading();

 private slots:
  void onFile1Changed();
  void onFile2Changed();
  void onDestinationChanged();
  void onSplitCodeChanged();
  void onEverythingClicked(bool checked);
  void onRandomlyClicked(bool checked);
  void runCrossover();
  void onLinkage1Clicked();
  void onLinkage2Clicked();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void ConnectHandlers();
  void SetTabOrder();

  // Handler parts.
  void ShowExistence(QLineEdit* field, bool bold_when_file);
  void StoreText(const char* key, QLineEdit* field);
  void SetSplitCodeText(const std::string& text);
  // Shows `text` in the job's status line, elided in the middle to fit, and
  // whole in its tooltip.
  void ShowJobStatus(const QString& text);
  void StoreWindowState();
  static void SelectSamePosition(QListView* from, QListView* to);

  // JobObserver: the job's effects land in the models, the result box and
  // the bar at once; the views catch up in Publish().
  void PhaseStarted(engine::JobPhase phase) override;
  void ListCleared(engine::ListId id) override;
  void EntryInserted(engine::ListId id, int64_t position) override;
  void EntryRemoved(engine::ListId id, int64_t position) override;
  void ResultCleared() override;
  void ResultAppended(std::string_view bytes) override;
  void ResultOverwritten(int64_t position, std::string_view bytes) override;
  void ResultShown(std::string_view text) override;
  void BarScale(double total) override;
  void BarFill(double done) override;
  void Yield() override;
  void Breathe() override;
  int64_t ReportEvery() const override;
  // Does what the pacing asks at a yield: shows what changed, runs events.
  void Follow(engine::YieldAction action);
  void Publish(bool lists);

  Env& env_;
  workbench::SettingsStore& store_;
  std::function<void()> exit_;
  // A report every 256 steps (bytes, segments or pairs) is still far more
  // often than the bar can show a change or the event loop runs (every few
  // milliseconds); a report at every byte made a job through the window take
  // about three times as long as the same job in the command-line tool.
  int64_t steps_per_report_ = 256;

  QLineEdit* file1_ = nullptr;
  QLineEdit* file2_ = nullptr;
  QLineEdit* destination_ = nullptr;
  QLineEdit* split_code_ = nullptr;
  QRadioButton* everything_ = nullptr;
  QRadioButton* randomly_ = nullptr;
  QPushButton* go_ = nullptr;
  QListView* seg_list1_ = nullptr;
  QListView* seg_list2_ = nullptr;
  QListView* linkage1_ = nullptr;
  QListView* linkage2_ = nullptr;
  std::array<ListModel*, 4> models_{};  // by ListId
  ResultBox* result_ = nullptr;
  ProgressBar* bar_ = nullptr;
  QLabel* job_status_ = nullptr;

  int split_code_depth_ = 0;  // nesting of the split code's Change chain

  // The running job, or the last one while its lists are still on view.
  std::shared_ptr<engine::CrossoverJob> job_;
  bool job_running_ = false;
  bool unloaded_ = false;
  QElapsedTimer clock_;
  engine::YieldPacer pacer_{[this] { return clock_.nsecsElapsed(); }};
};

// Lets the Env's yield and message box go through Qt.
void ConnectEnvToWindowSystem(Env& env);

}  // namespace kav::window

#endif  // WORKBENCH_WINDOW_WINDOW_H_
