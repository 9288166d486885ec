/*
 * Checks that each way of building an AppError displays its message with no prefix and reports the
 * expected kind. Errors come from AppError's own constructors and from the converters in the
 * paste, provider and command modules. Each test walks a table of error, kind and text under
 * SCOPED_TRACE. Paste and provider errors are further checked to keep their typed detail, which
 * `paste_error_of` and `provider_error_of` return only for errors that came through their
 * converters.
 */
#include "base/error.h"

#include <gtest/gtest.h>

#include "bindings/shutdown_refusal.h"
#include "commands/command_answer.h"
#include "providers/error.h"
#include "text/paste_app_error.h"

namespace tarnwick::error {
namespace {

// A minimal type with a `display()` method; `from_db` is expected to take exactly that text as the
// message.
struct FakeDbError {
  std::string text;
  std::string display() const { return text; }
};

// Covers errors built with the invalid, storage, auth, sync, provider and database constructors.
// None may add a prefix or wrap the text.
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
  }
}

// The kinds given to the commands' own failures, each shown to the page as its text alone.
TEST(AppErrorTest, CommandFailuresKeepTheirKindAndTheirText) {
  using Kind = AppError::Kind;
  using text::paste::PasteError;
  struct Case {
    AppError error;
    Kind kind;
    std::string text;
  };
  const Case cases[] = {
      {AppError::argument("invalid args `id` for command `delete_transcript`: command "
                          "delete_transcript missing required key id"),
       Kind::Argument,
       "invalid args `id` for command `delete_transcript`: command delete_transcript missing "
       "required key id"},
      {AppError::io("not a regular file"), Kind::Io, "not a regular file"},
      {AppError::update("failed to check beta update: offline"), Kind::Update,
       "failed to check beta update: offline"},
      {text::paste::to_app_error(PasteError::clipboard("pasteboard busy")), Kind::Paste,
       "Clipboard error: pasteboard busy"},
      {text::paste::to_app_error(PasteError::paste("no key events")), Kind::Paste,
       "Paste error: no key events"},
      {text::paste::to_app_error(PasteError::accessibility_denied()), Kind::Paste,
       "Accessibility permission denied"},
      {text::paste::to_app_error(PasteError::message("Text copied")), Kind::Paste, "Text copied"},
      {commands::typed(std::expected<void, std::string>(
                           std::unexpected("failed to open settings store: locked")),
                       AppError::storage)
           .error(),
       Kind::Storage, "failed to open settings store: locked"},
      {commands::answer(std::unexpected("no such window: notch"), AppError::other).error(),
       Kind::Other, "no such window: notch"},
      {bindings::runtime_shutting_down(), Kind::Other, "the runtime is shutting down"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.error.kind(), c.kind);
    EXPECT_EQ(c.error.display(), c.text);
  }
}

// The original PasteError is recoverable only from a converted error. An AppError built directly
// with a null detail returns nullptr, and so does one of another kind with the same text.
TEST(AppErrorTest, PasteErrorKeepsItsKind) {
  using text::paste::PasteError;
  const auto error = text::paste::to_app_error(PasteError::paste("no key events"));
  ASSERT_NE(text::paste::paste_error_of(error), nullptr);
  EXPECT_EQ(text::paste::paste_error_of(error)->kind, PasteError::Kind::Paste);
  EXPECT_EQ(text::paste::paste_error_of(error)->detail, "no key events");
  EXPECT_EQ(text::paste::paste_error_of(AppError::paste("paste task ended", nullptr)), nullptr);
  EXPECT_EQ(text::paste::paste_error_of(AppError::io("no key events")), nullptr);
}

// A converted provider error reports kind Provider and keeps its ProviderError kind. An Auth error
// with the same text yields nullptr.
TEST(AppErrorTest, ProviderErrorKeepsItsKind) {
  auto error =
      providers::error::to_app_error({providers::error::ProviderError::Kind::Request, "offline"});
  ASSERT_EQ(error.kind(), AppError::Kind::Provider);
  ASSERT_NE(providers::error::provider_error_of(error), nullptr);
  EXPECT_EQ(providers::error::provider_error_of(error)->kind,
            providers::error::ProviderError::Kind::Request);
  EXPECT_EQ(providers::error::provider_error_of(AppError::auth("offline")), nullptr);
}

TEST(AppErrorTest, PlainTextIsAnErrorOfItsOwnText) {
  // Assigning `std::unexpected` makes the result a failure that carries the given Other error.
  const AppResult<int> failed = std::unexpected(AppError::other("no transcript available"));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), AppError::Kind::Other);
  EXPECT_EQ(failed.error().display(), "no transcript available");
}

}  // namespace
}  // namespace tarnwick::error
