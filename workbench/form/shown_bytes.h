// How every skin shows the job's bytes in its lists and its result box: one
// character per byte, so that a byte's position in the text is its position
// on screen, and the result box's own copy of the bytes it shows. Only for
// showing: the job never sees this text.
#ifndef WORKBENCH_FORM_SHOWN_BYTES_H_
#define WORKBENCH_FORM_SHOWN_BYTES_H_

#include <algorithm>
#include <utility>
#include <cstdint>
#include <string>
#include <string_view>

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
class ShownBytes {
 public:
  const std::string& bytes() const { return bytes_; }
  int64_t size() const { return static_cast<int64_t>(bytes_.size()); }

  void Clear() {
    bytes_.clear();
    anchor_ = cursor_ = 0;
    dirty_ = true;
  }
  void Append(std::string_view bytes) {
    bytes_.append(bytes);
    dirty_ = true;
  }
  // Bytes past the end are not shown (the result never grows this way).
  void Overwrite(int64_t position, std::string_view bytes) {
    if (position < 0 || static_cast<size_t>(position) > bytes_.size()) return;
    const auto at = static_cast<size_t>(position);
    const size_t fits = std::min(bytes.size(), bytes_.size() - at);
    bytes_.replace(at, fits, bytes.substr(0, fits));
    dirty_ = true;
  }
  // False when the box holds these bytes already.
  bool Assign(std::string_view bytes) {
    if (bytes == bytes_) return false;
    bytes_.assign(bytes);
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
    return std::string_view(bytes_).substr(static_cast<size_t>(selection_start()),
                                           static_cast<size_t>(selection_end() -
                                                               selection_start()));
  }
  // Whether anything changed since the last call.
  bool TakeDirty() { return std::exchange(dirty_, false); }

 private:
  std::string bytes_;
  bool dirty_ = false;
  int64_t anchor_ = 0;
  int64_t cursor_ = 0;
};

}  // namespace kav::form

#endif  // WORKBENCH_FORM_SHOWN_BYTES_H_
