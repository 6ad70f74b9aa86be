// The result box: a multi-line read-only edit that shows the job's result,
// one character per byte. The box keeps its own copy of the bytes; the edit
// catches up at Refresh(), with what was appended and the stretches that
// were overwritten since, not the whole text again.
#ifndef WORKBENCH_WIN32_RESULT_BOX_H_
#define WORKBENCH_WIN32_RESULT_BOX_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "workbench/win32/windows_api.h"

namespace kav::win32 {

class ResultBox {
 public:
  explicit ResultBox(HWND edit);

  void Clear();
  void Append(std::string_view bytes);
  void Overwrite(int64_t position, std::string_view bytes);
  void SetBytes(std::string_view bytes);
  void Refresh();

  const std::string& bytes() const { return bytes_; }

 private:
  struct Stretch {
    size_t begin, end;
  };
  void Replace(size_t begin, size_t end, size_t shown_end);

  HWND edit_;
  std::string bytes_;
  size_t shown_ = 0;  // bytes the edit holds
  std::vector<Stretch> overwritten_;  // of the shown bytes, since Refresh()
  bool whole_ = true;  // the edit must take the whole text again
};

}  // namespace kav::win32

#endif  // WORKBENCH_WIN32_RESULT_BOX_H_
