#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "support/account_service_stub.h"
#include "support/headless_calls.h"
#include "support/headless_process.h"

namespace tarnwick::testing {

// What a user does in the real headless program, step by step, each step failing the test (never
// hanging it) when the program does not answer as it should.

// Signs `email` in by e-mail link, as the link in the mail would complete it.
void sign_in_by_link(HeadlessCalls& calls, const AccountServiceStub& stub, std::string_view email);

// Dictates `speech`, from the shortcut's press through the whole speech to the second press, and
// gives the state the dictation ended in: "pasted", "error" or (for a start the app refused)
// "refused" with the readiness message after a colon.
std::string dictate(HeadlessProcess& app, HeadlessCalls& calls,
                    const std::filesystem::path& speech);

// The history rows the main window's page lists now (the first hundred).
nlohmann::json listed_rows(HeadlessCalls& calls);

}  // namespace tarnwick::testing
