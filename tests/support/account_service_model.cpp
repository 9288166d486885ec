/*
 * Answers the account-service routes in memory for tests. It covers sign-in by code with a
 * challenge checked through s256_challenge, refresh with single-use tokens and replayable
 * rotations, anonymous tokens, revocation, and the signed-in profile, words and text routes.
 * answer() sends the token-free auth routes to their handlers, gives 404 to unknown routes and 401
 * when no unexpired Bearer token is found, and otherwise hands the token's subject to
 * signed_in_route. Accounts are keyed by email, and tokens map to their expiry and subject. One
 * counter numbers codes, user ids and refresh tokens alike.
 */
#include "support/account_service_model.h"

#include <algorithm>
#include <utility>

#include "support/test_tokens.h"

namespace tarnwick::testing {

namespace {

using nlohmann::json;

// Every validation failure answers 400 with the reason in an error member.
Reply bad_request(std::string_view why) { return Reply::json(400, {{"error", why}}); }

// A body that is not an object, a missing key or a non-string value all give nullopt, so callers
// treat a wrong type as absent.
std::optional<std::string> string_member(const RecordedRequest& request, const char* key) {
  if (!request.json.is_object()) return std::nullopt;
  const auto found = request.json.find(key);
  if (found == request.json.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// Maps an absent optional to JSON null, so session replies always carry username and avatarUrl
// keys.
json optional_text(const std::optional<std::string>& text) {
  return text ? json(*text) : json(nullptr);
}

bool is_route(const RecordedRequest& request, std::string_view method, std::string_view path) {
  return request.method == method && request.path == path;
}

constexpr std::string_view SESSION_PREFIX = "/v1/transcribe/session/";

// Lists the routes that need a Bearer token. A session deletion counts only when an id follows the
// prefix, so the bare prefix is a 404.
bool is_signed_in_route(const RecordedRequest& request) {
  static const std::pair<std::string_view, std::string_view> ROUTES[] = {
      {"POST", "/v1/auth/link"},     {"DELETE", "/v1/me"},      {"POST", "/v1/me/profile"},
      {"POST", "/v1/me/username"},   {"POST", "/v1/me/avatar"}, {"DELETE", "/v1/me/avatar"},
      {"PATCH", "/v1/me/analytics"}, {"PUT", "/v1/me/words"},   {"GET", "/v1/me/words"},
      {"POST", "/v1/transcribe"},    {"POST", "/v1/cleanup"},   {"POST", "/v1/repolish"},
      {"POST", "/v1/translate"},
  };
  if (request.method == "DELETE" && request.path.starts_with(SESSION_PREFIX) &&
      request.path.size() > SESSION_PREFIX.size()) {
    return true;
  }
  return std::any_of(std::begin(ROUTES), std::end(ROUTES), [&](const auto& route) {
    return is_route(request, route.first, route.second);
  });
}

}  // namespace

AccountServiceModel::AccountServiceModel(const runtime::Clock& clock, int64_t access_token_lifetime)
    : clock_(clock), access_token_lifetime_(access_token_lifetime) {}

// Auth routes are matched first because they need no token. An unknown path gives 404 whatever its
// token, while a known signed-in route with a missing or expired token gives 401.
Reply AccountServiceModel::answer(const RecordedRequest& request) {
  if (is_route(request, "POST", "/v1/auth/desktop-start")) return desktop_start(request);
  if (is_route(request, "POST", "/v1/auth/desktop-exchange")) return desktop_exchange(request);
  if (is_route(request, "POST", "/v1/auth/refresh")) return refresh(request);
  if (is_route(request, "POST", "/v1/auth/anonymous")) return anonymous(request);
  if (is_route(request, "POST", "/v1/auth/revoke")) return revoke(request);
  if (!is_signed_in_route(request)) return Reply::json(404, {{"error", "not found"}});
  const auto subject = bearer_subject(request);
  if (!subject) return Reply::json(401, {{"error", "unauthorized"}});
  return signed_in_route(request, *subject);
}

// Stores a pending link under a fresh code; all four members must be strings. last_link_ keeps the
// newest so tests can read its code.
Reply AccountServiceModel::desktop_start(const RecordedRequest& request) {
  SignInLink link;
  auto email = string_member(request, "email");
  auto name = string_member(request, "name");
  auto challenge = string_member(request, "codeChallenge");
  auto state = string_member(request, "state");
  if (!email || !name || !challenge || !state) return bad_request("invalid sign-in request");
  // The code comes from the shared counter, e.g. code-1 when it is the first id handed out.
  link = {*email, *name, *challenge, *state, "code-" + std::to_string(next_id_++)};
  links_[link.code] = link;
  last_link_ = link;
  return Reply::json(200, {{"message", "Check your email for a sign-in link."}});
}

// A code is redeemed once: it is erased only on success, so a second exchange fails as invalid or
// expired, while a mismatched verifier leaves the code usable.
Reply AccountServiceModel::desktop_exchange(const RecordedRequest& request) {
  const auto code = string_member(request, "code");
  const auto verifier = string_member(request, "codeVerifier");
  if (!code || !verifier) return bad_request("invalid exchange request");
  const auto link = links_.find(*code);
  if (link == links_.end()) return bad_request("invalid or expired code");
  if (s256_challenge(*verifier) != link->second.code_challenge)
    return bad_request("code verifier mismatch");
  // The account is created on the first exchange for an email; later exchanges reuse it and ignore
  // the new name.
  const auto& account = account_for_email(link->second.email, link->second.name);
  links_.erase(link);
  return Reply::json(200, issue_session(account));
}

Reply AccountServiceModel::refresh(const RecordedRequest& request) {
  const auto token = string_member(request, "refreshToken");
  const auto rotation = string_member(request, "rotationId");
  if (!token || !rotation) return bad_request("invalid refresh request");
  // A resend of a refresh whose answer was lost gets that answer again.
  const auto key = *token + "\n" + *rotation;
  // Replays are checked before liveness because the first call already erased the refresh token.
  if (const auto replay = rotations_.find(key); replay != rotations_.end()) {
    return Reply::json(200, replay->second);
  }
  const auto live = refresh_tokens_.find(*token);
  if (live == refresh_tokens_.end()) return Reply::json(401, {{"error", "invalid refresh token"}});
  const auto account = accounts_.find(live->second);
  // The token is erased before the account check, so even an account-deleted answer uses it up.
  refresh_tokens_.erase(live);
  if (account == accounts_.end()) return Reply::json(401, {{"error", "account deleted"}});
  auto answer = issue_session(account->second);
  // Storing the answer makes a resend of the same pair get identical tokens rather than a 401.
  rotations_[key] = answer;
  return Reply::json(200, answer);
}

// The subject is anon:<deviceHash>. No account has that id, so the profile routes answer without
// storing anything for it.
Reply AccountServiceModel::anonymous(const RecordedRequest& request) {
  const auto device_hash = string_member(request, "deviceHash");
  if (!device_hash) return bad_request("invalid anonymous request");
  return Reply::json(
      200, {{"accessToken", mint_access_token("anon:" + *device_hash,
                                              clock_.unix_seconds() + access_token_lifetime_)}});
}

Reply AccountServiceModel::revoke(const RecordedRequest& request) {
  const auto token = string_member(request, "refreshToken");
  if (!token) return bad_request("invalid revoke request");
  // Answers 204 whether or not the token was live.
  refresh_tokens_.erase(*token);
  return Reply::text(204, "");
}

// account is null when no account has this subject, as for anonymous tokens or deleted accounts,
// and each route decides what that means.
Reply AccountServiceModel::signed_in_route(const RecordedRequest& request,
                                           const std::string& subject) {
  Account* account = account_for_subject(subject);
  if (is_route(request, "POST", "/v1/auth/link")) {
    if (!string_member(request, "deviceHash")) return bad_request("missing deviceHash");
    return Reply::json(200, {{"ok", true}});
  }
  if (is_route(request, "DELETE", "/v1/me")) {
    const auto confirmation = string_member(request, "confirmEmail");
    // A mismatch, a missing confirmation or no account still answers 200, with ok false.
    if (account == nullptr || !confirmation || *confirmation != account->email) {
      return Reply::json(200,
                         {{"ok", false}, {"reason", "The email does not match this account."}});
    }
    // Every refresh token issued for this email goes with the account; access tokens already
    // issued are left in access_tokens_ until they expire.
    std::erase_if(refresh_tokens_,
                  [&](const auto& entry) { return entry.second == account->email; });
    accounts_.erase(account->email);
    return Reply::json(200, {{"ok", true}, {"reason", nullptr}});
  }
  if (is_route(request, "POST", "/v1/me/profile")) {
    const auto name = string_member(request, "name");
    if (!name) return bad_request("missing name");
    if (account != nullptr) account->name = *name;
    return Reply::json(200, {{"name", *name}});
  }
  if (is_route(request, "POST", "/v1/me/username")) {
    const auto username = string_member(request, "username");
    if (!username) return bad_request("missing username");
    // A reserved name gives 409 before anything is stored.
    if (reserved_usernames_.contains(*username))
      return Reply::json(409, {{"error", "username taken"}});
    if (account != nullptr) account->username = *username;
    return Reply::json(200, {{"username", *username}});
  }
  if (is_route(request, "POST", "/v1/me/avatar")) {
    if (!string_member(request, "data") || !string_member(request, "contentType")) {
      return bad_request("invalid avatar");
    }
    const auto url = base_url_ + "/avatars/" + subject + ".png";
    if (account != nullptr) account->avatar_url = url;
    return Reply::json(200, {{"avatarUrl", url}});
  }
  if (is_route(request, "DELETE", "/v1/me/avatar")) {
    if (account != nullptr) account->avatar_url.reset();
    return Reply::json(200, {{"avatarUrl", nullptr}});
  }
  if (is_route(request, "PATCH", "/v1/me/analytics")) {
    // enabled must be a JSON boolean, so a string such as "true" is rejected.
    const auto enabled = request.json.is_object() ? request.json.value("enabled", json()) : json();
    if (!enabled.is_boolean()) return bad_request("missing enabled");
    return Reply::json(200, {{"enabled", enabled}});
  }
  if (is_route(request, "PUT", "/v1/me/words")) {
    const auto& body = request.json;
    if (!body.is_object() || !body.value("vocabulary", json()).is_array() ||
        !body.value("snippets", json()).is_array() || !body.value("cue", json()).is_string()) {
      return bad_request("invalid words");
    }
    // updatedAt strictly increases even if the clock stalls or goes back: with 1000 last and the
    // clock at 900, the next value is 1001.
    last_words_update_ = std::max(last_words_update_ + 1, clock_.unix_millis());
    // The stored copy replaces the previous one whole; other members of the body are dropped.
    words_[subject] = {{"vocabulary", body["vocabulary"]},
                       {"snippets", body["snippets"]},
                       {"cue", body["cue"]},
                       {"updatedAt", last_words_update_}};
    return Reply::json(200, {{"updatedAt", last_words_update_}});
  }
  // A subject with no stored words gets an empty object.
  if (is_route(request, "GET", "/v1/me/words")) return Reply::json(200, words(subject));
  if (is_route(request, "POST", "/v1/transcribe")) {
    // Only the presence of a file part is checked; the reply text is always the same.
    if (request.part("file") == nullptr) return bad_request("missing file");
    return Reply::json(200, {{"text", "hello world"}, {"language", "en"}});
  }
  if (is_route(request, "POST", "/v1/cleanup")) {
    const auto text = string_member(request, "rawText");
    if (!text) return bad_request("missing rawText");
    // rawText is echoed back unchanged.
    return Reply::json(200, {{"text", *text}, {"language", nullptr}});
  }
  if (is_route(request, "POST", "/v1/repolish") || is_route(request, "POST", "/v1/translate")) {
    const auto text = string_member(request, "text");
    if (!text) return bad_request("missing text");
    return Reply::json(200, {{"text", *text}, {"sourceLanguage", nullptr}});
  }
  return Reply::text(204, "");  // DELETE /v1/transcribe/session/<id>
}

// Only tokens minted by this model are known. An expiry at or before the current second counts as
// expired, so a token whose exp equals now is already rejected.
std::optional<std::string> AccountServiceModel::bearer_subject(
    const RecordedRequest& request) const {
  const auto header = request.header("Authorization");
  constexpr std::string_view PREFIX = "Bearer ";
  if (!header || !header->starts_with(PREFIX)) return std::nullopt;
  const auto token = header->substr(PREFIX.size());
  const auto exp = access_tokens_.find(token);
  if (exp == access_tokens_.end() || exp->second <= clock_.unix_seconds()) return std::nullopt;
  // at() cannot miss, because mint_access_token fills both maps for every token.
  return access_subjects_.at(token);
}

AccountServiceModel::Account& AccountServiceModel::account_for_email(std::string_view email,
                                                                     std::string_view name) {
  // A new account gets the next user-N id and no username or avatar.
  auto found = accounts_.find(email);
  if (found != accounts_.end()) return found->second;
  Account account{
      "user-" + std::to_string(next_id_++), std::string(email), std::string(name), {}, {}};
  return accounts_.emplace(std::string(email), std::move(account)).first->second;
}

// A linear scan, since accounts are keyed by email, not by user id.
AccountServiceModel::Account* AccountServiceModel::account_for_subject(const std::string& subject) {
  for (auto& [email, account] : accounts_) {
    if (account.user_id == subject) return &account;
  }
  return nullptr;
}

// Each call adds a live refresh token tied to the account's email. access_exp, when given,
// replaces the default expiry of now plus the lifetime.
json AccountServiceModel::issue_session(const Account& account, std::optional<int64_t> access_exp) {
  const auto refresh_token = "refresh-" + std::to_string(next_id_++);
  refresh_tokens_[refresh_token] = account.email;
  return {{"accessToken",
           mint_access_token(account.user_id,
                             access_exp.value_or(clock_.unix_seconds() + access_token_lifetime_))},
          {"refreshToken", refresh_token},
          {"email", account.email},
          {"name", account.name},
          {"username", optional_text(account.username)},
          {"avatarUrl", optional_text(account.avatar_url)}};
}

std::string AccountServiceModel::mint_access_token(std::string_view subject, int64_t exp) {
  // iat comes from the same clock as the expiry checks.
  auto token = make_jwt({{"sub", subject}, {"exp", exp}, {"iat", clock_.unix_seconds()}});
  access_tokens_[token] = exp;
  access_subjects_[token] = std::string(subject);
  return token;
}

StubSession AccountServiceModel::create_session(std::string_view email,
                                                std::optional<int64_t> access_exp) {
  const auto& account = account_for_email(email, "");
  const auto session = issue_session(account, access_exp);
  return {session["accessToken"], session["refreshToken"], account.user_id, account.email};
}

json AccountServiceModel::words(std::string_view subject) const {
  const auto found = words_.find(subject);
  return found == words_.end() ? json::object() : found->second;
}

void AccountServiceModel::set_words(std::string_view subject, json words) {
  // Replaces the copy whole with whatever JSON the test passes, without the checks PUT applies.
  words_[std::string(subject)] = std::move(words);
}

}  // namespace tarnwick::testing
