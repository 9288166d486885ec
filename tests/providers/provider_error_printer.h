#pragma once

#include <ostream>

#include "providers/error.h"

namespace tarnwick::providers::error {

// Readable test failures: the kind and the message.
inline void PrintTo(const ProviderError& failure, std::ostream* out) {
  static constexpr const char* KINDS[] = {"Request", "Response", "Unauthorized"};
  *out << KINDS[static_cast<int>(failure.kind)] << ": \"" << failure.message << '"';
}

}  // namespace tarnwick::providers::error
