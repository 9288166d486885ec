#pragma once

#include <optional>
#include <string>

namespace tarnwick::commands::dictation::readiness {

// {"kind":"ready"} or {"kind":"attention","message":...}: whether a dictation can start now.
struct DictationReadiness {
  enum class Kind { Ready, Attention };
  Kind kind = Kind::Ready;
  std::string message;  // Attention only
};

}  // namespace tarnwick::commands::dictation::readiness
