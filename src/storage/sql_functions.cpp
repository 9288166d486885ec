#include "storage/sql_functions.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <limits>
#include <string>
#include <string_view>

#include "platform/utf8.h"
#include "text/unicode.h"

namespace tarnwick::storage::sql_functions {

namespace {

constexpr int FUNCTION_FLAGS = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;

void fail(sqlite3_context* context, const std::string& message) {
  sqlite3_result_error(context, message.c_str(), -1);
  sqlite3_result_error_code(context, SQLITE_CONSTRAINT_FUNCTION);
}

void unicode_lower(sqlite3_context* context, int, sqlite3_value** arguments) noexcept {
  sqlite3_value* value = arguments[0];
  const int type = sqlite3_value_type(value);
  if (type == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  if (type != SQLITE_TEXT) {
    fail(context,
         fmt::format("Invalid function parameter type {} at index 0", sqlite::type_name(type)));
    return;
  }
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
  const std::string_view text(bytes ? bytes : "",
                              static_cast<std::size_t>(sqlite3_value_bytes(value)));
  if (!platform::is_valid_utf8(text)) {
    fail(context, "Invalid function parameter type Text at index 0: not UTF-8");
    return;
  }
  // The engine's callback must not let an exception out; running out of memory is the only
  // failure lower-casing can have.
  try {
    const std::string lower = text::unicode::to_lower(text);
    if (lower.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
      sqlite3_result_error_toobig(context);
      return;
    }
    sqlite3_result_text(context, lower.data(), static_cast<int>(lower.size()), SQLITE_TRANSIENT);
  } catch (...) {
    sqlite3_result_error_nomem(context);
  }
}

}  // namespace

sqlite::Result<void> register_unicode_lower(sqlite3* connection) {
  if (sqlite3_create_function_v2(connection, "unicode_lower", 1, FUNCTION_FLAGS, nullptr,
                                 unicode_lower, nullptr, nullptr, nullptr) != SQLITE_OK) {
    return std::unexpected(
        sqlite::SqliteError{sqlite3_extended_errcode(connection), sqlite3_errmsg(connection)});
  }
  return {};
}

}  // namespace tarnwick::storage::sql_functions
