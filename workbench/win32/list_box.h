// One of the window's four lists: an owner-drawn list box without data of its
// own (LBS_NODATA) whose rows are drawn from the job's list itself, so that a
// list of hundreds of thousands of entries costs the list box only a count.
// The job changes its list at every step; the box hears of the changes in
// one batch when Publish() runs.
#ifndef WORKBENCH_WIN32_LIST_BOX_H_
#define WORKBENCH_WIN32_LIST_BOX_H_

#include <cstdint>
#include <memory>

#include "workbench/engine/segment_list.h"
#include "workbench/win32/list_changes.h"
#include "workbench/win32/windows_api.h"

namespace kav::win32 {

class ListBox {
 public:
  // `hwnd` is a list box with LBS_NODATA | LBS_OWNERDRAWFIXED; it shows
  // `design` until a job attaches its list.
  ListBox(HWND hwnd, std::shared_ptr<const engine::ListView> design);

  // Shows `list` from now on; the pointer keeps the list's owner alive, so
  // the list stays on view after its job has ended.
  void Attach(std::shared_ptr<const engine::ListView> list);
  void NoteInserted(int64_t position);
  void NoteRemoved(int64_t position);
  // Brings the box up to the list's present content in one new count. The
  // selected row and the top row follow their entries through the changes
  // (ListChanges::Follow), or keep their places after very many.
  void Publish();
  // Whether the list changed since the last Publish().
  bool changed() const { return changes_.any(); }

  // Draws one row (WM_DRAWITEM).
  void Draw(const DRAWITEMSTRUCT& item, HFONT font) const;

  HWND hwnd() const { return hwnd_; }
  const engine::ListView* list() const { return list_.get(); }

 private:
  void SetCount(int64_t count);

  HWND hwnd_;
  std::shared_ptr<const engine::ListView> list_;
  ListChanges changes_;  // since the last Publish()
};

}  // namespace kav::win32

#endif  // WORKBENCH_WIN32_LIST_BOX_H_
