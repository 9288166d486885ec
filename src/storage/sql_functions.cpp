/*
 * Adds a scalar SQL function, unicode_lower, to a SQLite connection. Each call sorts its argument:
 * NULL passes through, a non-text value fails with a constraint error, and pure ASCII is
 * lower-cased by hand. Other text is checked as UTF-8 and then lower-cased with ICU's root-locale
 * case map. The helpers report only through the sqlite3_context, and register_unicode_lower is the
 * single entry point.
 */
#include "storage/sql_functions.h"

#include <fmt/format.h>
#include <sqlite3.h>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/stringpiece.h>

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>

#include "platform/utf8.h"

namespace tarnwick::storage::sql_functions {

namespace {

// SQLITE_UTF8 makes the engine hand the function its text as UTF-8, which every path below
// assumes.
constexpr int FUNCTION_FLAGS = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;

// The error code is set after the message, because sqlite3_result_error sets SQLITE_ERROR and the
// second call replaces it. A length of -1 makes SQLite read the message up to its NUL.
void fail(sqlite3_context* context, const std::string& message) {
  sqlite3_result_error(context, message.c_str(), -1);
  sqlite3_result_error_code(context, SQLITE_CONSTRAINT_FUNCTION);
}

bool is_ascii(char c) { return static_cast<unsigned char>(c) < 0x80; }
bool is_ascii_upper(char c) { return c >= 'A' && c <= 'Z'; }
char ascii_lower(char c) { return is_ascii_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

enum class Shape { AsciiLower, AsciiWithUpper, Other };

// Stops at the first non-ASCII byte. For example, "hi" is AsciiLower, "Hi" is AsciiWithUpper, and
// "Hé" is Other; empty text is AsciiLower.
Shape shape_of(std::string_view text) {
  bool upper = false;
  for (const char c : text) {
    if (!is_ascii(c)) return Shape::Other;
    upper = upper || is_ascii_upper(c);
  }
  return upper ? Shape::AsciiWithUpper : Shape::AsciiLower;
}

// A search lower-cases every stored transcript, so the common cases skip ICU: in pure ASCII the
// full mapping only turns A-Z into a-z, and text already in lower case is its own result.
void ascii_lower_result(sqlite3_context* context, std::string_view text) {
  // Empty text is AsciiLower and never reaches here, so a null pointer can only mean the
  // allocation failed.
  auto* lower = static_cast<char*>(sqlite3_malloc64(text.size()));
  if (lower == nullptr) {
    sqlite3_result_error_nomem(context);
    return;
  }
  std::ranges::transform(text, lower, ascii_lower);
  // SQLite takes ownership of the buffer and frees it with sqlite3_free. The buffer has no NUL, so
  // its length is given.
  sqlite3_result_text64(context, lower, text.size(), sqlite3_free, SQLITE_UTF8);
}

// The root locale's full mapping, as text::unicode::to_lower gives it, taken from UTF-8 to UTF-8
// without the round trip through UTF-16. REQUIRES: `text` is valid UTF-8.
void full_lower_result(sqlite3_context* context, std::string_view text) noexcept {
  // The engine's callback must not let an exception out.
  try {
    std::string lower;
    lower.reserve(text.size());
    icu::StringByteSink<std::string> sink(&lower);
    UErrorCode status = U_ZERO_ERROR;
    // The empty locale selects the root mapping; no edits are recorded.
    icu::CaseMap::utf8ToLower("", 0,
                              icu::StringPiece(text.data(), static_cast<int32_t>(text.size())),
                              sink, nullptr, status);
    // Any ICU failure other than running out of memory, or a result longer than INT32_MAX bytes,
    // is reported as too big.
    if (U_FAILURE(status) ||
        lower.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
      if (status == U_MEMORY_ALLOCATION_ERROR) {
        sqlite3_result_error_nomem(context);
      } else {
        sqlite3_result_error_toobig(context);
      }
      return;
    }
    // SQLITE_TRANSIENT makes SQLite copy the bytes before `lower` is destroyed on return.
    sqlite3_result_text64(context, lower.data(), lower.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  } catch (...) {
    // An allocation failure in reserve or in the sink lands here and is reported as out of memory.
    sqlite3_result_error_nomem(context);
  }
}

// The argument count goes unread, because registration fixes it at one.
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
  // The length comes from sqlite3_value_bytes, not from strlen, so embedded NULs are kept. An
  // empty text may come back as a null pointer, hence the fallback.
  const std::string_view text(bytes ? bytes : "",
                              static_cast<std::size_t>(sqlite3_value_bytes(value)));
  switch (shape_of(text)) {
    case Shape::AsciiLower:
      // The argument is already its own lower case, so it is returned without building a new
      // buffer.
      sqlite3_result_value(context, value);
      return;
    case Shape::AsciiWithUpper:
      ascii_lower_result(context, text);
      return;
    case Shape::Other:
      break;
  }
  // Only non-ASCII text is validated, because pure ASCII is always valid UTF-8.
  if (!platform::is_valid_utf8(text)) {
    fail(context, "Invalid function parameter type Text at index 0: not UTF-8");
    return;
  }
  full_lower_result(context, text);
}

}  // namespace

sqlite::Result<void> register_unicode_lower(sqlite3* connection) {
  // One argument, no user data, no aggregate callbacks and no destructor: a plain scalar function.
  if (sqlite3_create_function_v2(connection, "unicode_lower", 1, FUNCTION_FLAGS, nullptr,
                                 unicode_lower, nullptr, nullptr, nullptr) != SQLITE_OK) {
    return std::unexpected(
        sqlite::SqliteError{sqlite3_extended_errcode(connection), sqlite3_errmsg(connection)});
  }
  return {};
}

}  // namespace tarnwick::storage::sql_functions
