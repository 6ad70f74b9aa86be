// The result box: a read-only, multi-line view of the job's result with a
// vertical scroll bar, one character per byte; its text can be selected with
// the mouse or the keyboard and copied (Ctrl+C or its context menu). It wraps at its
// width and paints only the rows in sight, so a result of megabytes that grows a piece at
// a time stays cheap to show; the system's edit control recomputes its whole text at
// every change, which took seconds a refresh at a few hundred kilobytes.
#ifndef WORKBENCH_WIN32_RESULT_BOX_H_
#define WORKBENCH_WIN32_RESULT_BOX_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "workbench/form/shown_bytes.h"
#include "workbench/win32/windows_api.h"

namespace kav::win32 {

class ResultBox {
 public:
  // The window class of the box; its window's user data is the ResultBox.
  static const wchar_t* RegisterClass();

  // `hwnd` is a window of that class; `font` a fixed-pitch font.
  ResultBox(HWND hwnd, HFONT font);

  // The box's own copy of the text; the window catches up at Refresh().
  void Clear();
  void Follow(std::shared_ptr<const engine::ByteString> result);
  void Append(std::string_view bytes);
  void Overwrite(int64_t position, std::string_view bytes);
  void SetBytes(std::string_view bytes);
  void Refresh();
  // Draws with `font` from now on (the window's dpi changed).
  void SetFont(HFONT font);

  std::string_view bytes() const { return shown_.bytes(); }
  HWND hwnd() const { return hwnd_; }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  void Paint();
  void Scroll(int code, int64_t to);
  // The position between bytes nearest a point of the box.
  int64_t PositionAt(int x, int y) const;
  void MoveCursor(int64_t position, bool extend);
  void SelectAll();
  // The selected bytes' characters to the clipboard.
  void Copy() const;
  void KeyDown(WPARAM key);
  void ContextMenu(int x, int y);
  void UpdateScrollBar();
  int64_t Columns() const;
  int VisibleRows() const;

  HWND hwnd_;
  HFONT font_;
  int cell_width_ = 8;
  int line_height_ = 16;
  form::ShownBytes shown_;
  int64_t top_row_ = 0;
  SCROLLINFO shown_scroll_{};  // as last set
};

}  // namespace kav::win32

#endif  // WORKBENCH_WIN32_RESULT_BOX_H_
