// Account deletion and the removal of the account's local data folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <memory>

#include "account_commands_fixture.h"
#include "support/temp_dir.h"

namespace tarnwick::commands::auth {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::Reply;

// Sends delete_account with the confirmation exactly as given, so the tests can check what reaches
// the service.
class AccountDeletionTest : public testing::AccountCommandsTest {
 protected:
  std::expected<json, std::string> delete_account(const std::string& confirmation) {
    return test().invoke("delete_account", {{"confirmEmail", confirmation}});
  }
};

// Two accounts are signed in so that another account's folder exists. Deletion must remove only
// ann's folder and must leave the other account's database, the shared settings and the root
// database in place. The root database appears because the history moves back out of the account
// scope.
TEST_F(AccountDeletionTest, ConfirmedDeletionRemovesOnlyTheAccountFolder) {
  sign_in("other@example.com");
  sign_in("ann@example.com");
  testing::write_file(account_folder("ann@example.com") / "words.json", "{}");
  testing::write_file(data_dir() / "settings.json", "{}");

  EXPECT_EQ(delete_account("ann@example.com").value(), (json{{"ok", true}, {"reason", nullptr}}));

  EXPECT_FALSE(fs::exists(account_folder("ann@example.com")));
  EXPECT_TRUE(fs::exists(account_folder("other@example.com") / "tarnwick.db"));
  EXPECT_TRUE(fs::exists(data_dir() / "settings.json"));
  EXPECT_TRUE(fs::exists(data_dir() / "tarnwick.db"));
  // Nothing of it is left anywhere, under its own name or another.
  EXPECT_EQ(std::distance(fs::directory_iterator(account_folder("ann@example.com").parent_path()),
                          fs::directory_iterator()),
            1);
  // Afterwards the session is gone and the pages hear exactly one auth:updated event, reporting
  // signedOut.
  EXPECT_EQ(bed.stored_session(), std::nullopt);
  const auto updates = test().pages().events_named("auth:updated");
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].payload, (json{{"kind", "signedOut"}}));
  EXPECT_EQ(stub().requests("DELETE", "/v1/me")[0].json,
            (json{{"confirmEmail", "ann@example.com"}}));
}

// The service refuses. The confirmation is forwarded untrimmed and with its original case, and the
// folder, the session and the pages stay as they were.
TEST_F(AccountDeletionTest, RefusedDeletionChangesNothing) {
  sign_in("ann@example.com");
  stub().script("DELETE", "/v1/me", Reply::json(200, {{"ok", false}}));

  EXPECT_EQ(delete_account(" Ann@Example.com").value(), (json{{"ok", false}, {"reason", nullptr}}));
  EXPECT_EQ(stub().requests("DELETE", "/v1/me")[0].json["confirmEmail"], " Ann@Example.com");
  EXPECT_TRUE(fs::exists(account_folder("ann@example.com") / "tarnwick.db"));
  EXPECT_NE(bed.stored_session(), std::nullopt);
  EXPECT_TRUE(test().pages().events_named("auth:updated").empty());
}

// While a dictation scope is held, the deletion succeeds and is announced, but the folder is kept.
// Releasing the scope reopens the history at the root and only then removes the folder.
TEST_F(AccountDeletionTest, FolderWaitsForTheDictationThatHoldsItsDatabase) {
  sign_in("ann@example.com");
  auto dictation = std::make_unique<tarnwick::auth::DictationScope>(app());

  EXPECT_EQ(delete_account("ann@example.com").value()["ok"], true);
  // The history database is still open in the folder: it must not go from under it.
  EXPECT_TRUE(fs::exists(account_folder("ann@example.com") / "tarnwick.db"));
  EXPECT_EQ(test().pages().events_named("auth:updated").size(), 1u);

  dictation.reset();
  EXPECT_TRUE(fs::exists(data_dir() / "tarnwick.db"));
  EXPECT_FALSE(fs::exists(account_folder("ann@example.com")));
}

// The session is anonymous, so no account folder belongs to it: ann's folder survives, and no
// removal failure is logged.
TEST_F(AccountDeletionTest, DeletingAnAnonymousSessionRemovesNoFolder) {
  sign_in("ann@example.com");
  bed.sign_in_anonymously();
  stub().script("DELETE", "/v1/me", Reply::json(200, {{"ok", true}}));
  EXPECT_EQ(delete_account("").value()["ok"], true);
  EXPECT_TRUE(fs::exists(account_folder("ann@example.com") / "tarnwick.db"));
  EXPECT_TRUE(test().logs().matching("failed to remove local account data").empty());
}

}  // namespace
}  // namespace tarnwick::commands::auth
