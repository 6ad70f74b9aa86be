#include "workbench/win32/list_box.h"

#include <algorithm>
#include <string>

#include "workbench/win32/display_text.h"

namespace kav::win32 {
namespace {

// Changes replayed one by one at most; past that a new count is cheaper (an
// insertion costs the list box most of a millisecond under Wine).
constexpr size_t kMaxReplayed = 32;

// A list box counts its rows in an int.
WPARAM Row(int64_t row) { return static_cast<WPARAM>(std::min<int64_t>(row, INT32_MAX)); }

}  // namespace

ListBox::ListBox(HWND hwnd, std::shared_ptr<const engine::ListView> design)
    : hwnd_(hwnd) {
  Attach(std::move(design));
}

void ListBox::Attach(std::shared_ptr<const engine::ListView> list) {
  list_ = std::move(list);
  changes_.clear();
  only_appends_ = true;
  too_many_ = false;
  SendMessageW(hwnd_, LB_RESETCONTENT, 0, 0);
  SetCount(list_ ? list_->size() : 0);
}

void ListBox::NoteInserted(int64_t position) {
  if (list_ && position != list_->size() - 1) only_appends_ = false;
  if (changes_.size() < kMaxReplayed) {
    changes_.push_back({position, true});
  } else {
    too_many_ = true;
  }
}

void ListBox::NoteRemoved(int64_t position) {
  only_appends_ = false;
  if (changes_.size() < kMaxReplayed) {
    changes_.push_back({position, false});
  } else {
    too_many_ = true;
  }
}

void ListBox::Publish() {
  if (changes_.empty() && !too_many_) return;
  const int64_t now = list_ ? list_->size() : 0;
  if (only_appends_) {
    SetCount(now);  // rows only added at the end: the selection stands
  } else if (!too_many_) {
    SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
    for (const Change& change : changes_) {
      SendMessageW(hwnd_, change.inserted ? LB_INSERTSTRING : LB_DELETESTRING,
                   Row(change.position), 0);
    }
    SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwnd_, nullptr, TRUE);
  } else {
    SendMessageW(hwnd_, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SetCount(now);
  }
  changes_.clear();
  only_appends_ = true;
  too_many_ = false;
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
