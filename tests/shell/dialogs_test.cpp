#include "shell/dialogs.h"

#include <gtest/gtest.h>

#include <thread>

namespace tarnwick::shell {
namespace {

class DialogsTest : public ::testing::Test {
 protected:
  std::vector<nlohmann::json> shown_;
  Dialogs dialogs_{[this](const nlohmann::json& dialog) { shown_.push_back(dialog); }};
};

TEST_F(DialogsTest, EachKindIsPresentedAndAnsweredByItsOwnAnswer) {
  std::optional<std::string> button;
  std::optional<bool> confirmed;
  std::optional<std::optional<std::filesystem::path>> saved;
  dialogs_.show_message(
      {.level = MessageLevel::Warning, .title = "T", .message = "M", .button = "Go"},
      [&](std::string b) { button = std::move(b); });
  dialogs_.show_confirm({.title = "Delete?", .message = "Sure?", .ok_label = "Delete"},
                        [&](bool ok) { confirmed = ok; });
  dialogs_.show_save({.title = "Export", .default_name = "out.md"},
                     [&](auto path) { saved = path; });

  ASSERT_EQ(shown_.size(), 3u);
  EXPECT_EQ(
      shown_[0],
      nlohmann::json::parse(
          R"({"kind":"message","level":"warning","title":"T","message":"M","buttons":["Go"]})"));
  EXPECT_EQ(shown_[1]["kind"], "confirm");
  EXPECT_EQ(shown_[2]["kind"], "save");
  EXPECT_EQ(shown_[2]["defaultName"], "out.md");

  // The oldest open dialog that a button answers is the message, then the confirmation.
  ASSERT_TRUE(dialogs_.answer({{"path", "/tmp/out.md"}}).has_value());
  ASSERT_TRUE(dialogs_.answer({{"button", "Go"}}).has_value());
  ASSERT_TRUE(dialogs_.answer({{"button", "Delete"}}).has_value());

  EXPECT_EQ(button, "Go");
  EXPECT_EQ(confirmed, true);
  EXPECT_EQ(saved, std::optional<std::filesystem::path>("/tmp/out.md"));
}

TEST_F(DialogsTest, AnswersWithoutAnOpenDialogOrInTheWrongShapeAreRefused) {
  EXPECT_EQ(dialogs_.answer({{"button", "OK"}}).error(), "no message dialog is open");
  EXPECT_EQ(dialogs_.answer({{"path", nullptr}}).error(), "no save dialog is open");
  EXPECT_EQ(dialogs_.answer({{"path", 3}}).error(),
            "dialog.answer needs \"path\" (text or null) or \"button\" (text)");

  bool confirmed = true;
  dialogs_.show_confirm({.title = "Q"}, [&](bool ok) { confirmed = ok; });
  ASSERT_TRUE(dialogs_.answer({{"button", "Cancel"}}).has_value());
  EXPECT_FALSE(confirmed);
}

TEST_F(DialogsTest, BlockingSaveWaitsForTheAnswerOrGivesUpWhenStopped) {
  std::optional<std::filesystem::path> chosen;
  std::jthread waiter([&] { chosen = dialogs_.blocking_save({.default_name = "a.md"}, {}); });
  while (dialogs_.answer({{"path", "/x/a.md"}}) !=
         std::expected<nlohmann::json, std::string>(nullptr)) {
    std::this_thread::yield();
  }
  waiter.join();
  EXPECT_EQ(chosen, std::filesystem::path("/x/a.md"));

  std::stop_source stop;
  std::optional<std::filesystem::path> cancelled = std::filesystem::path("unset");
  std::jthread stopped([&] { cancelled = dialogs_.blocking_save({}, stop.get_token()); });
  stop.request_stop();
  stopped.join();
  EXPECT_EQ(cancelled, std::nullopt);
}

}  // namespace
}  // namespace tarnwick::shell
