// A list control's model over one of the job's lists. The job changes its
// list at every step; the model only notes what happened and tells the views
// in one batch when Publish() runs, so a million entries cost a million cheap
// notes and a few view updates, not a million view updates.
#ifndef WORKBENCH_WINDOW_LIST_MODEL_H_
#define WORKBENCH_WINDOW_LIST_MODEL_H_

#include <QAbstractListModel>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "workbench/engine/segment_list.h"

namespace kav::window {

class ListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  // Shows `entries` (the design-time content) until a job attaches its list.
  explicit ListModel(QStringList entries, QObject* parent = nullptr);

  // Shows `list` from now on. The pointer keeps the list's owner alive, so a
  // list stays on view after its job has ended and until the next job clears
  // it.
  void Attach(std::shared_ptr<const engine::ListView> list);
  bool IsAttachedTo(const engine::ListView* list) const { return list_.get() == list; }

  // The attached list changed; the views learn of it at the next Publish().
  void NoteInserted(int64_t position);
  void NoteRemoved();
  // Brings the views up to the list's present content.
  void Publish();

  // The entry at `row` as bytes (what the job holds), for tests and callers
  // that need the exact text.
  std::string EntryBytes(int row) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  QStringList fixed_;  // shown while no list is attached
  std::shared_ptr<const engine::ListView> list_;
  int64_t shown_ = 0;         // rows the views know of
  bool only_appends_ = true;  // since the last Publish()
  bool dirty_ = false;
};

}  // namespace kav::window

#endif  // WORKBENCH_WINDOW_LIST_MODEL_H_
