// Account changes (sign-in, switch, sign-out, session invalidation, account deletion) interleaved
// with work of the accounts under way (dictations, text actions the service holds, deletions, page
// reads) in many orders, from seeds: after every step each account's rows are in its own history
// and the page lists only the signed-in account's rows, and no text action reaches the service
// under an account other than the one it was asked under. A failing seed reproduces its order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "auth/account_state.h"
#include "auth/api/session_invalidation.h"
#include "auth/session.h"
#include "commands/auth.h"
#include "crypto/digest.h"
#include "services/streaming_transcript/history_access.h"
#include "storage/db.h"
#include "support/account_test_bed.h"

namespace tarnwick::auth {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* REPOLISH = "/v1/repolish";
// Who made a row: an account's e-mail, or NOBODY for the signed-out history.
constexpr const char* NOBODY = "nobody";
const std::vector<std::string> ACCOUNTS = {"ann@example.com", "bob@example.com"};

// A dictation under way: its scope and the data root it began under, as the dictation holds them,
// and the row it writes to from its start to its end.
struct Dictation {
  std::string owner;
  std::unique_ptr<DictationScope> scope;
  fs::path data_root;
  int64_t row = 0;
  std::string row_session;
};

// A text action asked for and not yet answered.
struct TextAction {
  std::string owner;
  std::string text;
  std::future<std::expected<json, std::string>> answer;
};

class SeededAccountChanges : public ::testing::TestWithParam<unsigned> {
 protected:
  SeededAccountChanges() {
    const auto root = session::active_data_root(app());
    bed_.test.use_history(
        storage::db::Database::open(root / "tarnwick.db", app().platform().keychain).value());
  }

  shell::App& app() { return bed_.app(); }
  fs::path history_of(const std::string& owner) {
    const auto base = bed_.test.home().data_dir();
    if (owner == NOBODY) return base / "tarnwick.db";
    return base / "accounts" / crypto::sha256_hex(owner) / "tarnwick.db";
  }

  // ---- account changes

  void sign_in(const std::string& email) {
    tokens_[email].push_back(bed_.sign_in(email).access_token);
    commands::auth::emit_auth_updated(app(), session::auth_status(app()));
    signed_in_ = email;
  }
  void sign_out() {
    ASSERT_TRUE(bed_.test.invoke("sign_out").has_value());
    signed_in_ = NOBODY;
  }
  void invalidate() {
    auto tokens = session::load_tokens(app());
    ASSERT_TRUE(tokens && *tokens);
    api::invalidate_session(app(), session::holds_access_token((*tokens)->access_token));
    signed_in_ = NOBODY;
  }
  void delete_account() {
    const auto answer = bed_.test.invoke("delete_account", {{"confirmEmail", signed_in_}});
    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ((*answer)["ok"], true);
    signed_in_ = NOBODY;
  }

  // ---- work

  void start_dictation() {
    Dictation dictation;
    dictation.owner = signed_in_;
    dictation.scope = std::make_unique<DictationScope>(app());
    dictation.data_root = session::active_data_root(app());
    auto history = services::streaming_transcript::history_db(app(), dictation.data_root);
    ASSERT_TRUE(history) << history.error();
    const auto session = crypto::random_uuid_v4();
    owner_by_session_[session] = signed_in_;
    dictation.row_session = session;
    dictation.row = (*history)->create_streaming_transcript(session).value().id;
    dictations_.push_back(std::move(dictation));
  }
  // The dictation's last write, on the history it began in, whoever is signed in now.
  void finish_dictation(std::size_t which) {
    auto& dictation = dictations_[which];
    auto history = services::streaming_transcript::history_db(app(), dictation.data_root);
    ASSERT_TRUE(history) << history.error();
    const auto finished = (*history)->update_transcript_text(dictation.row, dictation.owner);
    // Only a row the user deleted meanwhile is not there to finish.
    EXPECT_EQ(finished.has_value(), !deleted_.contains(dictation.row_session))
        << (finished ? "" : finished.error().display());
    dictations_.erase(dictations_.begin() + static_cast<std::ptrdiff_t>(which));
  }
  void ask_text_action() {
    auto text = signed_in_ + " asks " + std::to_string(++asked_);
    auto answer =
        bed_.test.invoke_later("onboarding_repolish_demo", {{"text", text}, {"tone", "natural"}});
    text_actions_.push_back({signed_in_, std::move(text), std::move(answer)});
  }
  void answer_text_actions() {
    bed_.stub.release("POST", REPOLISH);
    // Each is answered: done under the account that asked, or refused once it was left (what
    // reached the service is checked after each step).
    for (auto& action : text_actions_) (void)action.answer.get();
    text_actions_.clear();
    bed_.stub.hold("POST", REPOLISH);
  }
  void delete_a_listed_row(std::mt19937& random) {
    const auto rows = listed_rows();
    if (rows.empty()) return;
    const auto& row = rows[random() % rows.size()];
    const auto deleted =
        bed_.test.invoke("delete_transcript", {{"id", row["id"]}, {"sessionId", row["sessionId"]}});
    ASSERT_TRUE(deleted) << deleted.error();
    deleted_.insert(row.value("sessionId", ""));
  }

