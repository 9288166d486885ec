#pragma once

#include <string_view>

#include "auth/api/answers.h"
#include "base/error.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::commands::auth {

// Asks the service to delete the signed-in account (DELETE "/v1/me" with the confirmation exactly
// as typed, as an authenticated request). A reply with "ok" false comes back unchanged and nothing
// local changes. With "ok" true the local session is cleared, the signed-out status announced,
// and the account's own data folder (accounts/<hash>) removed with everything in it once the
// history database has moved out of it: at once, or when the last DictationScope ends. A failed
// removal is only logged. Blocks on the keychain and the network; run from tasks.
error::AppResult<tarnwick::auth::api::DeleteAccountResponse> delete_account(
    shell::App& app, std::string_view confirm_email);

}  // namespace tarnwick::commands::auth
