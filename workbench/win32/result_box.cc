#include "workbench/win32/result_box.h"

#include <algorithm>

#include "workbench/win32/display_text.h"

namespace kav::win32 {
namespace {

// Stretches replaced one by one at most; past that the edit takes one
// stretch from the first to the last.
constexpr size_t kMaxStretches = 256;

}  // namespace

ResultBox::ResultBox(HWND edit) : edit_(edit) {
  // The text may run to many megabytes; the edit's own limit is far less.
  SendMessageW(edit_, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
}

void ResultBox::Clear() {
  bytes_.clear();
  whole_ = true;
}

void ResultBox::Append(std::string_view bytes) { bytes_.append(bytes); }

void ResultBox::Overwrite(int64_t position, std::string_view bytes) {
  if (position < 0 || static_cast<size_t>(position) > bytes_.size()) return;
  const auto at = static_cast<size_t>(position);
  const size_t fits = std::min(bytes.size(), bytes_.size() - at);
  bytes_.replace(at, fits, bytes.substr(0, fits));
  if (whole_ || at >= shown_) return;  // not in the edit yet
  const Stretch stretch{at, std::min(at + fits, shown_)};
  if (overwritten_.size() >= kMaxStretches) {
    // One stretch over all of them.
    Stretch all = stretch;
    for (const Stretch& s : overwritten_) {
      all.begin = std::min(all.begin, s.begin);
      all.end = std::max(all.end, s.end);
    }
    overwritten_.clear();
    overwritten_.push_back(all);
    return;
  }
  overwritten_.push_back(stretch);
}

void ResultBox::SetBytes(std::string_view bytes) {
  if (bytes == bytes_) return;  // the job shows what the box already holds
  bytes_.assign(bytes);
  whole_ = true;
}

void ResultBox::Refresh() {
  if (whole_) {
    overwritten_.clear();
    whole_ = false;
    shown_ = bytes_.size();
    SetWindowTextW(edit_, DisplayText(bytes_).c_str());
    return;
  }
  for (const Stretch& s : overwritten_) Replace(s.begin, s.end, s.end);
  overwritten_.clear();
  if (shown_ < bytes_.size()) {
    // EM_REPLACESEL at the end: the appended bytes.
    Replace(shown_, bytes_.size(), shown_);
    shown_ = bytes_.size();
  }
}

void ResultBox::Replace(size_t begin, size_t end, size_t shown_end) {
  // Replaces the edit's characters [begin, shown_end) by the bytes
  // [begin, end); one character per byte keeps the positions the same.
  const std::wstring text =
      DisplayText(std::string_view(bytes_).substr(begin, end - begin));
  SendMessageW(edit_, EM_SETSEL, static_cast<WPARAM>(begin), static_cast<LPARAM>(shown_end));
  SendMessageW(edit_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

}  // namespace kav::win32