  // ---- what is checked after each step

  std::vector<json> listed_rows() {
    const auto page = bed_.test.invoke("get_transcript_history", {{"limit", 100}, {"offset", 0}});
    if (!page) {
      ADD_FAILURE() << page.error();
      return {};
    }
    return (*page)["items"].get<std::vector<json>>();
  }
  std::string owner_of_session(const std::optional<std::string>& session) const {
    const auto owner = session ? owner_by_session_.find(*session) : owner_by_session_.end();
    return owner == owner_by_session_.end() ? "" : owner->second;
  }

  void expect_every_row_where_it_belongs() {
    for (const auto& row : listed_rows()) {
      EXPECT_EQ(owner_of_session(row.value("sessionId", "")), signed_in_) << row.dump();
    }
    std::vector<std::string> owners = ACCOUNTS;
    owners.push_back(NOBODY);
    for (const auto& owner : owners) {
      const auto path = history_of(owner);
      if (!fs::exists(path)) continue;
      auto history = storage::db::Database::open(path, app().platform().keychain);
      ASSERT_TRUE(history) << history.error().display();
      const auto rows = (*history)->get_transcript_history(1000, 0).value();
      for (const auto& row : rows) {
        EXPECT_EQ(owner_of_session(row.session_id), owner)
            << path << " row " << row.id << " " << row.status << " " << row.final_text;
        if (!row.final_text.empty()) {
          EXPECT_EQ(row.final_text, owner);
        }
      }
    }
    // Every request that reached the service went under the account that asked for it.
    for (const auto& request : bed_.stub.requests("POST", REPOLISH)) {
      const auto asker = request.json.value("text", "");
      const auto owner = asker.substr(0, asker.find(' '));
      const auto bearer = request.header("Authorization").value_or("");
      const auto& owned = tokens_[owner];
      EXPECT_TRUE(std::ranges::any_of(
          owned, [&](const std::string& token) { return bearer == "Bearer " + token; }))
          << asker << " went as " << bearer;
    }
  }

  testing::AccountTestBed bed_;
  std::string signed_in_ = NOBODY;
  std::map<std::string, std::vector<std::string>> tokens_;
  std::vector<Dictation> dictations_;
  std::vector<TextAction> text_actions_;
  std::map<std::string, std::string> owner_by_session_;
  std::set<std::string> deleted_;
  int asked_ = 0;
};

TEST_P(SeededAccountChanges, EachAccountsRowsStayInItsOwnHistoryWhateverIsUnderWay) {
  std::mt19937 random(GetParam());
  bed_.stub.hold("POST", REPOLISH);
  constexpr int STEPS = 60;
  for (int step = 0; step < STEPS; ++step) {
    const bool real_account = signed_in_ != NOBODY;
    const auto choice = random() % 9;
    SCOPED_TRACE(::testing::Message() << "seed " << GetParam() << " step " << step << " choice "
                                      << choice << " signed in: " << signed_in_);
    switch (choice) {
      case 0:
      case 1:
        sign_in(ACCOUNTS[random() % ACCOUNTS.size()]);
        break;
      case 2:
        if (real_account) (random() % 2 ? sign_out() : invalidate());
        break;
      case 3:
        if (real_account) delete_account();
        break;
      case 4:
        start_dictation();
        break;
      case 5:
        if (!dictations_.empty()) finish_dictation(random() % dictations_.size());
        break;
      case 6:
        if (real_account) ask_text_action();
        break;
      case 7:
        answer_text_actions();
        break;
      case 8:
        delete_a_listed_row(random);
        break;
    }
    expect_every_row_where_it_belongs();
    if (HasFailure()) return;
  }
  while (!dictations_.empty()) finish_dictation(0);
  answer_text_actions();
  bed_.stub.release("POST", REPOLISH);
  expect_every_row_where_it_belongs();
}

INSTANTIATE_TEST_SUITE_P(Seeds, SeededAccountChanges, ::testing::Range(1u, 13u));

}  // namespace
}  // namespace tarnwick::auth
