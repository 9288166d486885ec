/*
 * Wraps the SQLite C API in result-returning types. open creates a connection and installs a busy
 * handler whose BusyWait state is owned by the connection's closer, so the state lives exactly as
 * long as the handle. Statement owns one prepared statement and offers binding, stepping and
 * strict typed column reads. Every failure becomes a SqliteError holding the engine's extended
 * code and message, or code 0 for the driver's own checks. A Statement keeps a raw connection
 * pointer, so its connection must outlive it.
 */
#include "storage/sqlite.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>
#include <memory>
#include <thread>
#include <utility>

#include "platform/utf8.h"

namespace tarnwick::storage::sqlite {

namespace {

constexpr int OPEN_FLAGS =
    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
// The engine's own pace of a busy wait: short naps first, then a tenth of a second at a time.
constexpr std::array<int, 12> BUSY_NAPS_MS = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};

// Called by the engine each time a locked file refused it, `tries` times before: whether to try
// again after a nap. No nap is long, so a stop is heard within a tenth of a second.
int wait_while_busy(void* context, int tries) {
  // The context is the BusyWait that open registered; the closer's shared_ptr keeps it alive.
  auto& wait = *static_cast<BusyWait*>(context);
  if (wait.stop.stop_requested()) return 0;
  // The timeout is read afresh on each retry, so a lowered value takes effect on the very next
  // one.
  const int timeout_ms = wait.timeout_ms.load();
  // The last nap repeats once the list is used up.
  const auto nap_after = [](int attempt) {
    return BUSY_NAPS_MS[std::min<std::size_t>(attempt, BUSY_NAPS_MS.size() - 1)];
  };
  int waited = 0;
  // The time waited is summed from the schedule, not measured. With tries=3, waited is 1+2+5=8 and
  // the next nap is 10. The full list sums to 328 ms, and each later try adds 100 ms. With 5000 ms
  // the last nap brings the total to 4928 ms; a timeout of 0 refuses even the first 1 ms nap.
  for (int i = 0; i < tries; ++i) waited += nap_after(i);
  const int nap = nap_after(tries);
  if (waited + nap > timeout_ms) return 0;
  // on_wait runs on the thread that is stepping the statement, before it sleeps.
  if (wait.on_wait) wait.on_wait();
  std::this_thread::sleep_for(std::chrono::milliseconds(nap));
  // Checking the stop again after the nap ends the wait without another attempt on the file.
  return wait.stop.stop_requested() ? 0 : 1;
}

SqliteError engine_error_of(sqlite3* connection) {
  return {sqlite3_extended_errcode(connection), sqlite3_errmsg(connection)};
}

SqliteError invalid_type(int column, int type) {
  return {0, fmt::format("Invalid column type {} at index: {}", type_name(type), column)};
}

}  // namespace

std::string SqliteError::debug() const {
  return fmt::format("SqliteError {{ code: {}, message: {:?} }}", code, message);
}

SqliteError no_rows() { return {0, "Query returned no rows"}; }

std::string_view type_name(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return "Integer";
    case SQLITE_FLOAT:
      return "Real";
    case SQLITE_TEXT:
      return "Text";
    case SQLITE_BLOB:
      return "Blob";
    default:
      // SQLITE_NULL and any unknown code both land here.
      return "Null";
  }
}

void ConnectionCloser::operator()(sqlite3* connection) const noexcept {
  // close_v2 defers the real close until every statement on the connection is finalised.
  sqlite3_close_v2(connection);
}

Result<Connection> open(const std::filesystem::path& path, std::stop_token stop) {
  sqlite3* raw = nullptr;
  // The engine usually returns a handle even when opening fails, so the handle is wrapped before
  // the result is checked and is always closed.
  const int opened = sqlite3_open_v2(path.c_str(), &raw, OPEN_FLAGS, nullptr);
  auto busy_wait = std::make_shared<BusyWait>();
  busy_wait->stop = std::move(stop);
  // The closer takes its share of the BusyWait before the engine gets a raw pointer to it.
  Connection connection(raw, ConnectionCloser{busy_wait});
  // No handle at all means allocation failed, so only the generic text for the code is available.
  if (!connection) return std::unexpected(SqliteError{opened, sqlite3_errstr(opened)});
  if (opened != SQLITE_OK) return std::unexpected(engine_error_of(connection.get()));
  sqlite3_extended_result_codes(connection.get(), 1);
  if (sqlite3_busy_handler(connection.get(), wait_while_busy, busy_wait.get()) != SQLITE_OK) {
    return std::unexpected(engine_error_of(connection.get()));
  }
  return connection;
}

std::shared_ptr<BusyWait> busy_wait_of(const Connection& connection) {
  return connection.get_deleter().busy_wait;
}

