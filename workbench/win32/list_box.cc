#include "workbench/win32/list_box.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "workbench/win32/display_text.h"

namespace kav::win32 {
namespace {

// A list box counts its rows in an int.
WPARAM Row(int64_t row) { return static_cast<WPARAM>(std::min<int64_t>(row, INT32_MAX)); }

}  // namespace

ListBox::ListBox(HWND hwnd, std::shared_ptr<const engine::ListView> design)
    : hwnd_(hwnd) {
  Attach(std::move(design));
}

void ListBox::Attach(std::shared_ptr<const engine::ListView> list) {
  list_ = std::move(list);
  changes_.Clear();
  SendMessageW(hwnd_, LB_RESETCONTENT, 0, 0);
  SetCount(list_ ? list_->size() : 0);
}

void ListBox::NoteInserted(int64_t position) {
  changes_.Inserted(position, list_ ? list_->size() : position + 1);
}

void ListBox::NoteRemoved(int64_t position) { changes_.Removed(position); }

void ListBox::Publish() {
  if (!changes_.any()) return;
  const int64_t now = list_ ? list_->size() : 0;
  if (changes_.only_appends()) {
    SetCount(now);  // rows only added at the end: the selection stands
    changes_.Clear();
    return;
  }
  // A new count, not the changes replayed one by one: an insertion costs the
  // list box most of a millisecond under Wine, and the box has no data of
  // its own to move. Where the selected and the top row go is worked out
  // here instead.
  const LRESULT selected = SendMessageW(hwnd_, LB_GETCURSEL, 0, 0);
  const LRESULT top = SendMessageW(hwnd_, LB_GETTOPINDEX, 0, 0);
  SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
  SendMessageW(hwnd_, LB_SETCOUNT, Row(now), 0);
  if (selected != LB_ERR) {
    const std::optional<int64_t> row =
        changes_.Follow(selected, now, ListChanges::OnRemoval::kGone);
    SendMessageW(hwnd_, LB_SETCURSEL, row ? Row(*row) : static_cast<WPARAM>(-1), 0);
  }
  if (top != LB_ERR) {
    if (const std::optional<int64_t> row = changes_.Follow(top, now)) {
      SendMessageW(hwnd_, LB_SETTOPINDEX, Row(*row), 0);
    }
  }
  SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(hwnd_, nullptr, TRUE);
  changes_.Clear();
}

void ListBox::SetCount(int64_t count) {
  SendMessageW(hwnd_, LB_SETCOUNT, Row(count), 0);
  InvalidateRect(hwnd_, nullptr, TRUE);
}

void ListBox::Draw(const DRAWITEMSTRUCT& item, HFONT font) const {
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  HDC dc = item.hDC;
  SetBkColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  std::wstring text;
  // Between two Publish() calls the list may already be shorter than the box
  // thinks.
  const auto row = static_cast<int64_t>(static_cast<int>(item.itemID));
  if (list_ && row >= 0 && row < list_->size()) text = DisplayText(list_->at(row));
  HGDIOBJ old_font = SelectObject(dc, font);
  // One cell per character, so every byte keeps its column even where a
  // glyph comes from another font.
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  const size_t shown = std::min<size_t>(
      text.size(),
      static_cast<size_t>(item.rcItem.right - item.rcItem.left) /
              static_cast<size_t>(std::max<LONG>(1, metrics.tmAveCharWidth)) +
          1);
  std::vector<INT> cells(shown, metrics.tmAveCharWidth);
  ExtTextOutW(dc, item.rcItem.left + 1, item.rcItem.top, ETO_OPAQUE | ETO_CLIPPED,
              &item.rcItem, text.data(), static_cast<UINT>(shown), cells.data());
  SelectObject(dc, old_font);
  if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &item.rcItem);
}

}  // namespace kav::win32
