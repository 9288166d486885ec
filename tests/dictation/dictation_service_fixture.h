#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "auth/session.h"
#include "dictation/app_state.h"
#include "dictation/service.h"
#include "support/account_test_bed.h"
#include "support/history_fixture.h"

namespace tarnwick::dictation {

// A signed-in account at the loopback stand-in, with the app's history database on a real
// SQLCipher file, and dictation services made for the account as it is now.
class DictationServiceTest : public testing::HistoryTest {
 protected:
  static constexpr const char* EXPIRED = "Session expired. Please sign in again.";

  DictationServiceTest() {
    bed_.sign_in("ann@example.com");
    bed_.test.use_history(database_);
  }

  DictationService service(SettingsSnapshot settings = {}) {
    return DictationService(bed_.app(), database_, std::move(settings), data_root());
  }
  std::filesystem::path data_root() { return auth::session::active_data_root(bed_.app()); }
  std::size_t sent(std::string_view path) const { return bed_.stub.requests("POST", path).size(); }
  std::size_t refreshes() const { return sent("/v1/auth/refresh"); }

  testing::AccountTestBed bed_;
};

}  // namespace tarnwick::dictation