Result<void> execute_batch(sqlite3* connection, std::string_view sql) {
  // Copied to obtain the NUL terminator that sqlite3_exec needs.
  const std::string text(sql);
  char* message = nullptr;
  if (sqlite3_exec(connection, text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    // The message from sqlite3_exec is preferred and is copied into the error before it is freed.
    SqliteError error{sqlite3_extended_errcode(connection),
                      message ? message : sqlite3_errmsg(connection)};
    sqlite3_free(message);
    return std::unexpected(std::move(error));
  }
  return {};
}

int64_t changed_rows(sqlite3* connection) { return sqlite3_changes64(connection); }

int64_t total_changes(sqlite3* connection) { return sqlite3_total_changes64(connection); }

bool in_transaction(sqlite3* connection) { return sqlite3_get_autocommit(connection) == 0; }

Result<Statement> Statement::prepare(sqlite3* connection, std::string_view sql) {
  sqlite3_stmt* statement = nullptr;
  // Passing the explicit size lets `sql` be a view without a terminating NUL.
  if (sqlite3_prepare_v2(connection, sql.data(), static_cast<int>(sql.size()), &statement,
                         nullptr) != SQLITE_OK) {
    return std::unexpected(engine_error_of(connection));
  }
  return Statement(connection, statement);
}

Statement::Statement(Statement&& other) noexcept
    : connection_(other.connection_), statement_(std::exchange(other.statement_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    // The current statement is finalised before this object takes over the other's.
    sqlite3_finalize(statement_);
    connection_ = other.connection_;
    statement_ = std::exchange(other.statement_, nullptr);
  }
  return *this;
}

Statement::~Statement() { sqlite3_finalize(statement_); }

SqliteError Statement::engine_error() const { return engine_error_of(connection_); }

Result<void> Statement::bind(int index, int64_t value) {
  if (sqlite3_bind_int64(statement_, index, value) != SQLITE_OK)
    return std::unexpected(engine_error());
  return {};
}

Result<void> Statement::bind(int index, double value) {
  if (sqlite3_bind_double(statement_, index, value) != SQLITE_OK)
    return std::unexpected(engine_error());
  return {};
}

Result<void> Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes the engine copy the text, so `text` need not outlive the call.
  if (sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT,
                          SQLITE_UTF8) != SQLITE_OK) {
    return std::unexpected(engine_error());
  }
  return {};
}

Result<void> Statement::bind(int index, const std::optional<std::string>& text) {
  if (text) return bind(index, std::string_view(*text));
  if (sqlite3_bind_null(statement_, index) != SQLITE_OK) return std::unexpected(engine_error());
  return {};
}

Result<bool> Statement::step() {
  switch (sqlite3_step(statement_)) {
    case SQLITE_ROW:
      return true;
    case SQLITE_DONE:
      return false;
    default:
      // Any other code, such as BUSY once the wait gives up, becomes the connection's current
      // error.
      return std::unexpected(engine_error());
  }
}

Result<void> Statement::run() {
  for (;;) {
    auto has_row = step();
    if (!has_row) return std::unexpected(std::move(has_row.error()));
    if (!*has_row) return {};
  }
}

int Statement::column_type(int column) const { return sqlite3_column_type(statement_, column); }

bool Statement::is_null_at(int column) const { return column_type(column) == SQLITE_NULL; }

Result<int64_t> Statement::int64_at(int column) const {
  const int type = column_type(column);
  if (type != SQLITE_INTEGER) return std::unexpected(invalid_type(column, type));
  return sqlite3_column_int64(statement_, column);
}

Result<int32_t> Statement::int32_at(int column) const {
  auto value = int64_at(column);
  if (!value) return std::unexpected(std::move(value.error()));
  // A stored 3000000000 is over INT32_MAX and fails rather than wrapping.
  if (*value < std::numeric_limits<int32_t>::min() ||
      *value > std::numeric_limits<int32_t>::max()) {
    return std::unexpected(
        SqliteError{0, fmt::format("Integer {} out of range at index {}", *value, column)});
  }
  return static_cast<int32_t>(*value);
}

Result<double> Statement::double_at(int column) const {
  const int type = column_type(column);
  if (type == SQLITE_FLOAT) return sqlite3_column_double(statement_, column);
  // Integers beyond 2^53 lose precision in this widening.
  if (type == SQLITE_INTEGER) return static_cast<double>(sqlite3_column_int64(statement_, column));
  return std::unexpected(invalid_type(column, type));
}

Result<std::string> Statement::text_at(int column) const {
  const int type = column_type(column);
  if (type != SQLITE_TEXT) return std::unexpected(invalid_type(column, type));
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  // An empty text may come back as a null pointer; the length comes from the engine, so embedded
  // NULs are kept.
  std::string text(bytes ? bytes : "",
                   static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
  if (!platform::is_valid_utf8(text)) {
    return std::unexpected(SqliteError{0, fmt::format("Invalid UTF-8 text at index {}", column)});
  }
  return text;
}

Result<std::optional<std::string>> Statement::optional_text_at(int column) const {
  // NULL is checked first, because text_at would reject it as a type error.
  if (column_type(column) == SQLITE_NULL) return std::optional<std::string>();
  auto text = text_at(column);
  if (!text) return std::unexpected(std::move(text.error()));
  return std::optional<std::string>(std::move(*text));
}

}  // namespace tarnwick::storage::sqlite
