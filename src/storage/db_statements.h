#pragma once

// Shorthands for the history database's one-off statements: prepare, bind every argument by
// position (?1, ?2, ...) and run or read. Integers and flags bind as 64-bit integers.

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/try.h"
#include "storage/sqlite.h"

namespace tarnwick::storage::db::statements {

inline sqlite::Result<void> bind_one(sqlite::Statement& statement, int index,
                                     std::integral auto value) {
  return statement.bind(index, static_cast<int64_t>(value));
}
inline sqlite::Result<void> bind_one(sqlite::Statement& statement, int index, double value) {
  return statement.bind(index, value);
}
inline sqlite::Result<void> bind_one(sqlite::Statement& statement, int index,
                                     std::string_view value) {
  return statement.bind(index, value);
}
inline sqlite::Result<void> bind_one(sqlite::Statement& statement, int index,
                                     const std::optional<std::string>& value) {
  return statement.bind(index, value);
}

template <typename... Args>
sqlite::Result<sqlite::Statement> prepare(sqlite3* connection, std::string_view sql,
                                          const Args&... args) {
  auto statement = TRY(sqlite::Statement::prepare(connection, sql));
  int index = 0;
  sqlite::Result<void> bound;
  (void)((bound = bind_one(statement, ++index, args)).has_value() && ...);
  if (!bound) return std::unexpected(std::move(bound.error()));
  return statement;
}

// Runs a statement whose rows nobody reads.
template <typename... Args>
sqlite::Result<void> execute(sqlite3* connection, std::string_view sql, const Args&... args) {
  auto statement = TRY(prepare(connection, sql, args...));
  return statement.run();
}

// As execute, giving the number of rows the statement changed.
template <typename... Args>
sqlite::Result<int64_t> execute_counting(sqlite3* connection, std::string_view sql,
                                         const Args&... args) {
  TRY_VOID(execute(connection, sql, args...));
  return sqlite::changed_rows(connection);
}

// The one row of a query, read with `read(const Statement&)`; no row is the no-rows error. The
// statement is finished when this returns.
template <typename T, typename Read, typename... Args>
sqlite::Result<T> query_one(sqlite3* connection, std::string_view sql, Read read,
                            const Args&... args) {
  auto statement = TRY(prepare(connection, sql, args...));
  return statement.template one<T>(std::move(read));
}

// The first row of a query, none when there is no row.
template <typename T, typename Read, typename... Args>
sqlite::Result<std::optional<T>> query_first(sqlite3* connection, std::string_view sql, Read read,
                                             const Args&... args) {
  auto statement = TRY(prepare(connection, sql, args...));
  return statement.template first<T>(std::move(read));
}

// Every row of a query.
template <typename T, typename Read, typename... Args>
sqlite::Result<std::vector<T>> query_all(sqlite3* connection, std::string_view sql, Read read,
                                         const Args&... args) {
  auto statement = TRY(prepare(connection, sql, args...));
  return statement.template all<T>(std::move(read));
}

inline sqlite::Result<int64_t> read_int64(const sqlite::Statement& row) { return row.int64_at(0); }

// The first column of the one row of a query such as a COUNT.
template <typename... Args>
sqlite::Result<int64_t> query_int64(sqlite3* connection, std::string_view sql,
                                    const Args&... args) {
  return query_one<int64_t>(connection, sql, read_int64, args...);
}

}  // namespace tarnwick::storage::db::statements
