#include "shell/opener_scope.h"

#include <fmt/format.h>

#include <algorithm>

#include "shell/glob_pattern.h"

namespace tarnwick::shell {

namespace {

bool value_matches(const nlohmann::json& value, std::string_view url,
                   std::optional<std::string_view> application) {
  const auto pattern = value.find("url");
  if (pattern == value.end() || !pattern->is_string()) return false;
  if (!GlobPattern(pattern->get<std::string>()).matches(url)) return false;
  const auto app = value.find("app");
  // A value that names no application holds only for a call that names none.
  if (app == value.end() || app->is_null()) return !application;
  return application && app->is_string() && *application == app->get<std::string>();
}

}  // namespace

std::expected<void, std::string> check_open_url(const Scope* scope, std::string_view url,
                                                std::optional<std::string_view> application) {
  const auto matches = [&](const nlohmann::json& value) {
    return value_matches(value, url, application);
  };
  const bool admitted = scope != nullptr && !std::ranges::any_of(scope->deny, matches) &&
                        std::ranges::any_of(scope->allow, matches);
  if (admitted) return {};
  const std::string named = application ? fmt::format(" with {}", *application) : std::string();
  return std::unexpected(fmt::format("Not allowed to open url {}{}", url, named));
}

}  // namespace tarnwick::shell
