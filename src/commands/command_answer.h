#pragma once

#include <expected>
#include <string>
#include <type_traits>
#include <utility>

#include "base/error.h"
#include "bindings/dispatcher.h"

namespace tarnwick::commands {

// Makes the AppError of one kind from a lower layer's plain text, e.g. error::AppError::storage.
using ErrorKind = error::AppError (*)(std::string);

// A lower layer's plain-text result with its error sorted into `kind`; the text is unchanged.
template <typename T>
error::AppResult<T> typed(std::expected<T, std::string> result, ErrorKind kind) {
  if (!result) return std::unexpected(kind(std::move(result).error()));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*result);
  }
}

// A lower layer's plain-text result as its command answers the page: null, or the error of
// `kind` with the lower layer's text.
inline bindings::CommandOutcome answer(std::expected<void, std::string> result, ErrorKind kind) {
  if (!result) return std::unexpected(kind(std::move(result).error()));
  return nullptr;
}

}  // namespace tarnwick::commands
