// The window's controls as its handlers see them, whatever draws them: the
// Qt window on this host, the Win32 window on Windows, and the tests'
// recording set. Texts are the system's, in its code page; a skin converts
// them where it shows them.
#ifndef WORKBENCH_FORM_FORM_CONTROLS_H_
#define WORKBENCH_FORM_FORM_CONTROLS_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "workbench/core/program_view.h"
#include "workbench/engine/job_interfaces.h"
#include "workbench/engine/segment_list.h"

namespace kav::form {

using workbench::InputField;
using workbench::WindowState;

enum class Linkage { kLinkage1, kLinkage2 };

class FormControls {
 public:
  virtual ~FormControls() = default;

  // --- Fields ---
  virtual std::string FieldText(InputField field) const = 0;
  // Sets a field's text. A text that differs fires the field's Change
  // (Form::FieldChanged) before this returns, as a user's edit would.
  virtual void PutFieldText(InputField field, const std::string& text) = 0;
  virtual void SetFieldBold(InputField field, bool bold) = 0;

  // --- The option buttons ---
  // Whether "Cross everything possible" (or else "Cross randomly") is
  // selected; at design neither is.
  virtual bool OptionSelected(bool everything) const = 0;
  // Selects one of the two; one not selected before fires its Click
  // (Form::OptionClicked) before this returns.
  virtual void SelectOption(bool everything) = 0;

  // --- The linkage lists ---
  // The lowest selected row; nothing when none is.
  virtual std::optional<int64_t> SelectedRow(Linkage list) const = 0;
  virtual int64_t RowCount(Linkage list) const = 0;
  virtual bool RowSelected(Linkage list, int64_t row) const = 0;
  // Selects `row` alone and scrolls it into view; fires the list's Click
  // (Form::LinkageClicked) before this returns.
  virtual void SelectRow(Linkage list, int64_t row) = 0;

  // --- The window ---
  virtual WindowState State() const = 0;
  // Sets the state; a new one fires Form::StateChanged.
  virtual void SetState(WindowState state) = 0;
  virtual void PutCaption(const std::string& caption) = 0;
  // Shows the window and lets it be painted.
  virtual void ShowWindow() = 0;
  // The line beside the result that says why a job stopped; "" empties it.
  virtual void ShowJobStatus(const std::string& text) = 0;

  // --- A running job's display ---
  // From now on `list` shows the job's list (valid while the pointer lives).
  virtual void AttachList(engine::ListId id,
                          std::shared_ptr<const engine::ListView> list) = 0;
  virtual void EntryInserted(engine::ListId id, int64_t position) = 0;
  virtual void EntryRemoved(engine::ListId id, int64_t position) = 0;
  // From now on the result box shows `result` as the job writes it, empty
  // so far; the bytes ResultAppended() adds and ResultOverwritten() changes
  // are in it already (valid while the pointer lives).
  virtual void FollowResult(std::shared_ptr<const engine::ByteString> result) = 0;
  virtual void ResultAppended(std::string_view bytes) = 0;
  virtual void ResultOverwritten(int64_t position, std::string_view bytes) = 0;
  virtual void ResultShown(std::string_view text) = 0;
  virtual void BarScale(double total) = 0;
  virtual void BarFill(double done) = 0;
  // Shows what changed since the last time: the bar, the result box, and
  // the lists too when `lists`.
  virtual void ShowChanges(bool lists) = 0;
  // ShowChanges(lists), then lets the window's pending events run; any of
  // them may call back into the form, closing the window included.
  virtual void RunEvents(bool lists) = 0;
  // The job has ended: a pass the bar had no total for ends full.
  virtual void JobEnded() = 0;
  // Ends the program at once (the window was closed during a job).
  virtual void ExitProgram() = 0;
};

}  // namespace kav::form

#endif  // WORKBENCH_FORM_FORM_CONTROLS_H_
