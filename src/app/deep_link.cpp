#include "app/deep_link.h"

#include <optional>
#include <vector>

#include "app/loggable_link.h"
#include "base/event_names.h"
#include "base/log.h"
#include "commands/auth/sign_in_completion.h"
#include "dictation/app_state.h"
#include "shell/app.h"
#include "text/url.h"

namespace tarnwick::deep_link {

namespace {

// The payload's absolute URLs, in order; none unless it is a list. Each link stands alone: one
// that is no URL (anyone can hand the desktop a link of our scheme) is left out with a warning
// that does not repeat it, and the others are still handled.
std::optional<std::vector<std::string>> decode_urls(const nlohmann::json& payload) {
  if (!payload.is_array()) return std::nullopt;
  std::vector<std::string> urls;
  for (const auto& item : payload) {
    if (!item.is_string() || !text::url::parse_absolute(item.get_ref<const std::string&>())) {
      log::warn(log::LIB, "deep link ignored: not an absolute URL");
      continue;
    }
    urls.push_back(item.get<std::string>());
  }
  return urls;
}

}  // namespace

void attach_deep_link_handler(shell::App& app) {
  app.events().listen(std::string(DEEP_LINK_EVENT),
                      [&app](const shell::Event& event) { handle_deep_links(app, event.payload); });
}

void handle_deep_links(shell::App& app, const nlohmann::json& payload) {
  auto urls = decode_urls(payload);
  if (!urls) return;
  for (auto& url : *urls) {
    log::info(log::LIB, "deep link opened: {}", loggable_link(url));
    if (url.find(SIGN_IN_CALLBACK_ROUTE) == std::string::npos) continue;
    app.runtime().spawn([&app, url = std::move(url)] { complete_sign_in_from_callback(app, url); });
  }
}

void complete_sign_in_from_callback(shell::App& app, const std::string& url) {
  auto completed = commands::auth::sign_in_complete(app, url);
  if (completed) return;
  const auto& message = completed.error().display();
  log::warn(log::LIB, "auth callback failed: {}", message);
  app.state<dictation::AppState>().set_auth_error(message);
  (void)app.events().emit(event_names::AUTH_ERROR, message);
}

}  // namespace tarnwick::deep_link
