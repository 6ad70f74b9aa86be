// A list box's catching up with its list, apart from the box: the changes the
// job made to the list since the box last caught up, and where a row of the
// box (the selected one, the top one) stands after them.
#ifndef WORKBENCH_WIN32_LIST_CHANGES_H_
#define WORKBENCH_WIN32_LIST_CHANGES_H_

#include <cstdint>
#include <optional>
#include <vector>

namespace kav::win32 {

class ListChanges {
 public:
  // An entry went in at `position`; the list then holds `size` entries.
  void Inserted(int64_t position, int64_t size);
  void Removed(int64_t position);

  // Whether anything changed since the last Clear().
  bool any() const { return any_; }
  // Whether every change added an entry at the end: no row moved.
  bool only_appends() const { return moves_.empty() && !too_many_; }

  // What becomes of a row whose entry was removed.
  enum class OnRemoval {
    kKeepPlace,  // the next entry takes its place (the top row)
    kGone,       // nothing (the selected row, as a list box drops it)
  };
  // Where `row` of the list as it was at the last Clear() stands in the
  // list now, which holds `size` entries. It moves with its entry; where its
  // entry was removed, `on_removal` says. Past the changes it keeps, it
  // keeps its place. Nothing when that place is past the end.
  std::optional<int64_t> Follow(int64_t row, int64_t size,
                                OnRemoval on_removal = OnRemoval::kKeepPlace) const;

  void Clear();

 private:
  struct Move {
    int64_t position;
    bool inserted;
  };
  std::vector<Move> moves_;  // every change but the appends, which move no row
  bool any_ = false;
  bool too_many_ = false;
};

}  // namespace kav::win32

#endif  // WORKBENCH_WIN32_LIST_CHANGES_H_
