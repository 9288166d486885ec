// An account change while work of the previous account is under way: the real program, on real
// encrypted histories and the loopback stand-in of the account service, files each account's
// words in that account's history, lists only the signed-in account's rows from the moment the
// change answered, answers the previous account's calls still waiting instead of sending them
// under the new one, and meets a history that another program holds without hanging.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bindings/dispatcher.h"
#include "crypto/digest.h"
#include "shell/service_line.h"
#include "storage/db.h"
#include "support/account_service_stub.h"
#include "support/eventually.h"
#include "support/headless_calls.h"
#include "support/headless_flows.h"
#include "support/headless_process.h"
#include "support/held_database.h"
#include "support/temp_dir.h"
#include "support/wav_files.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::HeadlessProcess;

constexpr const char* REPOLISH = "/v1/repolish";
constexpr std::string_view ANN = "ann@example.com";
constexpr std::string_view BOB = "bob@example.com";
// Calls that wait on the service: the line's bound of them are held there, the rest wait in line.
constexpr std::size_t HELD_CALLS = shell::SERVICE_JOBS_AT_ONCE;
constexpr std::size_t WAITING_CALLS = 2;

class AccountSwitch : public ::testing::Test {
 protected:
  AccountSwitch() : speech_(testing::make_speech_wav(dir_.path())) {}

  bool start() { return testing::is_ready_line(app_.next()); }
  void sign_in(std::string_view email) { testing::sign_in_by_link(calls_, stub_, email); }
  std::string dictate() { return testing::dictate(app_, calls_, speech_); }
  int64_t listed() { return testing::listed_rows(calls_).value("total", -1); }
  fs::path account_folder(std::string_view email) {
    return home_.data_dir() / "accounts" / crypto::sha256_hex(email);
  }

  // Text actions of the account signed in now that the service holds; gives their call ids.
  std::vector<int> hold_text_actions() {
    stub_.hold("POST", REPOLISH);
    std::vector<int> ids;
    for (std::size_t call = 0; call < HELD_CALLS + WAITING_CALLS; ++call) {
      const int id = 9000 + static_cast<int>(call);
      app_.send({{"id", id},
                 {"invoke", "onboarding_repolish_demo"},
                 {"args", {{"text", "hey team"}, {"tone", "natural"}}}});
      ids.push_back(id);
    }
    EXPECT_TRUE(stub_.wait_for_requests("POST", REPOLISH, HELD_CALLS));
    return ids;
  }
  // The answer to call `id`, seen now or later.
  json answer_to(int id) {
    const auto is_answer = [id](const json& line) { return line.value("id", -1) == id; };
    for (const auto& line : app_.seen()) {
      if (is_answer(line)) return line;
    }
    auto line = app_.wait_for(is_answer);
    return line ? *line : json();
  }
  // Lets the held calls go, and checks that those still waiting at the change were answered
  // without reaching the service.
  void release_and_expect_waiting_answered(const std::vector<int>& ids) {
    const auto sent_before = stub_.requests("POST", REPOLISH).size() - HELD_CALLS;
    stub_.release("POST", REPOLISH);
    std::size_t refused = 0;
    for (const int id : ids) {
      const auto answer = answer_to(id);
      if (answer.value("err", "") == bindings::ACCOUNT_CHANGED_BEFORE_TURN) ++refused;
    }
    EXPECT_EQ(refused, WAITING_CALLS);
    EXPECT_EQ(stub_.requests("POST", REPOLISH).size() - sent_before, HELD_CALLS);
  }

  testing::ScopedHome home_;
  testing::TempDir dir_;
  testing::AccountServiceStub stub_;
  fs::path speech_;
  HeadlessProcess app_{{.args = {"--headless", "--api-base", stub_.base_url()},
                        .env = {{"TARNWICK_SELF_TEST", std::nullopt}}}};
  testing::HeadlessCalls calls_{app_};
};

TEST_F(AccountSwitch, ASwitchWhileTheLastAccountsTextActionsWaitFilesTheNewWordsInTheNewHistory) {
  ASSERT_TRUE(start()) << app_.stderr_text();
  sign_in(ANN);
  ASSERT_EQ(dictate(), "pasted");
  ASSERT_EQ(dictate(), "pasted");
  const auto held = hold_text_actions();

  sign_in(BOB);
  EXPECT_EQ(listed(), 0) << "Ann's rows are listed to Bob";
  EXPECT_EQ(dictate(), "pasted");
  EXPECT_EQ(listed(), 1);
  release_and_expect_waiting_answered(held);

  sign_in(ANN);
  EXPECT_EQ(listed(), 2) << "Bob's words went to Ann's history";
  app_.close_input();
  EXPECT_EQ(app_.wait_exit(), 0);
}

TEST_F(AccountSwitch, AfterASignOutOrAnAccountDeletionNoneOfTheAccountsRowsAreListed) {
  ASSERT_TRUE(start()) << app_.stderr_text();
  for (const bool delete_account : {false, true}) {
    SCOPED_TRACE(delete_account ? "account deleted" : "signed out");
    sign_in(ANN);
    ASSERT_EQ(dictate(), "pasted");
    const auto held = hold_text_actions();
    if (delete_account) {
      EXPECT_EQ(calls_.invoke("delete_account", {{"confirmEmail", ANN}})["ok"], true);
    } else {
      calls_.invoke("sign_out");
    }
    EXPECT_EQ(calls_.invoke("get_auth_status")["kind"], "signedOut");
    EXPECT_EQ(listed(), 0);
    release_and_expect_waiting_answered(held);
  }
  // The deleted account's folder goes once its last work has let go of its history.
  EXPECT_TRUE(testing::eventually([&] { return !fs::exists(account_folder(ANN)); },
                                  HeadlessProcess::PATIENCE));
  app_.close_input();
  EXPECT_EQ(app_.wait_exit(), 0);
}

TEST_F(AccountSwitch, ASwitchToAHistoryAnotherProgramHoldsRefusesDictationUntilItOpens) {
  ASSERT_TRUE(start()) << app_.stderr_text();
  sign_in(BOB);
  ASSERT_EQ(dictate(), "pasted");
  sign_in(ANN);
  testing::DatabaseHeldElsewhere held(account_folder(BOB) / "tarnwick.db");

  sign_in(BOB);
  // Neither press starts a capture that could only go to the wrong history or nowhere.
  const std::string refused = "refused: " + std::string(storage::db::IN_USE_ERROR);
  EXPECT_EQ(dictate(), refused);
  EXPECT_EQ(dictate(), refused);
  held.release();

  ASSERT_TRUE(testing::eventually(
      [&] { return calls_.invoke("get_dictation_readiness")["kind"] == "ready"; },
      HeadlessProcess::PATIENCE))
      << testing::read_file(home_.log_file());
  EXPECT_EQ(dictate(), "pasted");
  EXPECT_EQ(listed(), 2);
  sign_in(ANN);
  EXPECT_EQ(listed(), 0);
  app_.close_input();
  EXPECT_EQ(app_.wait_exit(), 0);
}

}  // namespace
}  // namespace tarnwick
