#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/clock.h"

namespace tarnwick::testing {

// One scripted answer.
struct Reply {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  // Waits this long before answering (or dropping); cut short when the stub stops.
  std::chrono::milliseconds delay{0};
  // Closes the connection without any answer, as a lost response does.
  bool drop_connection = false;
  // Runs on the stand-in's thread once the request is recorded, before the answer goes out: what
  // it does happens while the request is in flight, without any timing.
  std::function<void()> before_answer;

  static Reply json(int status, const nlohmann::json& body);
  static Reply text(int status, std::string body);
  static Reply dropped();
  Reply& after(std::chrono::milliseconds wait) {
    delay = wait;
    return *this;
  }
  Reply& meanwhile(std::function<void()> action) {
    before_answer = std::move(action);
    return *this;
  }
};

struct RecordedPart {
  std::string name;
  std::string filename;
  std::string content_type;
  std::string content;
};

// A request as the stand-in received it.
struct RecordedRequest {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // The body parsed as JSON; discarded (`is_discarded()`) when it is not JSON.
  nlohmann::json json;
  // The multipart/form-data parts, in the order sent.
  std::vector<RecordedPart> parts;

  // Case-insensitive; the first value when the header was sent more than once.
  std::optional<std::string> header(std::string_view name) const;
  const RecordedPart* part(std::string_view name) const;
};

// An account session as a finished sign-in hands it out.
struct StubSession {
  std::string access_token;
  std::string refresh_token;
  std::string user_id;
  std::string email;
};

// A sign-in link the stand-in "e-mailed": the desktop-start request and the code it issued.
struct SignInLink {
  std::string email;
  std::string name;
  std::string code_challenge;
  std::string state;
  std::string code;
};

struct AccountServiceStubOptions {
  // The clock behind minted expiry times and the expiry check of Bearer tokens; the system
  // clock when null. Must outlive the stub.
  const runtime::Clock* clock = nullptr;
  // Lifetime of the access tokens the routes mint, in seconds.
  int64_t access_token_lifetime = 3600;
};

// The account service's loopback stand-in: an in-process HTTP server on 127.0.0.1 (free port) that
// speaks every endpoint the app calls (/v1/auth/*, /v1/me*, /v1/transcribe, /v1/cleanup,
// /v1/repolish, /v1/translate) with minimal state, records every request, and answers scripted
// replies first. Thread-safe.
//
//   AccountServiceStub stub;
//   stub.script("POST", "/v1/auth/refresh", Reply::dropped());
//   ... point the client at stub.base_url() ...
//   EXPECT_EQ(stub.requests("POST", "/v1/auth/refresh").size(), 2u);
//
// Built-in behaviour, used when no scripted reply is queued:
// - sign-in: desktop-start records a `SignInLink`; desktop-exchange accepts its code once with the
//   verifier whose S256 challenge was sent, and signs the e-mail's account in;
// - refresh rotates the refresh token; a resend with the same token and rotation id gets the same
//   answer again; an unknown or revoked token gets 401. Revoke forgets the token (204);
// - anonymous answers a fresh token for "anon:<deviceHash>"; link answers {"ok": true};
// - /v1/me* and the hosted routes need a Bearer token minted here and not yet expired (else 401);
//   profile, username (409 for a reserved one), avatar, analytics and words answer as the service
//   would; DELETE /v1/me deletes the account when "confirmEmail" matches, else {"ok": false, ...};
// - transcribe answers {"text": "hello world", "language": "en"}; the text endpoints echo their
//   text; the session DELETE answers 204.
class AccountServiceStub {
 public:
  explicit AccountServiceStub(AccountServiceStubOptions options = {});
  AccountServiceStub(const AccountServiceStub&) = delete;
  AccountServiceStub& operator=(const AccountServiceStub&) = delete;
  ~AccountServiceStub();

  // "http://127.0.0.1:<port>".
  std::string base_url() const;

  // Queues `reply` for the next request to `method` `path` (exact path); several queue in order.
  void script(std::string method, std::string path, Reply reply);
  // Answers every request to `method` `path` that no scripted reply is queued for with what
  // `answer` makes of it, in place of the built-in behaviour. Runs on the stand-in's thread under
  // its lock: `answer` must not call the stand-in.
  using Answer = std::function<Reply(const RecordedRequest&)>;
  void answer_with(std::string method, std::string path, Answer answer);

  // Holds the answers of a route (its requests are still recorded on arrival) until `release`.
  void hold(std::string method, std::string path);
  void release(const std::string& method, const std::string& path);
  // The most requests of a route that were being answered at one time so far.
  std::size_t peak_concurrency(const std::string& method, const std::string& path) const;

  // Every request so far, in arrival order; or those to one route.
  std::vector<RecordedRequest> requests() const;
  std::vector<RecordedRequest> requests(std::string_view method, std::string_view path) const;
  // Waits until `count` requests to the route have arrived; false on time-out.
  bool wait_for_requests(std::string_view method, std::string_view path, std::size_t count,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

  // A JWT-shaped token (header.payload.signature, unpadded base64url) with `sub` and `exp`,
  // accepted by the Bearer routes until `exp`.
  std::string mint_access_token(std::string_view subject, int64_t exp);
  // Signs an account in as a finished e-mail sign-in would (creating it when new). The access
  // token expires at `access_exp`, by default the configured lifetime from now.
  StubSession create_session(std::string_view email,
                             std::optional<int64_t> access_exp = std::nullopt);
  std::optional<SignInLink> last_sign_in_link() const;
  // The words copy of the account whose token carries `subject` (an empty object when none).
  nlohmann::json words(std::string_view subject) const;
  void set_words(std::string_view subject, nlohmann::json words);
  // Makes the username change answer 409 for `username`.
  void reserve_username(std::string username);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarnwick::testing
