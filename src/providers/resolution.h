#pragma once

#include <memory>
#include <optional>
#include <string>

#include "providers/provider.h"

namespace tarnwick::shell {
class App;
}
namespace tarnwick::auth::api {
class ApiClient;
}

namespace tarnwick::providers {

// The account service's base address (as resolved, trailing "/" kept) and the saved session's
// access token, shared by every request of a bundle.
struct HostedSession {
  std::shared_ptr<const std::string> api_base;
  std::shared_ptr<const std::string> access_token;
};

// The base address and access token of a valid saved session, or none: no session, a blank
// access token, or a session that cannot be read. Sends nothing. Thread-safe.
std::optional<HostedSession> resolve_hosted_session(shell::App& app);

// The hosted providers over `client`, bound to the saved session as it is now; without a valid
// session, `ProviderError::unauthorized()`. Sends nothing: an expired token shows only in the
// service's answer. Thread-safe.
ProviderResult<ProviderBundle> resolve_provider_bundle_with_client(
    shell::App& app, std::shared_ptr<auth::api::ApiClient> client);

}  // namespace tarnwick::providers
