#include "workbench/win32/result_box.h"

#include <algorithm>
#include <vector>

#include "workbench/win32/display_text.h"

namespace kav::win32 {

const wchar_t* ResultBox::RegisterClass() {
  static const wchar_t kName[] = L"VetrixResult";
  static const bool registered = [] {
    WNDCLASSEXW box{};
    box.cbSize = sizeof box;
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

ResultBox::ResultBox(HWND hwnd, HFONT font) : hwnd_(hwnd), font_(font) {
  HDC dc = GetDC(hwnd_);
  HGDIOBJ old = SelectObject(dc, font_);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(hwnd_, dc);
  cell_width_ = std::max<int>(1, metrics.tmAveCharWidth);
  line_height_ = std::max<int>(1, metrics.tmHeight);
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  UpdateScrollBar();
}

void ResultBox::Clear() {
  shown_.Clear();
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

void ResultBox::UpdateScrollBar() {
  const int64_t columns = Columns();
  const int64_t rows = (static_cast<int64_t>(shown_.bytes().size()) + columns - 1) / columns;
  top_row_ = std::clamp<int64_t>(top_row_, 0, std::max<int64_t>(0, rows - VisibleRows()));
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  info.nMin = 0;
  info.nMax =
      static_cast<int>(std::min<int64_t>(std::max<int64_t>(0, rows - 1), INT32_MAX));
  info.nPage = static_cast<UINT>(VisibleRows());
  info.nPos = static_cast<int>(std::min<int64_t>(top_row_, INT32_MAX));
  SetScrollInfo(hwnd_, SB_VERT, &info, TRUE);
}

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
  const int64_t size = static_cast<int64_t>(shown_.bytes().size());
  // One cell per character, so every byte keeps its column even where a
  // glyph comes from another font.
  const std::vector<INT> cells(static_cast<size_t>(columns), cell_width_);
  const int rows = VisibleRows() + 1;
  for (int r = 0; r < rows; ++r) {
    const int64_t begin = (top_row_ + r) * columns;
    if (begin >= size) break;
    const int64_t end = std::min(size, begin + columns);
    const std::wstring text = DisplayText(std::string_view(shown_.bytes()).substr(
        static_cast<size_t>(begin), static_cast<size_t>(end - begin)));
    ExtTextOutW(dc, 0, r * line_height_, 0, nullptr, text.data(),
                static_cast<UINT>(text.size()), cells.data());
  }
  SelectObject(dc, old);
  EndPaint(hwnd_, &paint);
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
      info.fMask = SIF_TRACKPOS;
      GetScrollInfo(hwnd, SB_VERT, &info);
      self->Scroll(LOWORD(wparam), info.nTrackPos);
      return 0;
    }
    case WM_MOUSEWHEEL:
      self->Scroll(GET_WHEEL_DELTA_WPARAM(wparam) > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
      return 0;
    case WM_LBUTTONDOWN:
      SetFocus(hwnd);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_KEYDOWN: {
      const struct {
        WPARAM key;
        int code;
      } keys[] = {{VK_UP, SB_LINEUP},     {VK_DOWN, SB_LINEDOWN}, {VK_PRIOR, SB_PAGEUP},
                  {VK_NEXT, SB_PAGEDOWN}, {VK_HOME, SB_TOP},      {VK_END, SB_BOTTOM}};
      for (const auto& k : keys) {
        if (k.key == wparam) self->Scroll(k.code, 0);
      }
      return 0;
    }
    case WM_SIZE:
      self->UpdateScrollBar();
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wparam, lparam);
  }
}

}  // namespace kav::win32
