#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace tarnwick::storage::db {

// The history database's error, shown to users by its display text.
struct DbError {
  std::string message;
  const std::string& display() const { return message; }
};

// The history database handle: one connection behind one mutex, re-pointable to another data
// root. Thread-safe.
class Database {
 public:
  static std::expected<std::shared_ptr<Database>, DbError> open(std::filesystem::path path);

  // Re-points this handle to the database at `path`; on failure the current one stays in use.
  std::expected<void, DbError> reopen(std::filesystem::path path);
  std::filesystem::path path() const;

 private:
  explicit Database(std::filesystem::path path) : path_(std::move(path)) {}

  mutable std::mutex mutex_;
  std::filesystem::path path_;  // guarded by mutex_
};

}  // namespace tarnwick::storage::db
