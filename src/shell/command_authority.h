#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/glob_pattern.h"
#include "shell/page_origin.h"

namespace tarnwick::shell {

// One permission of one operation.
struct GrantEntry {
  // None: pages of the own origin only; otherwise remote pages whose address matches.
  std::optional<GlobPattern> remote_url;
  std::vector<GlobPattern> windows;
  std::vector<GlobPattern> webviews;
  std::optional<std::uint64_t> scope;
};

// Values a facility's operations test their arguments against, each a JSON object whose form
// the facility defines.
struct Scope {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};

// Which shell operations the pages may call. An operation's full name is "facility:operation";
// a name without a facility part is one of the program's own commands.
struct Grants {
  std::map<std::string, std::vector<GrantEntry>, std::less<>> allowed;
  std::map<std::string, std::vector<GrantEntry>, std::less<>> denied;
  std::map<std::uint64_t, Scope> scopes;
  std::map<std::string, Scope, std::less<>> facility_scopes;
  // Off: the own commands of local pages go to the dispatcher unchecked.
  bool check_own_commands = false;
};

// Decides each page call the grants govern. Immutable once built; thread-safe.
class CommandAuthority {
 public:
  CommandAuthority() = default;
  explicit CommandAuthority(Grants grants) : grants_(std::move(grants)) {}

  static bool is_facility_operation(std::string_view name) {
    return name.find(':') != std::string_view::npos;
  }

  // True when the call skips the grants and goes straight to the program's commands.
  bool passes_unchecked(std::string_view name, const PageOrigin& origin) const {
    return !is_facility_operation(name) && origin.local && !grants_.check_own_commands;
  }

  // The entries that admit the call, in list order, or "Command {} not allowed by ACL".
  std::expected<std::vector<const GrantEntry*>, std::string> admit(std::string_view name,
                                                                   std::string_view window,
                                                                   std::string_view webview,
                                                                   const PageOrigin& origin) const;

  // A facility's scope over all its operations; null when it has none.
  const Scope* facility_scope(std::string_view facility) const;

 private:
  Grants grants_;
};

}  // namespace tarnwick::shell
