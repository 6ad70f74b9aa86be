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

// The bytes a result box shows, as the job's reports change them, and
// whether they changed since the box last drew them.
class ShownBytes {
 public:
  const std::string& bytes() const { return bytes_; }
  int64_t size() const { return static_cast<int64_t>(bytes_.size()); }

  void Clear() {
    bytes_.clear();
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
    dirty_ = true;
    return true;
  }
  // Whether anything changed since the last call.
  bool TakeDirty() { return std::exchange(dirty_, false); }

 private:
  std::string bytes_;
  bool dirty_ = false;
};

}  // namespace kav::form

#endif  // WORKBENCH_FORM_SHOWN_BYTES_H_
