#include "storage/account_scope.h"

#include <gtest/gtest.h>

#include "auth/session.h"
#include "commands/auth.h"
#include "crypto/digest.h"
#include "dictation/app_state.h"
#include "storage/db.h"
#include "support/jwt.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "support/unresolved_data_folder.h"

namespace tarnwick::auth::session {
namespace {

namespace fs = std::filesystem;

AuthTokens real_account(std::string email) {
  AuthTokens tokens;
  tokens.access_token = testing::make_jwt({{"sub", "u1"}});
  tokens.user_email = std::move(email);
  return tokens;
}

TEST(RealAccountSubtree, IsNamedByTheTrimmedLowerCasedAddress) {
  const fs::path base = "/base";
  EXPECT_EQ(storage::account_scope::real_account_subtree(base, real_account(" ABC ")),
            base / "accounts" / "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(storage::account_scope::real_account_subtree(base, real_account("\u00C4bc@X.io")),
            storage::account_scope::real_account_subtree(base, real_account(" \u00E4BC@x.IO\t")));

  auto anonymous = real_account("a@x.io");
  anonymous.anonymous = true;
  auto development = real_account("a@x.io");
  development.access_token = std::string(DEV_PLACEHOLDER_TOKEN);
  auto blank_token = real_account("a@x.io");
  blank_token.access_token = "  ";
  auto no_email = real_account("");
  no_email.user_email.reset();
  const std::optional<AuthTokens> not_real[] = {std::nullopt, anonymous, development,
                                                blank_token,  no_email,  real_account("   ")};
  for (const auto& tokens : not_real) {
    SCOPED_TRACE(tokens ? to_json(*tokens).dump() : "none");
    EXPECT_EQ(storage::account_scope::real_account_subtree(base, tokens), std::nullopt);
  }
}

// A real app state whose history database starts in a folder of its own, so that a re-open
// into the data directory or an account folder shows as that file appearing.
class AccountScopeTest : public ::testing::Test {
 protected:
  AccountScopeTest() {
    state().db = storage::db::Database::open(data_dir() / "before-any-change" / "tarnwick.db",
                                             test_.app().platform().keychain)
                     .value();
  }

  shell::App& app() { return test_.app(); }
  dictation::AppState& state() { return test_.state(); }
  fs::path data_dir() { return test_.home().data_dir(); }
  fs::path account_db(std::string_view email) {
    return data_dir() / "accounts" / crypto::sha256_hex(email) / "tarnwick.db";
  }
  // What every sign-in, sign-out and profile change ends with.
  void change_session(const std::optional<AuthTokens>& tokens) {
    ASSERT_TRUE(tokens ? save_tokens(app(), *tokens) : clear_tokens(app()));
    commands::auth::emit_auth_updated(app(), auth_status(app()));
  }

  testing::TestApp test_;
};

TEST_F(AccountScopeTest, SigningInMovesTheHistoryToTheAccountFolder) {
  EXPECT_EQ(active_data_root(app()), data_dir());
  change_session(real_account(" ABC@x.io "));

  EXPECT_EQ(active_data_root(app()), account_db("abc@x.io").parent_path());
  EXPECT_TRUE(fs::exists(account_db("abc@x.io")));
  EXPECT_FALSE(state().account_scope_pending.load());
  const auto updates = test_.pages().events_named("auth:updated");
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].payload["email"], " ABC@x.io ");
}

TEST_F(AccountScopeTest, AnAccountChangeClearsTheCachedReadiness) {
  using dictation::readiness::DictationReadiness;
  state().readiness.lock().value().operator*() =
      DictationReadiness::attention("Sign in to dictate");
  change_session(real_account("a@x.io"));
  EXPECT_EQ(*state().readiness.lock().value(), std::nullopt);
}

TEST_F(AccountScopeTest, ChangeDuringADictationWaitsForTheLastScopeToEnd) {
  auto first = std::make_unique<auth::DictationScope>(app());
  auto second = std::make_unique<auth::DictationScope>(app());
  change_session(real_account("a@x.io"));

  // The pages hear of the change at once; the history stays where the dictations write.
  EXPECT_EQ(test_.pages().events_named("auth:updated").size(), 1u);
  EXPECT_TRUE(state().account_scope_pending.load());
  first.reset();
  EXPECT_FALSE(fs::exists(account_db("a@x.io")));
  second.reset();
  EXPECT_TRUE(fs::exists(account_db("a@x.io")));
  EXPECT_FALSE(state().account_scope_pending.load());
}

