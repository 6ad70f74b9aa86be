/*
 * A custom window that shows the job's result bytes as a grid of fixed-width cells. It wraps at
 * the client width, scrolls by rows and offers a cursor, a selection, copying and a context menu.
 * The bytes, cursor and selection live in shown_, which Follow, Append, Overwrite and SetBytes
 * change without drawing. Refresh then updates the scroll bar and repaints only when shown_
 * reports a change. top_row_, the first visible row, is kept in range by UpdateScrollBar.
 */
#include "workbench/win32/result_box.h"

#include <algorithm>
#include <vector>

#include "platform/code_page.h"
#include "workbench/win32/display_text.h"

namespace kav::win32 {

// Registers the class once per process through a function-local static and returns its name for
// CreateWindow. A failed registration is not tried again.
const wchar_t* ResultBox::RegisterClass() {
  static const wchar_t kName[] = L"VetrixResult";
  static const bool registered = [] {
    WNDCLASSEXW box{};
    box.cbSize = sizeof box;
    box.style = CS_DBLCLKS;  // a double click selects everything
    box.lpfnWndProc = Proc;
    box.hInstance = GetModuleHandleW(nullptr);
    box.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
    box.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    box.lpszClassName = kName;
    RegisterClassExW(&box);
    return true;
  }();
  (void)registered;
  return kName;
}

// Proc finds the box through this user data; until it is set, every message goes to
// DefWindowProcW.
ResultBox::ResultBox(HWND hwnd, HFONT font) : hwnd_(hwnd) {
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetFont(font);
}

// The cell width is the font's average character width and the line height its full height, each
// at least 1, so the divisions in Columns, VisibleRows and PositionAt never divide by zero.
void ResultBox::SetFont(HFONT font) {
  font_ = font;
  const TEXTMETRICW metrics = MetricsOf(font_, hwnd_);
  cell_width_ = std::max<int>(1, metrics.tmAveCharWidth);
  line_height_ = std::max<int>(1, metrics.tmHeight);
  UpdateScrollBar();
  InvalidateRect(hwnd_, nullptr, TRUE);
}

// Like Follow, this changes no scroll bar and paints nothing; that waits for the next Refresh or
// scroll.
void ResultBox::Clear() {
  shown_.Clear();
  top_row_ = 0;
}

void ResultBox::Follow(std::shared_ptr<const engine::ByteString> result) {
  shown_.Follow(std::move(result));
  top_row_ = 0;
}

void ResultBox::Append(std::string_view bytes) { shown_.Append(bytes); }

void ResultBox::Overwrite(int64_t position, std::string_view bytes) {
  shown_.Overwrite(position, bytes);
}

void ResultBox::SetBytes(std::string_view bytes) {
  // The job shows what the box already holds, most of the time: then
  // nothing is drawn again.
  shown_.Assign(bytes);
}

void ResultBox::Refresh() {
  if (!shown_.TakeDirty()) return;
  UpdateScrollBar();
  InvalidateRect(hwnd_, nullptr, TRUE);
}

// Whole cells across the client area, at least 1: a 250-pixel client with 8-pixel cells gives 31
// columns.
int64_t ResultBox::Columns() const {
  RECT client;
  GetClientRect(hwnd_, &client);
  return std::max<int64_t>(1, client.right / cell_width_);
}

int ResultBox::VisibleRows() const {
  RECT client;
  GetClientRect(hwnd_, &client);
  return std::max(1, static_cast<int>(client.bottom / line_height_));
}

// Rows is a ceiling division: 100 bytes at 31 columns make 4 rows. top_row_ is clamped so the last
// page stays full where it can: with 4 rows and 3 visible it stays within 0..1. Range and position
// are capped at INT32_MAX because SCROLLINFO holds ints.
void ResultBox::UpdateScrollBar() {
  const int64_t columns = Columns();
  const int64_t rows = (shown_.size() + columns - 1) / columns;
  top_row_ = std::clamp<int64_t>(top_row_, 0, std::max<int64_t>(0, rows - VisibleRows()));
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  info.nMin = 0;
  info.nMax =
      static_cast<int>(std::min<int64_t>(std::max<int64_t>(0, rows - 1), INT32_MAX));
  info.nPage = static_cast<UINT>(VisibleRows());
  info.nPos = static_cast<int>(std::min<int64_t>(top_row_, INT32_MAX));
  // The same scroll bar again is not set: under Wine each setting draws it
  // anew, at a cost the job's reports would pay many times a second.
  if (info.nMax == shown_scroll_.nMax && info.nPage == shown_scroll_.nPage &&
      info.nPos == shown_scroll_.nPos) {
    return;
  }
  // Remembered only once set, so the check above compares with what the bar last received.
  shown_scroll_ = info;
  SetScrollInfo(hwnd_, SB_VERT, &info, TRUE);
}

// SB_BOTTOM sets a huge row and leaves it to the clamp in UpdateScrollBar to land on the last
// page; codes not listed, such as SB_ENDSCROLL, change nothing and skip the repaint.
void ResultBox::Scroll(int code, int64_t to) {
  const int page = VisibleRows();
  switch (code) {
    case SB_LINEUP:
      --top_row_;
      break;
    case SB_LINEDOWN:
      ++top_row_;
      break;
    case SB_PAGEUP:
      top_row_ -= page;
      break;
    case SB_PAGEDOWN:
      top_row_ += page;
      break;
    case SB_TOP:
      top_row_ = 0;
      break;
    case SB_BOTTOM:
      top_row_ = INT32_MAX;
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      top_row_ = to;
      break;
    default:
      return;
  }
  UpdateScrollBar();
  InvalidateRect(hwnd_, nullptr, TRUE);
}

void ResultBox::Paint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd_, &paint);
  HGDIOBJ old = SelectObject(dc, font_);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  const int64_t columns = Columns();
  const int64_t size = shown_.size();
  // One cell per character, so every byte keeps its column even where a
  // glyph comes from another font.
  const std::vector<INT> cells(static_cast<size_t>(columns), cell_width_);
  // One row more than fits, so a partly visible last row is drawn too; the loop stops at the first
  // row that begins past the bytes. Row r starts at byte (top_row_ + r) * columns: top row 2 with
  // 31 columns starts at byte 62.
  const int rows = VisibleRows() + 1;
  for (int r = 0; r < rows; ++r) {
    const int64_t begin = (top_row_ + r) * columns;
    if (begin >= size) break;
    const int64_t end = std::min(size, begin + columns);
    const std::wstring text = DisplayText(shown_.bytes().substr(
        static_cast<size_t>(begin), static_cast<size_t>(end - begin)));
    ExtTextOutW(dc, 0, r * line_height_, 0, nullptr, text.data(),
                static_cast<UINT>(text.size()), cells.data());
    // The selected part of the row again, on the highlight colour.
    const int64_t from = std::max(begin, shown_.selection_start());
    const int64_t to = std::min(end, shown_.selection_end());
    if (from < to) {
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
      ExtTextOutW(dc, static_cast<int>((from - begin) * cell_width_), r * line_height_,
                  ETO_OPAQUE, nullptr, text.data() + (from - begin),
                  static_cast<UINT>(to - from), cells.data());
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    }
  }
  SelectObject(dc, old);
  EndPaint(hwnd_, &paint);
}

