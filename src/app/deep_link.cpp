#include "app/deep_link.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/event_names.h"
#include "base/log.h"
#include "commands/auth/sign_in_completion.h"
#include "dictation/app_state.h"
#include "shell/app.h"
#include "text/url.h"

namespace tarnwick::deep_link {

namespace {

constexpr std::string_view REDACTED = "<redacted>";

// The payload's URL texts; none unless it is a list of absolute URLs.
std::optional<std::vector<std::string>> decode_urls(const nlohmann::json& payload) {
  if (!payload.is_array()) return std::nullopt;
  std::vector<std::string> urls;
  for (const auto& item : payload) {
    if (!item.is_string()) return std::nullopt;
    auto text = item.get<std::string>();
    if (!text::url::parse_absolute(text)) return std::nullopt;
    urls.push_back(std::move(text));
  }
  return urls;
}

// Appends "name=value&name" pairs with each value replaced; a pair without "=" stays whole.
void append_redacted_pairs(std::string& out, std::string_view pairs) {
  for (bool first = true;; first = false) {
    const auto separator = pairs.find('&');
    const auto pair = pairs.substr(0, separator);
    if (!first) out += '&';
    if (const auto equals = pair.find('='); equals == std::string_view::npos) {
      out += pair;
    } else {
      out += pair.substr(0, equals + 1);
      out += REDACTED;
    }
    if (separator == std::string_view::npos) break;
    pairs.remove_prefix(separator + 1);
  }
}

}  // namespace

std::string redact_query_values(std::string_view url) {
  // The fragment can carry secrets too (tokens handed back in "#access_token=..."), and a "?"
  // inside it starts no query.
  const auto fragment_start = std::min(url.find('#'), url.size());
  const auto query_start = std::min(url.substr(0, fragment_start).find('?'), fragment_start);
  std::string redacted(url.substr(0, query_start));
  if (query_start < fragment_start) {
    redacted += '?';
    append_redacted_pairs(redacted, url.substr(query_start + 1, fragment_start - query_start - 1));
  }
  if (fragment_start < url.size()) {
    redacted += '#';
    append_redacted_pairs(redacted, url.substr(fragment_start + 1));
  }
  return redacted;
}

void attach_deep_link_handler(shell::App& app) {
  app.events().listen(std::string(DEEP_LINK_EVENT),
                      [&app](const shell::Event& event) { handle_deep_links(app, event.payload); });
}

void handle_deep_links(shell::App& app, const nlohmann::json& payload) {
  auto urls = decode_urls(payload);
  if (!urls) return;
  for (auto& url : *urls) {
    log::info(log::LIB, "deep link opened: {}", redact_query_values(url));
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
