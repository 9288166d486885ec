#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tarnwick::storage::sqlite {

// A failure reported by the engine, or by this driver while reading a result.
struct SqliteError {
  int code = 0;  // the engine's extended result code; 0 for the driver's own failures
  // The engine's own message, or a short description of the driver's failure.
  std::string message;

  const std::string& display() const { return message; }
  std::string debug() const;
};

template <typename T>
using Result = std::expected<T, SqliteError>;

// How long a statement waits on a file another connection holds, unless its user sets less.
inline constexpr int BUSY_TIMEOUT_MS = 5'000;

// How long a connection waits on a file another connection has locked, and what ends the wait
// early. Shared by the connection's closer, so that it lives as long as the connection.
struct BusyWait {
  std::stop_token stop;
  // The longest one statement waits, in milliseconds; 0 fails it at once. Whoever serialises the
  // connection's use may lower it for the work under way.
  std::atomic<int> timeout_ms{BUSY_TIMEOUT_MS};
  // Called on the waiting thread before each nap of a statement's wait on the file (no nap is
  // longer than 100 ms); set before the connection is shared.
  std::function<void()> on_wait;
};

struct ConnectionCloser {
  std::shared_ptr<BusyWait> busy_wait;
  void operator()(sqlite3* connection) const noexcept;
};
// One open connection; closed when dropped. Not thread-safe: the engine's own mutex is off, so
// whoever shares a connection must serialise its use.
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

// Opens (creating when missing) the file at `path` read-write, with URI names and without the
// engine's per-connection mutex; reports extended result codes and waits up to BUSY_TIMEOUT_MS on
// a locked file, less once `stop` is requested: the statement then fails as busy at once.
[[nodiscard]] Result<Connection> open(const std::filesystem::path& path, std::stop_token stop = {});

// The busy wait of `connection`, to lower its timeout or hear its waits.
std::shared_ptr<BusyWait> busy_wait_of(const Connection& connection);

// Runs one or more statements separated by semicolons, discarding any rows.
[[nodiscard]] Result<void> execute_batch(sqlite3* connection, std::string_view sql);

// The number of rows the connection's most recent INSERT, UPDATE or DELETE changed.
int64_t changed_rows(sqlite3* connection);
// The number of rows every INSERT, UPDATE or DELETE of the connection changed since it opened.
int64_t total_changes(sqlite3* connection);
// Whether an explicit transaction is open on the connection.
bool in_transaction(sqlite3* connection);

// A prepared statement, finalised when dropped. Parameters count from 1, columns from 0. Column
// reads are strict: a NULL or a value of another type where a type is required is an error, as
// is text that is not UTF-8. Same thread contract as its connection.
class Statement {
 public:
  [[nodiscard]] static Result<Statement> prepare(sqlite3* connection, std::string_view sql);

  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  [[nodiscard]] Result<void> bind(int index, int64_t value);
  [[nodiscard]] Result<void> bind(int index, double value);
  [[nodiscard]] Result<void> bind(int index, std::string_view text);
  [[nodiscard]] Result<void> bind(int index, const std::optional<std::string>& text);

  // Advances to the next row: true when there is one, false when the statement is done.
  [[nodiscard]] Result<bool> step();
  // Steps until done, for statements whose rows nobody reads.
  [[nodiscard]] Result<void> run();

  // Reads every remaining row with `read(const Statement&) -> Result<T>`; the first row that
  // cannot be read fails the whole query.
  template <typename T, typename Read>
  [[nodiscard]] Result<std::vector<T>> all(Read read);
  // The first row, none when there is no row.
  template <typename T, typename Read>
  [[nodiscard]] Result<std::optional<T>> first(Read read);
  // The first row; no row is an error.
  template <typename T, typename Read>
  [[nodiscard]] Result<T> one(Read read);

  bool is_null_at(int column) const;
  [[nodiscard]] Result<int64_t> int64_at(int column) const;
  [[nodiscard]] Result<int32_t> int32_at(int column) const;
  // A real number; an integer is widened.
  [[nodiscard]] Result<double> double_at(int column) const;
  [[nodiscard]] Result<std::string> text_at(int column) const;
  [[nodiscard]] Result<std::optional<std::string>> optional_text_at(int column) const;

 private:
  Statement(sqlite3* connection, sqlite3_stmt* statement)
      : connection_(connection), statement_(statement) {}
  SqliteError engine_error() const;
  int column_type(int column) const;

  sqlite3* connection_;
  sqlite3_stmt* statement_;
};

// The driver's failure for a query that was required to give a row and gave none.
SqliteError no_rows();
// "Integer", "Real", "Text", "Blob" or "Null" for an engine type code such as SQLITE_TEXT.
std::string_view type_name(int type);

template <typename T, typename Read>
Result<std::vector<T>> Statement::all(Read read) {
  std::vector<T> rows;
  for (;;) {
    auto has_row = step();
    if (!has_row) return std::unexpected(std::move(has_row.error()));
    if (!*has_row) return rows;
    auto row = read(static_cast<const Statement&>(*this));
    if (!row) return std::unexpected(std::move(row.error()));
    rows.push_back(std::move(*row));
  }
}

template <typename T, typename Read>
Result<std::optional<T>> Statement::first(Read read) {
  auto has_row = step();
  if (!has_row) return std::unexpected(std::move(has_row.error()));
  if (!*has_row) return std::optional<T>();
  auto row = read(static_cast<const Statement&>(*this));
  if (!row) return std::unexpected(std::move(row.error()));
  return std::optional<T>(std::move(*row));
}

template <typename T, typename Read>
Result<T> Statement::one(Read read) {
  auto row = first<T>(std::move(read));
  if (!row) return std::unexpected(std::move(row.error()));
  if (!*row) return std::unexpected(no_rows());
  return std::move(**row);
}

}  // namespace tarnwick::storage::sqlite
