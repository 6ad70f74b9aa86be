// What a list control shows of one of the job's lists: how many rows it has
// been told of, and which row is selected. The job changes its list at every
// step; the control learns of the changes in one batch at Publish(), so a
// million entries cost a million cheap notes and a few redraws. The selected
// row follows its entry while the job inserts and removes entries around it.
#ifndef WORKBENCH_FORM_LIST_ROWS_H_
#define WORKBENCH_FORM_LIST_ROWS_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workbench/engine/segment_list.h"

namespace kav::form {

// A list of entries fixed when it is made: what a control shows until a job
// attaches its own list.
class FixedList : public engine::ListView {
 public:
  explicit FixedList(std::vector<std::string> entries) : entries_(std::move(entries)) {}
  int64_t size() const override { return static_cast<int64_t>(entries_.size()); }
  std::string_view at(int64_t position) const override {
    return entries_[static_cast<size_t>(position)];
  }

 private:
  std::vector<std::string> entries_;
};

class ListRows {
 public:
  // What Publish() found since the last one.
  enum class Change {
    kNone,
    kAppended,   // rows only added at the end: the rows on view stand
    kRewritten,  // rows inserted or removed elsewhere: every row may differ
  };

  // Shows `design` until a job attaches its list.
  explicit ListRows(std::vector<std::string> design);

  // Shows `list` from now on, with nothing selected. The pointer keeps the
  // list's owner alive, so a list stays on view after its job has ended and
  // until the next job replaces it.
  void Attach(std::shared_ptr<const engine::ListView> list);

  // The attached list changed; the control learns of it at Publish().
  void NoteInserted(int64_t position);
  void NoteRemoved(int64_t position);
  Change Publish();

  // Rows the control knows of.
  int64_t count() const { return count_; }
  // The entry at `row` as the job holds it; empty past the list's end (which
  // between two Publish() calls may come before count()).
  std::string_view Entry(int64_t row) const;

  std::optional<int64_t> selected() const { return selected_; }
  // A row the control does not know of selects nothing.
  void Select(std::optional<int64_t> row);

  const engine::ListView* list() const { return list_.get(); }

 private:
  std::shared_ptr<const engine::ListView> list_;
  int64_t count_ = 0;
  std::optional<int64_t> selected_;
  bool only_appends_ = true;  // since the last Publish()
  bool changed_ = false;
};

}  // namespace kav::form

#endif  // WORKBENCH_FORM_LIST_ROWS_H_
