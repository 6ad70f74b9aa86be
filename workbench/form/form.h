// The window's behaviour, free of any window system: each control's event
// handler, the start-up's changes (ProgramView) and the job that Go runs,
// over a narrow set of controls (FormControls) that each skin draws its own
// way. Every input is handed to the settings store the moment it changes.
#ifndef WORKBENCH_FORM_FORM_H_
#define WORKBENCH_FORM_FORM_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/env.h"
#include "workbench/core/program_view.h"
#include "workbench/core/settings_store.h"
#include "workbench/engine/crossover.h"
#include "workbench/engine/report_pacing.h"
#include "workbench/form/form_controls.h"

namespace kav::form {

class Form : public workbench::ProgramView, private engine::JobObserver {
 public:
  // `env` runs the job's files and coins and the existence test; `store`
  // receives every input as it changes; `controls` are the window's; the
  // pacing of a job's yields reads `clock_ns`. All outlive the form.
  Form(Env& env, workbench::SettingsStore& store, FormControls& controls,
       std::function<int64_t()> clock_ns);
  ~Form() override;

  // --- The controls' events ---
  void FieldChanged(InputField field);
  // An option button became selected (or a selected one was selected again).
  void OptionClicked(bool everything);
  void GoClicked();
  void LinkageClicked(Linkage list);
  // The window's Resize: its state may have changed.
  void StateChanged();
  // The window's Unload: `on_unload` runs (the program's shutdown), and a
  // running job's bytes reach the destination before the program ends.
  void Unloading();

  void SetUnloadHandler(std::function<void()> handler) { on_unload_ = std::move(handler); }
  // Steps of a job's pass between two reports of the fill and two yields.
  // Tests that must act in the middle of a pass take 1, every step.
  void SetStepsPerReport(int64_t steps) { steps_per_report_ = steps; }
  bool job_running() const { return job_running_; }
  bool unloaded() const { return unloaded_; }

  // --- ProgramView: the start-up's changes, each firing the control's event ---
  void SetFieldText(InputField field, const std::string& text) override;
  void SetWindowState(WindowState state) override;
  WindowState GetWindowState() const override;
  void SelectCrossEverything(bool everything) override;
  void SetCaption(const std::string& caption) override;
  void Show() override;

 private:
  void ShowExistence(InputField field, bool bold_when_file);
  void StoreText(const char* key, InputField field);
  void SplitCodeChanged();
  void SetSplitCodeText(const std::string& text);
  void StoreWindowState();
  void SelectSamePosition(Linkage from, Linkage to);

  // JobObserver: the job's effects go to the controls at once; the window
  // shows them when the pacing lets its events run.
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
  int64_t ReportEvery() const override { return steps_per_report_; }
  void Follow(engine::YieldAction action);

  Env& env_;
  workbench::SettingsStore& store_;
  FormControls& controls_;
  std::function<void()> on_unload_;
  // A report every 256 steps (bytes, segments or pairs) is still far more
  // often than the bar can show a change or the event loop runs (every few
  // milliseconds); a report at every byte made a job through the window take
  // about three times as long as the same job in the command-line tool.
  int64_t steps_per_report_ = 256;
  int split_code_depth_ = 0;  // nesting of the split code's Change chain
  // The running job, or the last one while its lists are still on view.
  std::shared_ptr<engine::CrossoverJob> job_;
  bool job_running_ = false;
  bool unloaded_ = false;
  engine::YieldPacer pacer_;
};

}  // namespace kav::form

#endif  // WORKBENCH_FORM_FORM_H_
