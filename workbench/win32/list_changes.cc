#include "workbench/win32/list_changes.h"

namespace kav::win32 {
namespace {

// Changes kept to follow a row by; a publish every few milliseconds rarely
// carries more, and past them a row keeps its place.
constexpr size_t kMaxKept = 4096;

}  // namespace

void ListChanges::Inserted(int64_t position, int64_t size) {
  any_ = true;
  if (position == size - 1 || too_many_) return;  // an append moves no row
  if (moves_.size() == kMaxKept) {
    too_many_ = true;
    moves_.clear();
    return;
  }
  moves_.push_back({position, true});
}

void ListChanges::Removed(int64_t position) {
  any_ = true;
  if (too_many_) return;
  if (moves_.size() == kMaxKept) {
    too_many_ = true;
    moves_.clear();
    return;
  }
  moves_.push_back({position, false});
}

std::optional<int64_t> ListChanges::Follow(int64_t row, int64_t size,
                                           OnRemoval on_removal) const {
  if (!too_many_) {
    for (const Move& move : moves_) {
      if (move.inserted && move.position <= row) {
        ++row;
      } else if (!move.inserted && move.position < row) {
        --row;
      } else if (!move.inserted && move.position == row &&
                 on_removal == OnRemoval::kGone) {
        return std::nullopt;
      }
    }
  }
  if (row < 0 || row >= size) return std::nullopt;
  return row;
}

void ListChanges::Clear() {
  moves_.clear();
  any_ = false;
  too_many_ = false;
}

}  // namespace kav::win32