// --- Selecting and copying, as the Qt window's result box does ---

int64_t ResultBox::PositionAt(int x, int y) const {
  // Rounding x by half a cell picks the nearer boundary between cells: with 8-pixel cells x 11
  // gives column 1 and x 12 column 2. The column may equal columns, the row's end, and the result
  // never passes the byte count.
  const int64_t columns = Columns();
  const int64_t row = top_row_ + std::max(0, y) / line_height_;
  const int64_t column =
      std::clamp<int64_t>((x + cell_width_ / 2) / cell_width_, 0, columns);
  return std::min(shown_.size(), row * columns + column);
}

void ResultBox::MoveCursor(int64_t position, bool extend) {
  // The cursor is read back from shown_, so whatever limit it puts on the position decides the
  // scroll. A row above the view becomes the top row, one below it the bottom row.
  shown_.MoveCursor(position, extend);
  // Keep the cursor's row in sight.
  const int64_t row = shown_.cursor() / Columns();
  if (row < top_row_) top_row_ = row;
  if (row >= top_row_ + VisibleRows()) top_row_ = row - VisibleRows() + 1;
  UpdateScrollBar();
  InvalidateRect(hwnd_, nullptr, TRUE);
}

void ResultBox::SelectAll() {
  shown_.SelectAll();
  InvalidateRect(hwnd_, nullptr, TRUE);
}

void ResultBox::Copy() const {
  // The characters the bytes stand for, not the symbols the box draws.
  const std::u16string text = Utf16FromCodePage(shown_.Selected());
  // Nothing happens when the selection converts to no text or the clipboard cannot be opened.
  if (text.empty() || !OpenClipboard(hwnd_)) return;
  EmptyClipboard();
  // UTF-16 units plus a terminating zero.
  const size_t size = (text.size() + 1) * sizeof(char16_t);
  if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size)) {
    auto* units = static_cast<char16_t*>(GlobalLock(memory));
    std::copy(text.begin(), text.end(), units);
    units[text.size()] = u'\0';
    GlobalUnlock(memory);
    // Once SetClipboardData succeeds the clipboard owns the memory; otherwise it is freed here.
    if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) GlobalFree(memory);
  }
  CloseClipboard();
}

