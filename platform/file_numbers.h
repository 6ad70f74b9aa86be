// The file numbers of a program's open files: each open file holds the
// lowest number from 1 that no other holds, and gives it back when closed.
#ifndef PLATFORM_FILE_NUMBERS_H_
#define PLATFORM_FILE_NUMBERS_H_

#include <cstddef>
#include <vector>

namespace kav {

class FileNumbers {
 public:
  int Take() {
    size_t number = 1;
    while (number < in_use_.size() && in_use_[number]) ++number;
    if (number >= in_use_.size()) in_use_.resize(number + 1);
    in_use_[number] = true;
    ++count_;
    return static_cast<int>(number);
  }
  // A number not taken is ignored.
  void Give(int number) {
    if (number <= 0 || static_cast<size_t>(number) >= in_use_.size()) return;
    if (!in_use_[static_cast<size_t>(number)]) return;
    in_use_[static_cast<size_t>(number)] = false;
    --count_;
  }
  // How many numbers are taken.
  int count() const { return count_; }

 private:
  std::vector<bool> in_use_;  // index = file number
  int count_ = 0;
};

}  // namespace kav

#endif  // PLATFORM_FILE_NUMBERS_H_
