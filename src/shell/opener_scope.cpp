#include "shell/opener_scope.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/plain_line.h"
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

bool is_control(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7f;
}

// A local absolute path and nothing else: one leading slash (two name a network location to some
// systems), no ".." step, no control character.
bool is_plain_absolute_path(std::string_view path) {
  if (!path.starts_with('/') || path.starts_with("//") || std::ranges::any_of(path, is_control))
    return false;
  const std::filesystem::path parsed(path);
  return std::none_of(parsed.begin(), parsed.end(),
                      [](const std::filesystem::path& step) { return step == ".."; });
}

// `folder` and `root` are both resolved: inside when `root`'s steps are `folder`'s leading ones.
bool is_within(const std::filesystem::path& folder, std::filesystem::path root) {
  if (!root.has_filename()) root = root.parent_path();  // a trailing slash is no step
  return std::mismatch(root.begin(), root.end(), folder.begin(), folder.end()).first == root.end();
}

std::optional<std::filesystem::path> resolved(const std::filesystem::path& path) {
  std::error_code failed;
  auto canonical = std::filesystem::weakly_canonical(path, failed);
  if (failed) return std::nullopt;
  return canonical;
}

bool folder_value_holds(const nlohmann::json& value, const std::filesystem::path& folder,
                        const ScopeFolders& folders) {
  const auto named = value.find("path");
  if (named == value.end() || !named->is_string()) return false;
  const auto root = folders(named->get_ref<const std::string&>());
  if (!root || !root->is_absolute()) return false;
  const auto resolved_root = resolved(*root);
  return resolved_root && is_within(folder, *resolved_root);
}

}  // namespace

std::expected<std::filesystem::path, std::string> check_reveal_path(const Scope* scope,
                                                                    std::string_view path,
                                                                    const ScopeFolders& folders) {
  const auto refused = [&] {
    return std::unexpected(fmt::format("Not allowed to reveal path {}", path));
  };
  if (scope == nullptr || !is_plain_absolute_path(path)) return refused();
  const auto folder = resolved(std::filesystem::path(path).lexically_normal().parent_path());
  if (!folder) return refused();
  const auto holds = [&](const nlohmann::json& value) {
    return folder_value_holds(value, *folder, folders);
  };
  if (std::ranges::any_of(scope->deny, holds) || !std::ranges::any_of(scope->allow, holds))
    return refused();
  return *folder;
}

std::expected<void, std::string> check_open_url(const Scope* scope, std::string_view url,
                                                std::optional<std::string_view> application) {
  // A line break in a "mailto:" link becomes a header of the mail, a control character reaches
  // the handler's command line, and a format character can show the link as another: none is
  // part of a link a page builds (those are percent-encoded).
  if (!plain_line::is_plain_line(url)) {
    return std::unexpected(std::string("Not allowed to open a link holding control characters"));
  }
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
