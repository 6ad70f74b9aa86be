// A set of controls that draws nothing and records what the handlers did to
// it; its "user" methods act as a person at the window would, firing the
// events a real skin fires.
#ifndef TESTS_WORKBENCH_FORM_RECORDING_CONTROLS_H_
#define TESTS_WORKBENCH_FORM_RECORDING_CONTROLS_H_

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "workbench/form/form.h"

namespace kav::form {

class RecordingControls : public FormControls {
 public:
  // Must be called before any other member: form_ starts null, and every user method and every
  // state-changing setter calls into it.
  void Attach(Form* form) { form_ = form; }

  // --- What a user does ---
  void Type(InputField field, const std::string& text) { PutFieldText(field, text); }
  void Click(Linkage list, int64_t row) {
    // A click replaces the whole selection with this one row and fires the handler, but unlike
    // SelectRow it records no scroll position.
    selected_[Index(list)] = {row};
    form_->LinkageClicked(list);
  }

  // --- FormControls ---
  std::string FieldText(InputField field) const override {
    return fields_[static_cast<int>(field)];
  }
  void PutFieldText(InputField field, const std::string& text) override {
    std::string& held = fields_[static_cast<int>(field)];
    // Setting the text a field already holds fires no FieldChanged. A test that needs the event
    // for the same text must type something else first.
    if (held == text) return;
    held = text;
    form_->FieldChanged(field);
  }
  void SetFieldBold(InputField field, bool bold) override {
    bold_[static_cast<int>(field)] = bold;
  }
  bool OptionSelected(bool everything) const override {
    // False for both values while no option has been chosen yet, so the first SelectOption always
    // fires OptionClicked.
    return option_ && *option_ == everything;
  }
  void SelectOption(bool everything) override {
    // Choosing the option that is already selected fires nothing.
    if (OptionSelected(everything)) return;
    option_ = everything;
    form_->OptionClicked(everything);
  }
  std::optional<int64_t> SelectedRow(Linkage list) const override {
    const std::set<int64_t>& rows = selected_[Index(list)];
    if (rows.empty()) return std::nullopt;
    // The set is ordered, so with several rows selected this reports the lowest.
    return *rows.begin();
  }
  int64_t RowCount(Linkage list) const override {
    // Reads slots 2 and 3 of lists_, which AttachList fills for the ids whose integer values are 2
    // and 3. A linkage list with nothing attached counts zero rows.
    const auto& attached = lists_[list == Linkage::kLinkage1 ? 2 : 3];
    return attached ? attached->size() : 0;
  }
  bool RowSelected(Linkage list, int64_t row) const override {
    return selected_[Index(list)].count(row) > 0;
  }
  void SelectRow(Linkage list, int64_t row) override {
    selected_[Index(list)] = {row};
    // The row is recorded in scrolled_to, so a test can tell a selection made by the form from a
    // user's Click.
    scrolled_to[Index(list)] = row;
    form_->LinkageClicked(list);
  }
  WindowState State() const override { return state_; }
  void SetState(WindowState state) override {
    // An unchanged state fires no StateChanged, so the form stores nothing for it.
    if (state == state_) return;
    state_ = state;
    form_->StateChanged();
  }
  void PutCaption(const std::string& text) override { caption = text; }
  void ShowWindow() override { shown = true; }
  void ShowJobStatus(const std::string& text) override { status = text; }
  void AttachList(engine::ListId id, std::shared_ptr<const engine::ListView> list) override {
    lists_[static_cast<int>(id)] = std::move(list);
  }
  void EntryInserted(engine::ListId, int64_t) override { ++list_events; }
  void EntryRemoved(engine::ListId, int64_t) override { ++list_events; }
  // The shared string is not kept. The recorded result restarts empty and is rebuilt only from the
  // appends and overwrites reported afterwards.
  void FollowResult(std::shared_ptr<const engine::ByteString>) override { result.clear(); }
  void ResultAppended(std::string_view bytes) override { result.append(bytes); }
  void ResultOverwritten(int64_t position, std::string_view bytes) override {
    // Replaces bytes.size() bytes starting at position in the recorded copy.
    result.replace(static_cast<size_t>(position), bytes.size(), bytes);
  }
  void ResultShown(std::string_view text) override { result = std::string(text); }
  void BarScale(double total) override { bar_scales.push_back(total); }
  void BarFill(double done) override { bar_fill = done; }
  void ShowChanges(bool lists) override {
    // Only publishes that include the lists are counted.
    if (lists) ++list_publishes;
  }
  void RunEvents(bool lists) override {
    ShowChanges(lists);
    ++event_runs;
    // The hook runs in the middle of a job, so a test can act there, for example by closing the
    // window.
    if (during_events) during_events();
  }
  void JobEnded() override { ++jobs_ended; }
  // The process is not ended here, so the job goes on and the test can check what came after.
  void ExitProgram() override { exited = true; }

  // The entries a list shows now.
  std::vector<std::string> Entries(engine::ListId id) const {
    std::vector<std::string> entries;
    // A list with nothing attached yields no entries.
    if (const auto& list = lists_[static_cast<int>(id)]) {
      for (int64_t i = 0; i < list->size(); ++i) entries.emplace_back(list->at(i));
    }
    return entries;
  }
  bool Bold(InputField field) const { return bold_[static_cast<int>(field)]; }

  std::string caption;
  bool shown = false;
  std::string status;
  std::string result;
  std::vector<double> bar_scales;
  double bar_fill = 0;
  int list_events = 0;
  int event_runs = 0;
  int list_publishes = 0;
  int jobs_ended = 0;
  bool exited = false;
  std::array<std::optional<int64_t>, 2> scrolled_to;
  std::function<void()> during_events;  // what the "user" does while events run

 private:
  // Any value other than kLinkage1 maps to slot 1.
  static int Index(Linkage list) { return list == Linkage::kLinkage1 ? 0 : 1; }

  Form* form_ = nullptr;
  // The texts a fresh window holds, indexed by the integer value of InputField. " 255" is already
  // in the canonical form for a split code.
  std::array<std::string, 4> fields_ = {"C:\\", "C:\\", "C:\\", " 255"};
  std::array<bool, 4> bold_{};
  std::optional<bool> option_;  // at design neither is selected
  std::array<std::set<int64_t>, 2> selected_;
  WindowState state_ = WindowState::kNormal;
  // Indexed by the integer value of ListId. A slot stays empty until AttachList fills it.
  std::array<std::shared_ptr<const engine::ListView>, 4> lists_;
};

}  // namespace kav::form

#endif  // TESTS_WORKBENCH_FORM_RECORDING_CONTROLS_H_
