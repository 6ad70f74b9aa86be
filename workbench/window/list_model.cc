#include "workbench/window/list_model.h"

#include <algorithm>
#include <climits>

#include "workbench/window/byte_text.h"

namespace kav::window {
namespace {

// Qt addresses rows with int.
int Rows(int64_t count) { return static_cast<int>(std::min<int64_t>(count, INT_MAX)); }

}  // namespace

ListModel::ListModel(QStringList entries, QObject* parent)
    : QAbstractListModel(parent), fixed_(std::move(entries)) {
  shown_ = fixed_.size();
}

void ListModel::Attach(std::shared_ptr<const engine::ListView> list) {
  beginResetModel();
  list_ = std::move(list);
  shown_ = list_ ? list_->size() : fixed_.size();
  only_appends_ = true;
  dirty_ = false;
  endResetModel();
}

void ListModel::NoteInserted(int64_t position) {
  // An entry at the end of what the views already know is an append, which
  // the views take without losing their selection or scroll position.
  if (list_ && position != list_->size() - 1) only_appends_ = false;
  dirty_ = true;
}

void ListModel::NoteRemoved() {
  only_appends_ = false;
  dirty_ = true;
}

void ListModel::Publish() {
  if (!dirty_ || !list_) return;
  const int64_t now = list_->size();
  if (only_appends_ && now >= shown_) {
    if (now > shown_) {
      beginInsertRows(QModelIndex(), Rows(shown_), Rows(now) - 1);
      shown_ = now;
      endInsertRows();
    }
  } else {
    beginResetModel();
    shown_ = now;
    endResetModel();
  }
  only_appends_ = true;
  dirty_ = false;
}

std::string ListModel::EntryBytes(int row) const {
  if (row < 0) return {};
  if (!list_) return row < fixed_.size() ? EncodeText(fixed_[row]) : std::string();
  if (row >= list_->size()) return {};
  return std::string(list_->at(row));
}

int ListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : Rows(shown_);
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  const int row = index.row();
  if (!list_) return row < fixed_.size() ? QVariant(fixed_[row]) : QVariant();
  // Between two Publish() calls the list may already be shorter than the
  // views think.
  if (row >= list_->size()) return {};
  return DisplayText(list_->at(row));
}

}  // namespace kav::window
