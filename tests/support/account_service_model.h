#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "runtime/clock.h"
#include "support/account_service_stub.h"

namespace tarnwick::testing {

// The built-in behaviour of the account-service stand-in: accounts, sessions, tokens and words,
// kept just far enough to answer every route as the service would. Not thread-safe: the stand-in
// serialises every call.
class AccountServiceModel {
 public:
  AccountServiceModel(const runtime::Clock& clock, int64_t access_token_lifetime);

  void set_base_url(std::string base_url) { base_url_ = std::move(base_url); }
  Reply answer(const RecordedRequest& request);

  std::string mint_access_token(std::string_view subject, int64_t exp);
  StubSession create_session(std::string_view email, std::optional<int64_t> access_exp);
  std::optional<SignInLink> last_sign_in_link() const { return last_link_; }
  nlohmann::json words(std::string_view subject) const;
  void set_words(std::string_view subject, nlohmann::json words);
  void reserve_username(std::string username) { reserved_usernames_.insert(std::move(username)); }

 private:
  struct Account {
    std::string user_id;
    std::string email;
    std::string name;
    std::optional<std::string> username;
    std::optional<std::string> avatar_url;
  };

  Reply desktop_start(const RecordedRequest& request);
  Reply desktop_exchange(const RecordedRequest& request);
  Reply refresh(const RecordedRequest& request);
  Reply anonymous(const RecordedRequest& request);
  Reply revoke(const RecordedRequest& request);
  Reply signed_in_route(const RecordedRequest& request, const std::string& subject);

  // The subject of a valid Bearer token, if the request carries one.
  std::optional<std::string> bearer_subject(const RecordedRequest& request) const;
  Account& account_for_email(std::string_view email, std::string_view name);
  Account* account_for_subject(const std::string& subject);
  // A new session for `account`: an access token and a refresh token.
  nlohmann::json issue_session(const Account& account,
                               std::optional<int64_t> access_exp = std::nullopt);

  const runtime::Clock& clock_;
  int64_t access_token_lifetime_;
  std::string base_url_;
  int64_t next_id_ = 1;
  int64_t last_words_update_ = 0;
  std::map<std::string, Account, std::less<>> accounts_;             // by e-mail
  std::map<std::string, int64_t, std::less<>> access_tokens_;        // token -> exp
  std::map<std::string, std::string, std::less<>> access_subjects_;  // token -> sub
  std::map<std::string, std::string, std::less<>> refresh_tokens_;   // live token -> e-mail
  std::map<std::string, nlohmann::json, std::less<>> rotations_;  // token + rotation id -> answer
  std::map<std::string, SignInLink, std::less<>> links_;          // unused code -> link
  std::map<std::string, nlohmann::json, std::less<>> words_;      // subject -> copy
  std::set<std::string, std::less<>> reserved_usernames_;
  std::optional<SignInLink> last_link_;
};

}  // namespace tarnwick::testing
