// The window as the start-up and the settings loading see it: a narrow
// interface that the real window and the tests' recording stand-in both
// offer. Every change fires the control's own event, as a user's would.
#ifndef WORKBENCH_CORE_PROGRAM_VIEW_H_
#define WORKBENCH_CORE_PROGRAM_VIEW_H_

#include <string>

namespace kav::workbench {

enum class InputField { kFile1, kFile2, kDestination, kSplitCode };
enum class WindowState { kNormal = 0, kMinimized = 1, kMaximized = 2 };

class ProgramView {
 public:
  virtual ~ProgramView() = default;
  // Sets the field's text (fires its Change event).
  virtual void SetFieldText(InputField field, const std::string& text) = 0;
  // Sets the window state (fires the window's Resize event).
  virtual void SetWindowState(WindowState state) = 0;
  virtual WindowState GetWindowState() const = 0;
  // Selects "Cross everything possible" or "Cross randomly" (fires its Click).
  virtual void SelectCrossEverything(bool everything) = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  // Shows the window and lets it be painted.
  virtual void Show() = 0;
};

}  // namespace kav::workbench

#endif  // WORKBENCH_CORE_PROGRAM_VIEW_H_