TEST_F(AccountScopeTest, SignOutDuringADictationReturnsToTheDataDirectoryAfterIt) {
  change_session(real_account("a@x.io"));
  {
    auth::DictationScope dictation(app());
    change_session(std::nullopt);
    EXPECT_FALSE(fs::exists(data_dir() / "tarnwick.db"));
  }
  EXPECT_TRUE(fs::exists(data_dir() / "tarnwick.db"));
}

TEST_F(AccountScopeTest, ScopeEndingWithNothingPendingLeavesTheDatabaseAlone) {
  { auth::DictationScope dictation(app()); }
  EXPECT_FALSE(fs::exists(data_dir() / "tarnwick.db"));
}

TEST_F(AccountScopeTest, UnresolvedDataFolderRefusesTheReopenInsteadOfUsingTheWorkingDirectory) {
  testing::UnresolvedDataFolder unresolved;

  apply_account_scope(app());

  EXPECT_TRUE(state().account_scope_failed.load());
  EXPECT_TRUE(unresolved.working_dir_entries().empty());
  EXPECT_EQ(test_.logs()
                .matching("failed to re-scope database on auth change: app data dir unavailable")
                .size(),
            1u);
}

TEST_F(AccountScopeTest, FailedReopenRefusesDictationUntilAReopenSucceeds) {
  // A file where the accounts folder belongs: the new account's database cannot be created.
  testing::write_file(data_dir() / "accounts", "in the way");
  change_session(real_account("a@x.io"));

  EXPECT_EQ(test_.logs()
                .matching("failed to re-scope database on auth change: database encryption error: ")
                .size(),
            1u);
  EXPECT_EQ(
      test_.invoke("get_dictation_readiness").value(),
      (nlohmann::json{{"kind", "attention"},
                      {"message", "Couldn't open this account's history — try again to dictate"}}));

  fs::remove(data_dir() / "accounts");
  EXPECT_EQ(test_.invoke("get_dictation_readiness").value(), (nlohmann::json{{"kind", "ready"}}));
  EXPECT_TRUE(fs::exists(account_db("a@x.io")));
}

TEST_F(AccountScopeTest, FailedReopenIsNotRetriedUnderALiveScope) {
  testing::write_file(data_dir() / "accounts", "in the way");
  change_session(real_account("a@x.io"));
  fs::remove(data_dir() / "accounts");
  {
    auth::DictationScope retry(app());
    EXPECT_FALSE(account_scope_ready(app()));
    EXPECT_FALSE(fs::exists(account_db("a@x.io")));
  }
  EXPECT_TRUE(account_scope_ready(app()));
}

// The account's history is met as at start-up: a file cut short under its stored key is set
// aside, the user told where it was kept, and the account goes on with a fresh history.
TEST_F(AccountScopeTest, ACutShortHistoryMetAtAnAccountSwitchIsSetAsideWithTheMessage) {
  const auto path = account_db("a@x.io");
  ASSERT_TRUE(storage::db::Database::open(path, app().platform().keychain).has_value());
  const auto cut = testing::read_file(path).substr(0, 2000);
  testing::write_file(path, cut);

  change_session(real_account("a@x.io"));

  EXPECT_FALSE(state().account_scope_failed.load());
  EXPECT_EQ(state().db->count_transcripts().value(), 0);
  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(path.parent_path())) {
    if (entry.path().filename().string().starts_with("tarnwick.db.unreadable-")) {
      kept.push_back(entry.path());
    }
  }
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(testing::read_file(kept[0]), cut);
  const auto dialogs = test_.pages().dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_NE(dialogs[0]["message"].get<std::string>().find("kept at:\n\n" + kept[0].string()),
            std::string::npos);
  EXPECT_TRUE(test_.logs().matching("failed to re-scope database").empty());
}

}  // namespace
}  // namespace tarnwick::auth::session
