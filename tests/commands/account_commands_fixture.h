#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "auth/session.h"
#include "commands/auth.h"
#include "crypto/digest.h"
#include "dictation/app_state.h"
#include "storage/auth_tokens.h"
#include "storage/db.h"
#include "support/account_test_bed.h"

namespace tarnwick::testing {

// The account commands against the loopback stand-in, on a real app with a real history
// database that starts in a folder of its own, so each move of the account scope shows as the
// database file appearing under the new root.
class AccountCommandsTest : public ::testing::Test {
 protected:
  AccountCommandsTest() {
    test().use_history(storage::db::Database::open(data_dir() / "before-any-change" / "tarnwick.db",
                                                   app().platform().keychain)
                           .value(),
                       data_dir() / "before-any-change");
  }

  TestApp& test() { return bed.test; }
  shell::App& app() { return bed.app(); }
  AccountServiceStub& stub() { return bed.stub; }
  std::filesystem::path data_dir() { return test().home().data_dir(); }
  std::filesystem::path account_folder(std::string_view email) {
    return data_dir() / "accounts" / crypto::sha256_hex(email);
  }

  // Signs `email` in and moves the history to its folder, as a finished sign-in does; the pages'
  // record starts empty afterwards.
  auth::session::AuthTokens sign_in(const std::string& email) {
    auto tokens = bed.sign_in(email);
    commands::auth::emit_auth_updated(app(), auth::session::auth_status(app()));
    test().pages().clear();
    return tokens;
  }

  // A keychain item's JSON value; none when absent.
  std::optional<nlohmann::json> keychain_item(std::string_view account) {
    const auto secret = test().keychain().read(storage::auth_tokens::SERVICE, account);
    if (!secret) return std::nullopt;
    return nlohmann::json::parse(*secret);
  }

  AccountTestBed bed;
};

}  // namespace tarnwick::testing
