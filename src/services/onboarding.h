#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::shell {
class App;
struct WindowConfig;
}  // namespace tarnwick::shell

// The setup wizard's stored progress and its window. The progress lives in the settings store
// beside "appSettings": "onboardingStep" (a string) and "onboardingCompleted" (only JSON true
// means finished); a store that cannot be opened reads as no step and not finished. Any thread,
// except the window functions, which belong on the main thread.
namespace tarnwick::services::onboarding {

inline constexpr std::string_view LOG_TARGET = "tarnwick_lib::commands::onboarding";
inline constexpr std::string_view WINDOW_LABEL = "onboarding";
inline constexpr std::string_view STEP_KEY = "onboardingStep";
inline constexpr std::string_view COMPLETED_KEY = "onboardingCompleted";

std::optional<std::string> saved_step(shell::App& app);
bool is_completed(shell::App& app);

// The errors below are the store's own texts, unchanged.
// Marks setup finished and forgets the step.
std::expected<void, std::string> mark_completed(shell::App& app);
// Forgets both the step and the finish.
std::expected<void, std::string> reset(shell::App& app);
std::expected<void, std::string> save_step(shell::App& app, std::string_view step);

// The wizard window: frameless, transparent, on top, 560 x 640.
shell::WindowConfig window_config();
// Brings the wizard forward, or creates it centred near the top of the primary display.
std::expected<void, std::string> show_onboarding_window(shell::App& app);
// Takes the wizard off the top and closes it; nothing when it is not open.
void close_onboarding_window(shell::App& app);

}  // namespace tarnwick::services::onboarding
