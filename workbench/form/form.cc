#include "workbench/form/form.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "platform/error.h"
#include "platform/text.h"
#include "workbench/core/guard.h"
#include "workbench/core/job_report.h"
#include "workbench/engine/env_job_io.h"

namespace kav::form {

namespace {

using engine::ListId;
using workbench::Guard;

// The split code's Change chain settles after two rounds; a text that would
// not settle is stopped here rather than recursing without end.
constexpr int kMaxSplitCodeDepth = 8;

// The character code of the first character of `text`; fails on an empty
// text, which has none.
int FirstCharacterCode(const std::string& text) {
  if (text.empty()) throw Error(ErrorKind::kInvalidArgument, "Invalid procedure call");
  return static_cast<unsigned char>(text[0]);
}

}  // namespace

Form::Form(Env& env, workbench::SettingsStore& store, FormControls& controls,
           std::function<int64_t()> clock_ns)
    : env_(env), store_(store), controls_(controls), pacer_(std::move(clock_ns)) {}

Form::~Form() = default;

// --- The controls' events ---

void Form::FieldChanged(InputField field) {
  switch (field) {
    case InputField::kFile1:
      ShowExistence(field, true);
      StoreText("File1", field);
      break;
    case InputField::kFile2:
      ShowExistence(field, true);
      StoreText("File2", field);
      break;
    case InputField::kDestination:
      ShowExistence(field, false);
      StoreText("Destination", field);
      break;
    case InputField::kSplitCode:
      SplitCodeChanged();
      break;
  }
}

void Form::ShowExistence(InputField field, bool bold_when_file) {
  // One statement: a search that fails leaves the boldness as it was.
  Guard([&] {
    const std::string text = controls_.FieldText(field);
    const bool found = env_.FileExists(text);           // the text as a path
    const bool folder = env_.FileExists(text + "\\*");  // a folder with files
    const bool names_file = found && !folder;
    controls_.SetFieldBold(field, names_file == bold_when_file);
  });
}

void Form::StoreText(const char* key, InputField field) {
  Guard([&] { store_.Store(key, controls_.FieldText(field)); });
}

void Form::SplitCodeChanged() {
  ++split_code_depth_;
  const std::string text = controls_.FieldText(InputField::kSplitCode);
  double value = 0;
  Guard([&] { value = NumericValue(text); });
  if (value == 0) {
    Guard([&] { SetSplitCodeText(std::to_string(FirstCharacterCode(Trim(text)))); });
  } else {
    Guard([&] { SetSplitCodeText(BlankNumberText(value)); });
  }
  StoreText("Split code", InputField::kSplitCode);
  --split_code_depth_;
}

void Form::SetSplitCodeText(const std::string& text) {
  // Setting the text it already holds is no change and ends the chain.
  if (text == controls_.FieldText(InputField::kSplitCode) ||
      split_code_depth_ > kMaxSplitCodeDepth) {
    return;
  }
  controls_.PutFieldText(InputField::kSplitCode, text);  // runs the handler again
}

void Form::OptionClicked(bool everything) {
  Guard([&] { store_.Store("Cross", everything ? "Everything" : "Randomly"); });
}

void Form::LinkageClicked(Linkage list) {
  SelectSamePosition(list, list == Linkage::kLinkage1 ? Linkage::kLinkage2
                                                      : Linkage::kLinkage1);
}

void Form::SelectSamePosition(Linkage from, Linkage to) {
  std::optional<int64_t> position;
  Guard([&] { position = controls_.SelectedRow(from); });
  if (!position) return;  // nothing selected: nothing happens
  Guard([&] {
    if (*position >= controls_.RowCount(to) || controls_.RowSelected(to, *position)) return;
    // Selecting it runs the other list's handler once; that one finds its
    // entry already selected, and the chain ends.
    controls_.SelectRow(to, *position);
  });
}

void Form::StoreWindowState() {
  const std::string text = std::to_string(static_cast<int>(controls_.State()));
  Guard([&] { store_.Store("Window state", text); });
}

void Form::StateChanged() { StoreWindowState(); }

void Form::Unloading() {
  unloaded_ = true;
  if (on_unload_) on_unload_();
  if (job_running_) {
    // The job must not go on, and what it wrote must stay written.
    Guard([&] { job_->FlushDestination(); });
    controls_.ExitProgram();
  }
}

// --- The start-up's changes ---

void Form::SetFieldText(InputField field, const std::string& text) {
  controls_.PutFieldText(field, text);
}

void Form::SetWindowState(WindowState state) {
  // A new state fires StateChanged(), which stores it; the same state is no
  // change, and the window's first showing stores it.
  controls_.SetState(state);
}

WindowState Form::GetWindowState() const { return controls_.State(); }

void Form::SelectCrossEverything(bool everything) {
  if (controls_.OptionSelected(everything)) {
    // Selecting the selected option is a Click all the same.
    OptionClicked(everything);
    return;
  }
  controls_.SelectOption(everything);
}

void Form::SetCaption(const std::string& caption) { controls_.PutCaption(caption); }

void Form::Show() { controls_.ShowWindow(); }

// --- The job ---

void Form::GoClicked() {
  // A second press while a job runs would start a job inside the job, on the
  // same lists; it is ignored.
  if (job_running_) return;

  // The inputs are taken once: an edit made while the job runs is stored as
  // always, and is used by the next job.
  engine::JobInputs inputs;
  Guard([&] { inputs.file1 = controls_.FieldText(InputField::kFile1); });
  Guard([&] { inputs.file2 = controls_.FieldText(InputField::kFile2); });
  Guard([&] { inputs.destination = controls_.FieldText(InputField::kDestination); });
  Guard([&] {
    inputs.split_code = NumericValue(controls_.FieldText(InputField::kSplitCode));
  });
  inputs.mode = controls_.OptionSelected(/*everything=*/true) ? engine::CrossMode::kEverything
                                                               : engine::CrossMode::kRandomly;

  controls_.ShowJobStatus("");
  job_ = std::make_shared<engine::CrossoverJob>(inputs);
  job_running_ = true;
  pacer_.JobStarted();
  engine::JobOutcome outcome;
  Guard([&] {
    engine::EnvJobIo files(env_);
    outcome = job_->Run(files, *this);
  });
  job_running_ = false;
  const workbench::JobReport report =
      workbench::ReportJob(outcome, inputs, static_cast<int64_t>(job_->result().size()));
  controls_.JobEnded();
  if (report.bar) {
    controls_.BarScale(report.bar->scale);
    controls_.BarFill(report.bar->fill);
  }
  controls_.ShowChanges(/*lists=*/true);
#ifdef __GLIBC__
  // The job's working tables are freed by now; the C library keeps freed
  // memory for later unless asked to give it back, and a window stays open.
  ::malloc_trim(0);
#endif
  // Why the job did not do all it should, beside the result.
  controls_.ShowJobStatus(report.status);
}

void Form::ListCleared(ListId id) {
  // From here on the list shows this job's entries; until now it showed the
  // last job's.
  const engine::ListView& list = job_->list(id);
  controls_.AttachList(id, std::shared_ptr<const engine::ListView>(job_, &list));
}

void Form::EntryInserted(ListId id, int64_t position) {
  controls_.EntryInserted(id, position);
}

void Form::EntryRemoved(ListId id, int64_t position) { controls_.EntryRemoved(id, position); }

void Form::ResultCleared() {
  controls_.FollowResult(std::shared_ptr<const engine::ByteString>(job_, &job_->result_text()));
}

void Form::ResultAppended(std::string_view bytes) { controls_.ResultAppended(bytes); }

void Form::ResultOverwritten(int64_t position, std::string_view bytes) {
  controls_.ResultOverwritten(position, bytes);
}

void Form::ResultShown(std::string_view text) { controls_.ResultShown(text); }

void Form::BarScale(double total) { controls_.BarScale(total); }

void Form::BarFill(double done) { controls_.BarFill(done); }

void Form::PhaseStarted(engine::JobPhase) { pacer_.PhaseStarted(); }

void Form::Breathe() { Follow(pacer_.Breathe()); }

void Form::Yield() { Follow(pacer_.Yield()); }

void Form::Follow(engine::YieldAction action) {
  if (action == engine::YieldAction::kNothing) return;
  controls_.RunEvents(/*lists=*/action == engine::YieldAction::kRunEventsLists);
  pacer_.EventsRan();
}

}  // namespace kav::form
