#pragma once

#include <expected>
#include <utility>

// Propagates the error of a std::expected to the caller, or yields its value.
// `auto id = TRY(insert_transcript(tx, text));`
#define TRY(expr)                                                             \
  __extension__({                                                             \
    auto&& try_result_ = (expr);                                              \
    if (!try_result_) return std::unexpected(std::move(try_result_).error()); \
    std::move(try_result_).value();                                           \
  })

// As TRY, for std::expected<void, E>.
#define TRY_VOID(expr)                                                        \
  do {                                                                        \
    auto&& try_result_ = (expr);                                              \
    if (!try_result_) return std::unexpected(std::move(try_result_).error()); \
  } while (false)
