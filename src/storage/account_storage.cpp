/*
 * Keeps the signed-in account's history and its root behind one mutex, and each replaced history
 * as a weak reference with its root, so db_under reaches it only while some holder keeps it open.
 */
#include "storage/account_storage.h"

#include <algorithm>

#include "storage/db.h"

namespace tarnwick::storage {

std::shared_ptr<db::Database> AccountStorage::db() const {
  std::lock_guard lock(histories_mutex_);
  return db_;
}

std::filesystem::path AccountStorage::db_root() const {
  std::lock_guard lock(histories_mutex_);
  return db_root_;
}

std::shared_ptr<db::Database> AccountStorage::db_under(
    const std::filesystem::path& data_root) const {
  std::lock_guard lock(histories_mutex_);
  if (data_root == db_root_) return db_;
  for (const auto& [root, history] : retired_) {
    if (root != data_root) continue;
    if (auto held = history.lock()) return held;
  }
  return nullptr;
}

std::shared_ptr<db::Database> AccountStorage::replace_db(std::shared_ptr<db::Database> history,
                                                         std::filesystem::path data_root) {
  std::lock_guard lock(histories_mutex_);
  // Dead entries are pruned here, and so is any earlier entry for the new root, since that root
  // now maps to db_.
  std::erase_if(retired_, [&](const Retired& retired) {
    return retired.second.expired() || retired.first == data_root;
  });
  // Nothing is retired while no history was open.
  if (db_) retired_.emplace_back(db_root_, db_);
  db_root_ = std::move(data_root);
  return std::exchange(db_, std::move(history));
}

}  // namespace tarnwick::storage
