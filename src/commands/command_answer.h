#pragma once

#include <expected>
#include <string>
#include <utility>

#include "bindings/dispatcher.h"

namespace tarnwick::commands {

// A dictation operation's result as its command answers the page: null, or the error text.
inline bindings::CommandOutcome answer(std::expected<void, std::string> result) {
  if (!result) return std::unexpected(std::move(result).error());
  return nullptr;
}

}  // namespace tarnwick::commands
