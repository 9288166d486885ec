/*
 * Decides whether a page may call an operation. `admit` refuses outright when the name has a
 * non-empty denied list. Otherwise it keeps each allowed entry whose origin kind and window or
 * webview patterns fit the caller. `facility_scope` looks up a facility's shared scope.
 */
#include "shell/command_authority.h"

#include <fmt/format.h>

#include <algorithm>

namespace tarnwick::shell {

namespace {

bool any_matches(const std::vector<GlobPattern>& patterns, std::string_view text) {
  return std::ranges::any_of(patterns,
                             [text](const GlobPattern& pattern) { return pattern.matches(text); });
}

// An entry without `remote_url` admits local pages only; one with it admits only non-local pages
// whose url matches, so a local page never passes through a remote entry.
bool context_matches(const GrantEntry& entry, const PageOrigin& origin) {
  if (!entry.remote_url) return origin.local;
  return !origin.local && entry.remote_url->matches(origin.url);
}

}  // namespace

std::expected<std::vector<const GrantEntry*>, std::string> CommandAuthority::admit(
    std::string_view name, std::string_view window, std::string_view webview,
    const PageOrigin& origin) const {
  const auto refused = [name] { return fmt::format("Command {} not allowed by ACL", name); };
  // A denial wins over every grant, whichever window or origin it names.
  if (const auto denied = grants_.denied.find(name);
      denied != grants_.denied.end() && !denied->second.empty()) {
    // A name listed in `denied` with an empty entry list is no denial; only a non-empty list
    // refuses.
    return std::unexpected(refused());
  }
  const auto allowed = grants_.allowed.find(name);
  if (allowed == grants_.allowed.end()) return std::unexpected(refused());
  std::vector<const GrantEntry*> matching;
  for (const auto& entry : allowed->second) {
    if (!context_matches(entry, origin)) continue;
    // Either list may match; an entry whose window and webview lists are both empty never admits.
    if (any_matches(entry.webviews, webview) || any_matches(entry.windows, window)) {
      matching.push_back(&entry);
    }
  }
  // Example: the only entry names window "main" and the call comes from window "settings" with an
  // unmatched webview, so nothing matches and the call is refused.
  if (matching.empty()) return std::unexpected(refused());
  return matching;
}

const Scope* CommandAuthority::facility_scope(std::string_view facility) const {
  const auto found = grants_.facility_scopes.find(facility);
  // The pointer points into the authority's own grants and stays valid as long as the authority
  // does.
  return found == grants_.facility_scopes.end() ? nullptr : &found->second;
}

}  // namespace tarnwick::shell
