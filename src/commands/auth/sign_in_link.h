#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::commands::auth {

// Starts an e-mail link sign-in: clears the stored sign-in error, keeps a new pending request
// (code verifier, state, the clock's Unix seconds) in the keychain item "desktop-auth-pending" in
// place of any earlier one, and asks the service to e-mail the link for the trimmed, lower-cased
// address. Gives the service's message. The pending request stays whatever happens afterwards,
// even when the address is refused. Blocks on the keychain and the network; run from tasks.
error::AppResult<std::string> request_sign_in_link(shell::App& app, std::string_view email,
                                                   std::string_view name);

}  // namespace tarnwick::commands::auth
