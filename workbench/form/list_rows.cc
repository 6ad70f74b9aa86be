/*
 * Tracks a list control's row count and selection against a job's list, batching insert and remove
 * notes until Publish() reports whether rows were only appended or rewritten.
 */
#include "workbench/form/list_rows.h"

namespace kav::form {

ListRows::ListRows(std::vector<std::string> design) {
  Attach(std::make_shared<FixedList>(std::move(design)));
}

void ListRows::Attach(std::shared_ptr<const engine::ListView> list) {
  list_ = std::move(list);
  count_ = list_ ? list_->size() : 0;
  selected_.reset();
  only_appends_ = true;
  changed_ = false;
}

void ListRows::NoteInserted(int64_t position) {
  // An entry at the end is an append, which leaves every row on view as it
  // was.
  if (list_ && position != list_->size() - 1) only_appends_ = false;
  // An insert at or above the selected row pushes its entry down, so the selection follows it:
  // with row 5 selected, an insert at 3 moves it to 6.
  if (selected_ && position <= *selected_) ++*selected_;
  changed_ = true;
}

void ListRows::NoteRemoved(int64_t position) {
  only_appends_ = false;
  if (selected_) {
    if (position == *selected_) {
      selected_.reset();
    } else if (position < *selected_) {
      --*selected_;
    }
  }
  changed_ = true;
}

ListRows::Change ListRows::Publish() {
  if (!changed_) return Change::kNone;
  const int64_t now = list_ ? list_->size() : 0;
  // A list that shrank is reported as a rewrite even when every note was an append.
  const Change change =
      only_appends_ && now >= count_ ? Change::kAppended : Change::kRewritten;
  count_ = now;
  // The selection can point past the new end after the list shrank since the last Publish(), so it
  // is dropped.
  if (selected_ && *selected_ >= count_) selected_.reset();
  only_appends_ = true;
  changed_ = false;
  return change;
}

std::string_view ListRows::Entry(int64_t row) const {
  if (!list_ || row < 0 || row >= list_->size()) return {};
  return list_->at(row);
}

void ListRows::Select(std::optional<int64_t> row) {
  if (row && (*row < 0 || *row >= count_)) row.reset();
  selected_ = row;
}

}  // namespace kav::form
