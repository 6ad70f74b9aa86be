// The program's only window drawn with the Win32 API: the controls of the
// form, placed in twips, each firing its event into the Form (the window's
// handlers), and the lists, result box and bar that show a running job.
#ifndef WORKBENCH_WIN32_FORM_WINDOW_H_
#define WORKBENCH_WIN32_FORM_WINDOW_H_

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "workbench/form/form.h"
#include "workbench/form/form_controls.h"
#include "workbench/win32/bar_state.h"
#include "workbench/win32/list_box.h"
#include "workbench/win32/result_box.h"
#include "workbench/win32/windows_api.h"

namespace kav::win32 {

class FormWindow : public form::FormControls {
 public:
  // Makes the window, hidden, with the controls as they are at design.
  FormWindow();
  ~FormWindow() override;
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  // From now on the controls' events go to `form`.
  void Attach(form::Form* form) { form_ = form; }
  // What ends the program when the window is closed during a job; by
  // default the process ends at once. Tests put their own here.
  void SetExitHandler(std::function<void()> handler) { exit_ = std::move(handler); }
  // Runs once the window is gone (the program's message loop ends there).
  void SetDestroyedHandler(std::function<void()> handler) {
    destroyed_ = std::move(handler);
  }

  // Shows the window as the start-up left it, minimised when so stored; for
  // a window the start-up did not show.
  void ShowAsStored();
  // Lets the pending messages run (PeekMessage), then returns.
  void PumpMessages();
  // Hands a message of the program's loop to the window's keyboard handling
  // (Tab between the controls); true when that took it.
  bool TakeDialogMessage(MSG& message);

  HWND hwnd() const { return hwnd_; }
  HWND control(int id) const { return GetDlgItem(hwnd_, id); }

  // --- FormControls ---
  std::string FieldText(form::InputField field) const override;
  void PutFieldText(form::InputField field, const std::string& text) override;
  void SetFieldBold(form::InputField field, bool bold) override;
  bool OptionSelected(bool everything) const override;
  void SelectOption(bool everything) override;
  std::optional<int64_t> SelectedRow(form::Linkage list) const override;
  int64_t RowCount(form::Linkage list) const override;
  bool RowSelected(form::Linkage list, int64_t row) const override;
  void SelectRow(form::Linkage list, int64_t row) override;
  form::WindowState State() const override;
  void SetState(form::WindowState state) override;
  void PutCaption(const std::string& caption) override;
  void ShowWindow() override;
  void ShowJobStatus(const std::string& text) override;
  void AttachList(engine::ListId id,
                  std::shared_ptr<const engine::ListView> list) override;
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
  void ExitProgram() override;

  // The controls' ids, in the order the Tab key visits them.
  enum Id : int {
    kFile1 = 101,
    kFile2,
    kDestination,
    kSegList2,
    kSegList1,
    kSplitCode,
    kGo,
    kLinkage1,
    kBarFrame,
    kLinkage2,
    kResult,
    kEverything,
    kRandomly,
    kBarFill,
    kJobStatus,
  };

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam,
                                     LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  void MakeFonts();
  void MakeControls();
  // Places and fonts for a new dpi (the window moved to another monitor).
  void ApplyDpi(int dpi, const RECT* suggested);
  HWND MakeControl(const wchar_t* window_class, int id, const std::string& text,
                   DWORD style, DWORD ex_style, int left, int top, int width, int height,
                   HWND parent = nullptr);
  void OnCommand(int id, int code);
  void OnFieldEdited(int index);
  void OnOptionClicked(bool everything);
  void OnSized();
  void OnClose();
  void ShowBar();
  void DrawBar();
  // Tab or Shift+Tab into or out of the bar's fill; true when it moved the
  // focus.
  bool TabAroundBarFill();
  void Publish(bool lists);
  void PublishNextList();
  ListBox& list_box(engine::ListId id) { return *lists_[static_cast<size_t>(id)]; }
  HWND linkage(form::Linkage list) const;
  int Px(int twips) const;

  HWND hwnd_ = nullptr;
  HWND status_tip_ = nullptr;  // the job status line's tooltip
  form::Form* form_ = nullptr;
  std::function<void()> exit_;
  std::function<void()> destroyed_;
  int dpi_ = 96;
  HFONT control_font_ = nullptr;  // every control but the lists and the result box
  HFONT bold_font_ = nullptr;
  HFONT fixed_font_ = nullptr;  // the lists and the result box
  int fixed_row_height_ = 16;
  // Every control made by MakeControl, with its place in twips.
  struct Placed {
    HWND hwnd;
    RECT twips;  // left, top, width, height
  };
  std::vector<Placed> placed_;
  HICON icon_ = nullptr;
  HICON small_icon_ = nullptr;
  std::array<HWND, 4> fields_{};  // by InputField
  std::array<bool, 4> bold_{};
  std::optional<bool> option_;                     // at design neither is selected
  std::array<std::unique_ptr<ListBox>, 4> lists_;  // by ListId
  size_t next_list_ = 0;  // the list that catches up first at the next pass
  // The bar as last drawn: its fill's width and height and both colours.
  struct DrawnBar {
    int width = -1, height = -1;
    COLORREF fill = CLR_INVALID, bar = CLR_INVALID;
    bool operator==(const DrawnBar&) const = default;
  };
  DrawnBar drawn_bar_;
  std::unique_ptr<ResultBox> result_;
  HWND bar_frame_ = nullptr;
  HWND bar_fill_ = nullptr;
  std::unique_ptr<BarState> bar_;
  form::WindowState hidden_state_ = form::WindowState::kNormal;  // while not shown
  int sizes_ = 0;                                                // WM_SIZE messages seen
};

}  // namespace kav::win32

#endif  // WORKBENCH_WIN32_FORM_WINDOW_H_
