#include "base/error.h"

#include <gtest/gtest.h>

#include "providers/error.h"

namespace tarnwick::error {
namespace {

struct FakeDbError {
  std::string text;
  std::string display() const { return text; }
};

TEST(AppErrorTest, EveryVariantDisplaysItsMessageAlone) {
  using providers::error::ProviderError;
  const std::pair<AppError, std::string> cases[] = {
      {AppError::invalid("Enter a valid email address."), "Enter a valid email address."},
      {AppError::storage("disk full"), "disk full"},
      {AppError::auth("Not signed in"), "Not signed in"},
      {AppError::sync("words push failed (500)"), "words push failed (500)"},
      {providers::error::to_app_error(
           {ProviderError::Kind::Unauthorized, "Session expired. Please sign in again."}),
       "Session expired. Please sign in again."},
      {AppError::from_db(FakeDbError{"database is locked"}), "database is locked"},
  };
  for (const auto& [error, text] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(error.display(), text);
    EXPECT_EQ(into_command_result(AppResult<int>(std::unexpected(error))), std::unexpected(text));
  }
}

TEST(AppErrorTest, ProviderErrorKeepsItsKind) {
  auto error =
      providers::error::to_app_error({providers::error::ProviderError::Kind::Request, "offline"});
  ASSERT_EQ(error.kind(), AppError::Kind::Provider);
  ASSERT_NE(providers::error::provider_error_of(error), nullptr);
  EXPECT_EQ(providers::error::provider_error_of(error)->kind,
            providers::error::ProviderError::Kind::Request);
  EXPECT_EQ(providers::error::provider_error_of(AppError::auth("offline")), nullptr);
}

TEST(AppErrorTest, SuccessPassesThroughUnchanged) {
  EXPECT_EQ(into_command_result(AppResult<int>(5)), 5);
}

}  // namespace
}  // namespace tarnwick::error
