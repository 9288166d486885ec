#pragma once

#include <string>
#include <string_view>

namespace tarnwick::shell::gtk {

// The name of the script message handler that carries every page call.
inline constexpr std::string_view MESSAGE_HANDLER = "tarnwick";

// The script run at document start in every page: defines `window.__TARNWICK__` for the window
// `label`, carrying the launch's page key in its closure. A call is posted to the handler as
// {"id", "invoke", "args", "key"}; the shell answers through `__TARNWICK__.__answer(id, ok, value)`
// and pushes events through `__TARNWICK__.__event(name, payload)`.
std::string page_bridge_script(std::string_view label, std::string_view key);

// The pages that get that script: the app's own origin only, so that a page navigated elsewhere
// never sees the launch key.
std::string bridge_page_pattern();

// The script that hands the answer to call `id` back to the page.
std::string answer_script(const std::string& id_json, bool ok, const std::string& value_json);
// The script that delivers one event to the page's listeners.
std::string event_script(std::string_view name, const std::string& payload_json);

}  // namespace tarnwick::shell::gtk