void ResultBox::KeyDown(WPARAM key) {
  const bool control = GetKeyState(VK_CONTROL) < 0;
  const bool extend = GetKeyState(VK_SHIFT) < 0;
  if (control && (key == 'C' || key == VK_INSERT)) return Copy();
  if (control && key == 'A') return SelectAll();
  const int64_t columns = Columns();
  // A page is the bytes of all visible rows. Shift extends the selection from where it was.
  const int64_t page = columns * VisibleRows();
  const int64_t cursor = shown_.cursor();
  switch (key) {
    case VK_LEFT:
      return MoveCursor(cursor - 1, extend);
    case VK_RIGHT:
      return MoveCursor(cursor + 1, extend);
    case VK_UP:
      return MoveCursor(cursor - columns, extend);
    case VK_DOWN:
      return MoveCursor(cursor + columns, extend);
    case VK_PRIOR:
      return MoveCursor(cursor - page, extend);
    case VK_NEXT:
      return MoveCursor(cursor + page, extend);
    case VK_HOME:
      // Home goes to the row's start, End to the next row's start, capped at the byte count; with
      // 31 columns and the cursor at 40, Home gives 31 and End 62. With Ctrl they go to the ends.
      return MoveCursor(control ? 0 : cursor - cursor % columns, extend);
    case VK_END:
      return MoveCursor(
          control ? shown_.size()
                  : std::min(shown_.size(), cursor - cursor % columns + columns),
          extend);
    default:
      return;
  }
}

void ResultBox::ContextMenu(int x, int y) {
  enum : UINT { kCopy = 1, kSelectAll = 2 };
  HMENU menu = CreatePopupMenu();
  // Copy is greyed when nothing is selected.
  AppendMenuW(menu, MF_STRING | (shown_.Selected().empty() ? MF_GRAYED : 0), kCopy,
              L"&Copy\tCtrl+C");
  AppendMenuW(menu, MF_STRING, kSelectAll, L"Select &All\tCtrl+A");
  if (x == -1 && y == -1) {  // from the keyboard: at the box's corner
    POINT corner{0, 0};
    ClientToScreen(hwnd_, &corner);
    x = corner.x;
    y = corner.y;
  }
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, 0, hwnd_, nullptr));
  DestroyMenu(menu);
  if (chosen == kCopy) Copy();
  if (chosen == kSelectAll) SelectAll();
}

LRESULT CALLBACK ResultBox::Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<ResultBox*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
  switch (message) {
    case WM_PAINT:
      self->Paint();
      return 0;
    case WM_VSCROLL: {
      SCROLLINFO info{};
      info.cbSize = sizeof info;
      // SIF_TRACKPOS gives the drag position; Scroll uses it for the thumb codes only.
      info.fMask = SIF_TRACKPOS;
      GetScrollInfo(hwnd, SB_VERT, &info);
      self->Scroll(LOWORD(wparam), info.nTrackPos);
      return 0;
    }
    case WM_MOUSEWHEEL:
      // One row per wheel message, whatever its delta.
      self->Scroll(GET_WHEEL_DELTA_WPARAM(wparam) > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
      return 0;
    case WM_LBUTTONDOWN:
      SetFocus(hwnd);
      // Capture keeps the mouse moves coming while a drag leaves the box; Shift with the click
      // extends the selection.
      SetCapture(hwnd);
      self->MoveCursor(self->PositionAt(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)),
                       (wparam & MK_SHIFT) != 0);
      return 0;
    case WM_MOUSEMOVE:
      if ((wparam & MK_LBUTTON) && GetCapture() == hwnd) {
        // Dragging past the top or the bottom scrolls on.
        RECT client;
        GetClientRect(hwnd, &client);
        const int y = GET_Y_LPARAM(lparam);
        if (y < 0) self->Scroll(SB_LINEUP, 0);
        if (y > client.bottom) self->Scroll(SB_LINEDOWN, 0);
        self->MoveCursor(self->PositionAt(GET_X_LPARAM(lparam), y), true);
      }
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_LBUTTONDBLCLK:
      self->SelectAll();
      return 0;
    case WM_CONTEXTMENU:
      self->ContextMenu(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
      return 0;
    case WM_GETDLGCODE:
      // The dialog keyboard handling leaves the arrow keys to the box; Tab still moves the focus
      // on.
      return DLGC_WANTARROWS;
    case WM_KEYDOWN:
      self->KeyDown(wparam);
      return 0;
    case WM_SIZE:
      // A new width changes the columns and so the rows; range, page and top row are worked out
      // again.
      self->UpdateScrollBar();
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wparam, lparam);
  }
}

}  // namespace kav::win32
