#include "storage/account_scope.h"

#include <gtest/gtest.h>

#include "auth/session.h"
#include "commands/auth.h"
#include "crypto/digest.h"
#include "dictation/app_state.h"
#include "storage/db.h"
#include "support/eventually.h"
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
    test_.use_history(storage::db::Database::open(data_dir() / "before-any-change" / "tarnwick.db",
                                                  test_.app().platform().keychain)
                          .value(),
                      data_dir() / "before-any-change");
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

TEST_F(AccountScopeTest,
       AChangeDuringDictationsPutsTheNewHistoryInPlaceAndTheDictationsKeepTheirs) {
  const auto before = data_dir() / "before-any-change";
  auto first = std::make_unique<auth::DictationScope>(app());
  auto second = std::make_unique<auth::DictationScope>(app());
  change_session(real_account("a@x.io"));

  // The pages hear of the change at once, and whatever starts now works on the new history.
  EXPECT_EQ(test_.pages().events_named("auth:updated").size(), 1u);
  EXPECT_TRUE(fs::exists(account_db("a@x.io")));
  EXPECT_EQ(state().db_root(), account_db("a@x.io").parent_path());
  // The dictations finish on the history they began in, which stays open until the last ends.
  ASSERT_NE(first->history(), nullptr);
  EXPECT_NE(first->history(), state().db());
  EXPECT_EQ(state().db_under(before), first->history());
  first.reset();
  EXPECT_NE(state().db_under(before), nullptr);
  second.reset();
  EXPECT_EQ(state().db_under(before), nullptr);
}

TEST_F(AccountScopeTest, SignOutDuringADictationReturnsToTheDataDirectoryAtOnce) {
  change_session(real_account("a@x.io"));
  {
    auth::DictationScope dictation(app());
    change_session(std::nullopt);
    EXPECT_TRUE(fs::exists(data_dir() / "tarnwick.db"));
    EXPECT_EQ(state().db_under(account_db("a@x.io").parent_path()), dictation.history());
  }
  EXPECT_EQ(state().db_root(), data_dir());
}

TEST_F(AccountScopeTest, ScopeEndingWithNothingPendingLeavesTheDatabaseAlone) {
  { auth::DictationScope dictation(app()); }
  EXPECT_FALSE(fs::exists(data_dir() / "tarnwick.db"));
}

TEST_F(AccountScopeTest, UnresolvedDataFolderRefusesTheReopenInsteadOfUsingTheWorkingDirectory) {
  testing::UnresolvedDataFolder unresolved;

  apply_account_scope(app());

  EXPECT_EQ(state().db(), nullptr);
  EXPECT_TRUE(unresolved.working_dir_entries().empty());
  EXPECT_EQ(test_.logs()
                .matching("failed to re-scope database on auth change: app data dir unavailable")
                .size(),
            1u);
}

// A history out of reach (here a file where the accounts folder belongs) is waited for as one in
// use: dictation is refused meanwhile, and the history opens once it can.
TEST_F(AccountScopeTest, AHistoryOutOfReachRefusesDictationUntilItOpens) {
  testing::write_file(data_dir() / "accounts", "in the way");
  change_session(real_account("a@x.io"));

  EXPECT_EQ(state().db(), nullptr);
  EXPECT_EQ(
      test_.invoke("get_dictation_readiness").value(),
      (nlohmann::json{{"kind", "attention"}, {"message", std::string(storage::db::IN_USE_ERROR)}}));
  ASSERT_TRUE(test_.pages().wait_for_dialogs(1));
  EXPECT_NE(
      test_.pages().dialogs()[0]["message"].get<std::string>().find(account_db("a@x.io").string()),
      std::string::npos);

  fs::remove(data_dir() / "accounts");
  EXPECT_TRUE(testing::eventually([&] {
    return test_.invoke("get_dictation_readiness").value() == nlohmann::json{{"kind", "ready"}};
  }));
  EXPECT_TRUE(fs::exists(account_db("a@x.io")));
}

// A history that could not be opened for a reason that no wait mends is tried again when the
// user next dictates, even while the earlier account's dictation runs.
TEST_F(AccountScopeTest, AFailedOpenIsTriedAgainWhileTheEarlierAccountsDictationRuns) {
  {
    testing::UnresolvedDataFolder unresolved;
    apply_account_scope(app());
  }
  auth::DictationScope dictation(app());
  EXPECT_TRUE(account_scope_ready(app()));
  EXPECT_NE(state().db(), nullptr);
  EXPECT_NE(state().db(), dictation.history());
}

// The account's history is met as at start-up: a file cut short under its stored key is set
// aside, the user told where it was kept, and the account goes on with a fresh history.
TEST_F(AccountScopeTest, ACutShortHistoryMetAtAnAccountSwitchIsSetAsideWithTheMessage) {
  const auto path = account_db("a@x.io");
  ASSERT_TRUE(storage::db::Database::open(path, app().platform().keychain).has_value());
  const auto cut = testing::read_file(path).substr(0, 2000);
  testing::write_file(path, cut);

  change_session(real_account("a@x.io"));

  ASSERT_NE(state().db(), nullptr);
  EXPECT_EQ(state().db()->count_transcripts().value(), 0);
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
