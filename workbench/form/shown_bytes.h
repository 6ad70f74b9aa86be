// How every skin shows the job's bytes in its lists and its result box: one
// character per byte, so that a byte's position in the text is its position
// on screen, and what the result box shows of the job's result. Only for
// showing: the job never sees this text.
#ifndef WORKBENCH_FORM_SHOWN_BYTES_H_
#define WORKBENCH_FORM_SHOWN_BYTES_H_

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "workbench/engine/large_buffer.h"

namespace kav::form {

// The Windows-1250 glyph of a byte; control bytes as the symbols a PC's text
// screen draws for them (CR a note, LF an inverse circle, 0 the empty-set
// sign, which the screen left blank), 127 a house, the soft hyphen a hyphen
// and the five bytes the code page leaves unassigned U+FFFD. The control
// pictures of Unicode (U+2400...) would suit better, but the usual
// fixed-pitch fonts lack them. Every one is a single UTF-16 unit.
char16_t DisplayChar(unsigned char byte);

// The bytes a result box shows, as the job's reports change them, whether
// they changed since the box last drew them, and the part of them selected.
// While a job runs the box follows the job's own result, where the job
// writes it: a result of many megabytes is neither copied nor replayed.
class ShownBytes {
 public:
  std::string_view bytes() const {
    if (!followed_) return own_;
    return std::string_view(followed_->data(),
                            std::min(followed_size_, followed_->size()));
  }
  int64_t size() const { return static_cast<int64_t>(bytes().size()); }

  void Clear() {
    followed_.reset();
    own_.clear();
    anchor_ = cursor_ = 0;
    dirty_ = true;
  }
  // Shows `result` from now on, empty until Append() says how much of it
  // the job has written. The pointer keeps its owner alive.
  void Follow(std::shared_ptr<const engine::ByteString> result) {
    Clear();
    followed_ = std::move(result);
    followed_size_ = 0;
  }
  // While following, the bytes are in the result already: only their
  // count is taken.
  void Append(std::string_view bytes) {
    if (followed_) {
      followed_size_ += bytes.size();
    } else {
      own_.append(bytes);
    }
    dirty_ = true;
  }
  // Bytes past the end are not shown (the result never grows this way).
  void Overwrite(int64_t position, std::string_view bytes) {
    if (followed_) {
      dirty_ = true;
      return;
    }
    if (position < 0 || static_cast<size_t>(position) > own_.size()) return;
    const auto at = static_cast<size_t>(position);
    const size_t fits = std::min(bytes.size(), own_.size() - at);
    own_.replace(at, fits, bytes.substr(0, fits));
    dirty_ = true;
  }
  // Shows `bytes`: the followed result whole, when they are it, else a copy.
  // False when the box holds these bytes already.
  bool Assign(std::string_view bytes) {
    if (followed_ && bytes.data() == followed_->data() &&
        bytes.size() == followed_->size()) {
      followed_size_ = bytes.size();
    } else {
      if (!followed_ && bytes == own_) return false;
      followed_.reset();
      own_.assign(bytes);
    }
    anchor_ = std::min(anchor_, size());
    cursor_ = std::min(cursor_, size());
    dirty_ = true;
    return true;
  }

  // --- The selection: from the anchor to the cursor, positions between bytes ---
  int64_t cursor() const { return cursor_; }
  int64_t selection_start() const { return std::min(anchor_, cursor_); }
  int64_t selection_end() const { return std::max(anchor_, cursor_); }
  void Select(int64_t anchor, int64_t cursor) {
    anchor_ = std::clamp<int64_t>(anchor, 0, size());
    cursor_ = std::clamp<int64_t>(cursor, 0, size());
  }
  void SelectAll() { Select(0, size()); }
  // Moves the cursor; the selection follows when `extend`, else it shrinks
  // to the cursor.
  void MoveCursor(int64_t position, bool extend) {
    cursor_ = std::clamp<int64_t>(position, 0, size());
    if (!extend) anchor_ = cursor_;
  }
  std::string_view Selected() const {
    return bytes().substr(static_cast<size_t>(selection_start()),
                          static_cast<size_t>(selection_end() - selection_start()));
  }
  // Whether anything changed since the last call.
  bool TakeDirty() { return std::exchange(dirty_, false); }

 private:
  std::shared_ptr<const engine::ByteString> followed_;
  size_t followed_size_ = 0;
  std::string own_;  // when nothing is followed
  bool dirty_ = false;
  int64_t anchor_ = 0;
  int64_t cursor_ = 0;
};

}  // namespace kav::form

#endif  // WORKBENCH_FORM_SHOWN_BYTES_H_
