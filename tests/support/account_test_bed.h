#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "auth/session.h"
#include "runtime/clock.h"
#include "support/account_service_stub.h"
#include "support/test_app.h"

namespace tarnwick::testing {

// Points the app's account requests at `base` for its lifetime.
class ScopedApiBase {
 public:
  explicit ScopedApiBase(std::string base);
  ScopedApiBase(const ScopedApiBase&) = delete;
  ScopedApiBase& operator=(const ScopedApiBase&) = delete;
  ~ScopedApiBase();
};

// A TestApp and the account-service stand-in on one manual clock, with the app's account requests
// sent to the stand-in. Not thread-safe itself; the app and the stand-in are.
class AccountTestBed {
 public:
  AccountTestBed();

  shell::App& app() { return test.app(); }
  int64_t now() const { return clock->unix_seconds(); }

  // Signs `email` in at the stand-in and saves the session, its access token expiring
  // `seconds_left` from now.
  auth::session::AuthTokens sign_in(std::string email, int64_t seconds_left = 3600);
  // Saves an anonymous device session whose token the stand-in accepts for `seconds_left`.
  auth::session::AuthTokens sign_in_anonymously(int64_t seconds_left = 3600);
  // Saves `tokens` as the session; fails the test when it cannot.
  void save(const auth::session::AuthTokens& tokens);
  // The saved session as the keychain holds it (not the in-memory copy).
  std::optional<auth::session::AuthTokens> stored_session();

  std::shared_ptr<runtime::ManualClock> clock = std::make_shared<runtime::ManualClock>();
  AccountServiceStub stub{{.clock = clock.get()}};
  ScopedApiBase api_base{stub.base_url()};
  TestApp test{{.clock = clock}};
};

}  // namespace tarnwick::testing
