#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tarnwick::shell {
class App;
}

namespace tarnwick::dictation::readiness {

// {"kind":"ready"} or {"kind":"attention","message":...}: whether a dictation can start now.
struct DictationReadiness {
  enum class Kind { Ready, Attention };
  Kind kind = Kind::Ready;
  std::string message;  // Attention only

  static DictationReadiness ready() { return {}; }
  static DictationReadiness attention(std::string message) {
    return {Kind::Attention, std::move(message)};
  }
  bool operator==(const DictationReadiness&) const = default;
};

nlohmann::json to_json(const DictationReadiness& readiness);

inline constexpr const char* SIGN_IN_TO_DICTATE = "Sign in to dictate";
inline constexpr const char* HISTORY_UNAVAILABLE =
    "Couldn't open this account's history — try again to dictate";

// Everything here is thread-safe. The cached notice holds the last attention notice shown or
// broadcast, never Ready, until the next start that passes the check or a change of account.

// Ready with a valid session whose history database follows the account; otherwise the notice
// to show. Blocks on the keychain and, after a failed re-open, on a retry of it.
DictationReadiness check_dictation_readiness(shell::App& app);
// Replaces the cached notice; callers pass none for Ready.
void store_attention_readiness(shell::App& app, std::optional<DictationReadiness> readiness);
// Caches and broadcasts "dictation:readiness".
void emit_readiness(shell::App& app, const DictationReadiness& readiness);
// Caches the notice, brings up the companion bar and broadcasts it, then again 400 ms later.
// REQUIRES: not on the main thread (it waits for the main thread to show the bar).
void show_attention_bubble(shell::App& app, const DictationReadiness& readiness);

// The notice shown last, if it is still cached; otherwise a fresh check, which is not cached: only
// shown notices are.
DictationReadiness current_readiness(shell::App& app);

inline constexpr std::string_view LOG_TARGET = "tarnwick_lib::commands::dictation::readiness";

}  // namespace tarnwick::dictation::readiness
