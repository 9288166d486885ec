#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace tarnwick::shell {
class App;
}

namespace tarnwick::events {

// Broadcasts to every window; a failure is logged as a warning and the caller goes on.
void emit_logged(shell::App& app, std::string_view event, nlohmann::json payload = nullptr);
// Sends to the window `label` only; a failure is logged as a warning and the caller goes on.
void emit_to_logged(shell::App& app, std::string_view label, std::string_view event,
                    nlohmann::json payload = nullptr);
// Broadcasts to every window and gives the failure to the caller, logging nothing.
std::expected<void, std::string> emit_required(shell::App& app, std::string_view event,
                                               nlohmann::json payload = nullptr);

inline constexpr std::string_view LOG_TARGET = "tarnwick_lib::events";

}  // namespace tarnwick::events
