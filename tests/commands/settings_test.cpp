/*
 * Exercises the settings commands through a test app: reading the record, saving it whole, and
 * choosing the input device. Each test drives the app by command name and checks the answer, the
 * stored JSON file, the registered global shortcuts, the logs and the events the pages receive. A
 * save must carry the revision its page read with get_settings: one naming none, or built on a
 * read that a later write outdated, is refused and changes nothing. The vocabulary is served from
 * the words document, not from the settings file.
 */
#include "commands/settings.h"

#include <gtest/gtest.h>

#include <future>
#include <iterator>
#include <optional>

#include "dictation/managed_shortcut.h"
#include "storage/settings.h"
#include "storage/settings_model.h"
#include "storage/words.h"
#include "support/test_app.h"

namespace tarnwick::commands::settings {
namespace {

class SettingsCommandsTest : public ::testing::Test {
 protected:
  // Unregistering in both the constructor and the destructor keeps a shortcut registered by one
  // test from showing up in the next test's registered list or logs.
  SettingsCommandsTest() { shortcuts::unregister_managed_shortcut(app_.app()); }
  ~SettingsCommandsTest() override { shortcuts::unregister_managed_shortcut(app_.app()); }

  std::filesystem::path settings_file() {
    // Tests check whether this file exists to prove that a command wrote nothing.
    return app_.home().data_dir() / storage::settings::STORE_FILE;
  }
  nlohmann::json stored() {
    // Parses the whole store and keeps only the app-settings member; reading a missing file fails,
    // so call it only after something was stored.
    return nlohmann::json::parse(
        testing::read_file(settings_file()))[storage::settings::APP_SETTINGS_KEY];
  }
  // The answer as the page receives it, member order included.
  std::expected<nlohmann::ordered_json, std::string> invoke_ordered(const std::string& command) {
    // The responder below fills this promise, and the test thread blocks on its future until the
    // app answers.
    std::promise<std::expected<nlohmann::ordered_json, std::string>> answer;
    shell::Invocation invocation;
    invocation.command = command;
    invocation.key = app_.app().page_key();
    invocation.responder =
        shell::Responder([&answer](auto outcome) { answer.set_value(std::move(outcome)); });
    (void)app_.app().loop().post([this, invocation = std::move(invocation)]() mutable {
      app_.app().invoke(std::move(invocation));
    });
    // Blocks until the responder fires, so an invocation that never answers hangs the test.
    return answer.get_future().get();
  }
  // The record as a page reads it before it saves, revision included.
  nlohmann::json page_settings() { return app_.invoke("get_settings").value(); }

  // Owns the app, its home and data directories, and the recorded pages, shortcuts and logs for
  // one test.
  testing::TestApp app_;
};

// The record's 21 keys in their declared order, then the revision a save names.
TEST_F(SettingsCommandsTest, GetSettingsOnAFreshDataDirAnswersTheDefaultsInDeclaredOrder) {
  // The ordered form keeps the member order of the answer, which the checks below compare.
  auto answer = invoke_ordered("get_settings");
  ASSERT_TRUE(answer) << answer.error();
  // The revision comes last, after every settings member.
  ASSERT_EQ(std::prev(answer->end()).key(), "revision");
  EXPECT_EQ((*answer)["revision"],
            storage::settings::revision_of(storage::models::StoredAppSettings{}));
  // With the revision gone, the dump must equal the default public settings' dump, which checks
  // values and member order together.
  answer->erase("revision");
  EXPECT_EQ(answer->dump(),
            storage::models::to_public_json(storage::models::PublicAppSettings{}).dump());
  EXPECT_EQ(answer->begin().key(), "shortcut");
  // Reading the defaults must not create the store file.
  EXPECT_FALSE(std::filesystem::exists(settings_file()));
}

// Arguments that cannot be read as settings are refused with the reader's message, before the
// command stores anything or tells any page.
TEST_F(SettingsCommandsTest, SaveRejectsAnUnreadableRecordBeforeRunning) {
  struct Case {
    nlohmann::json settings;
    std::string error;
  };
  // One case is an empty object, missing the first field; the other is an array of 7 values where
  // 21 are expected.
  const Case cases[] = {
      {nlohmann::json::object(),
       "invalid args `settings` for command `save_settings_cmd`: missing field `shortcut`"},
      {{"Alt+Space", "toggle", false, false, true, nullptr, nullptr},
       "invalid args `settings` for command `save_settings_cmd`: invalid length 7, expected struct "
       "PublicAppSettingsDeserializeHelper with 21 elements"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings.dump());
    EXPECT_EQ(app_.invoke("save_settings_cmd", {{"settings", c.settings}}).error(), c.error);
  }
  // Here the settings key itself is absent.
  EXPECT_EQ(
      app_.invoke("save_settings_cmd", {}).error(),
      "invalid args `settings` for command `save_settings_cmd`: command save_settings_cmd missing "
      "required key settings");
  EXPECT_FALSE(std::filesystem::exists(settings_file()));
  EXPECT_TRUE(app_.pages().events().empty());
}

// A save that names no revision was not built on settings the page read: taken, it would put its
// copy's vocabulary over the account's words. Refused; the words and the settings stay as they
// were, byte for byte.
TEST_F(SettingsCommandsTest, SaveNamingNoRevisionIsRefusedAndKeepsTheWords) {
  // This first save is valid and stores Helm and Zig, so the files compared below hold content to
  // be overwritten.
  auto settings = page_settings();
  settings["vocabulary"] = {"Helm", "Zig"};
  ASSERT_EQ(app_.invoke("save_settings_cmd", {{"settings", settings}}).value(), nullptr);
  const auto words_file = app_.home().data_dir() / storage::words::FILE_NAME;
  const auto words_before = testing::read_file(words_file);
  const auto settings_before = testing::read_file(settings_file());

  settings["vocabulary"] = {"Helm"};
  // Three ways of naming no revision: the key absent, null, and an empty string; each gets the
  // same refusal.
  const std::optional<nlohmann::json> revisions[] = {std::nullopt, nlohmann::json(nullptr),
                                                     nlohmann::json("")};
  for (const auto& revision : revisions) {
    SCOPED_TRACE(revision ? revision->dump() : "missing");
    // Erasing first makes the absent case lack the key instead of keeping the one from the read.
    settings.erase("revision");
    if (revision) settings["revision"] = *revision;
    EXPECT_EQ(app_.invoke("save_settings_cmd", {{"settings", settings}}),
              std::unexpected("invalid args `settings` for command `save_settings_cmd`: " +
                              std::string(storage::settings::NO_REVISION)));
  }
  EXPECT_EQ(testing::read_file(words_file), words_before);
  EXPECT_EQ(testing::read_file(settings_file()), settings_before);
  // Only the first, accepted save announced an update.
  EXPECT_EQ(app_.pages().events_named("settings:updated").size(), 1u);
}

TEST_F(SettingsCommandsTest, SaveStoresAppliesTheShortcutAndTellsThePages) {
  auto settings = page_settings();
  settings["tone"] = "professional";
  settings["shortcut"] = "Ctrl+Shift+D";
  // A valid save answers null.
  EXPECT_EQ(app_.invoke("save_settings_cmd", {{"settings", settings}}).value(), nullptr);

  EXPECT_EQ(stored()["tone"], "professional");
  // The shortcut is registered in the form Control+Shift+D, not as typed.
  EXPECT_EQ(app_.app().global_shortcuts().registered(),
            std::vector<std::string>{"Control+Shift+D"});
  EXPECT_EQ(app_.pages().events_named("settings:updated").size(), 1u);

  // An unchanged save re-applies the shortcut without re-registering it.
  EXPECT_EQ(app_.invoke("save_settings_cmd", {{"settings", page_settings()}}).value(), nullptr);
  // Still one registration log after the second save, while the pages are told again.
  EXPECT_EQ(app_.logs().matching("global shortcut registered: ").size(), 1u);
  EXPECT_EQ(app_.pages().events_named("settings:updated").size(), 2u);
}

TEST_F(SettingsCommandsTest, ShortcutThatCannotRegisterIsLoggedAndTheSaveStands) {
  auto settings = page_settings();
  // The stored value is kept even though Alt+ has an empty part and cannot be registered; the
  // failure is only logged and the save answers null.
  settings["shortcut"] = "Alt+";
  EXPECT_EQ(app_.invoke("save_settings_cmd", {{"settings", settings}}).value(), nullptr);

  EXPECT_EQ(stored()["shortcut"], "Alt+");
  const auto warnings = app_.logs().matching("failed to update shortcut after save: ");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].message,
            "failed to update shortcut after save: failed to register shortcut 'Alt+': 'Alt+' has "
            "an empty part");
  // The warning is logged under this target.
  EXPECT_EQ(warnings[0].target, "tarnwick_lib::commands::settings");
  EXPECT_EQ(app_.pages().events_named("settings:updated").size(), 1u);
}

TEST_F(SettingsCommandsTest, SaveThatCannotOpenTheStoreAnswersItsErrorAndAppliesNothing) {
  // A directory with a child at the store's path makes opening the store fail; the error is
  // answered and no shortcut or event follows.
  std::filesystem::create_directories(settings_file() / "blocker");
  const auto answer = app_.invoke("save_settings_cmd", {{"settings", page_settings()}});
  ASSERT_FALSE(answer);
  EXPECT_TRUE(answer.error().starts_with("Failed to open settings store: ")) << answer.error();
  EXPECT_TRUE(app_.app().global_shortcuts().registered().empty());
  EXPECT_TRUE(app_.pages().events().empty());
}

TEST_F(SettingsCommandsTest, MicrophoneChoiceSurvivesAWholeRecordSave) {
  // A device name of blanks only is stored as null.
  EXPECT_EQ(app_.invoke("set_input_device_cmd", {{"device", "   "}}).value(), nullptr);
  EXPECT_EQ(stored()["inputDevice"], nullptr);

  // A name that is not blank is kept exactly as given, outer spaces included.
  EXPECT_EQ(app_.invoke("set_input_device_cmd", {{"device", " USB Mic "}}).value(), nullptr);
  auto settings = page_settings();
  // The page's whole record says null for the device, yet the earlier choice stays.
  settings["inputDevice"] = nullptr;
  EXPECT_EQ(app_.invoke("save_settings_cmd", {{"settings", settings}}).value(), nullptr);

  EXPECT_EQ(stored()["inputDevice"], " USB Mic ");
  EXPECT_EQ(app_.invoke("get_settings").value()["inputDevice"], " USB Mic ");
  // Three updates: both device commands and the save each announce one.
  EXPECT_EQ(app_.pages().events_named("settings:updated").size(), 3u);
}

// What the Settings page does for one control: read the settings as they are now, change one
// field, save the whole record. A word saved on the Words page just before stays, with the rest
// of the words document, and the settings file keeps no vocabulary of its own.
TEST_F(SettingsCommandsTest, ChangeSavedOverAFreshReadKeepsTheAccountsWords) {
  // The words document is saved with the revision get_words answered, as the Words page would.
  const nlohmann::json words = {{"vocabulary", {"Helm", "Zig"}},
                                {"snippets",
                                 {{{"id", "s-1"},
                                   {"name", "Signature"},
                                   {"trigger", "ma signature"},
                                   {"expansion", "Best"}}}},
                                {"cue", "say insert"},
                                {"revision", app_.invoke("get_words").value()["revision"]}};
  ASSERT_TRUE(app_.invoke("save_words", {{"words", words}}));
  // Snapshot of the whole words document, compared after the settings save.
  const auto before = storage::words::load_account_words(app_.home().data_dir());

  auto settings = app_.invoke("get_settings").value();
  EXPECT_EQ(settings["vocabulary"], nlohmann::json({"Helm", "Zig"}));
  settings["dictationMode"] = "pushToTalk";
  EXPECT_EQ(app_.invoke("save_settings_cmd", {{"settings", settings}}).value(), nullptr);

  EXPECT_EQ(storage::words::load_account_words(app_.home().data_dir()), before);
  EXPECT_EQ(stored()["dictationMode"], "pushToTalk");
  // The settings file keeps an empty vocabulary; get_settings fills the vocabulary from the words
  // document.
  EXPECT_EQ(stored()["vocabulary"], nlohmann::json::array());
  EXPECT_EQ(app_.invoke("get_settings").value()["vocabulary"], nlohmann::json({"Helm", "Zig"}));
  // Waits for the app's runtime to go idle before the test ends and the fixture is torn down.
  app_.app().runtime().wait_idle_for_testing();
}

// Two windows read the same settings and each switches another one: the save built on the read
// that another save outdated is refused and changes nothing; read again, its change lands beside
// the other.
TEST_F(SettingsCommandsTest, TwoWindowsChangingDifferentSettingsKeepBoth) {
  // Both reads carry the same revision.
  auto first = app_.invoke("get_settings").value();
  auto second = app_.invoke("get_settings").value();
  first["soundOnStartStop"] = true;
  EXPECT_EQ(app_.invoke("save_settings_cmd", {{"settings", first}}).value(), nullptr);

  second["autoPaste"] = true;
  // This refusal carries no invalid-args prefix, unlike a save that names no revision.
  EXPECT_EQ(app_.invoke("save_settings_cmd", {{"settings", second}}),
            std::unexpected(std::string(storage::settings::STALE_SETTINGS)));
  // The refused save stored nothing and announced nothing.
  EXPECT_EQ(stored()["autoPaste"], false);
  EXPECT_EQ(app_.pages().events_named("settings:updated").size(), 1u);

  // A fresh read carries the revision left by the first save, so this save is accepted and keeps
  // the first one's change.
  auto again = app_.invoke("get_settings").value();
  again["autoPaste"] = true;
  EXPECT_EQ(app_.invoke("save_settings_cmd", {{"settings", again}}).value(), nullptr);
  EXPECT_EQ(stored()["soundOnStartStop"], true);
  EXPECT_EQ(stored()["autoPaste"], true);
}

// The Settings page read the settings, then a term joined the words: its save would carry the
// older vocabulary back, and is refused instead.
TEST_F(SettingsCommandsTest, SaveBuiltBeforeATermJoinedTheWordsIsRefused) {
  auto settings = app_.invoke("get_settings").value();
  // Adding a review term changes the words after the read, so the revision the page holds is
  // outdated.
  ASSERT_TRUE(app_.invoke("add_review_vocabulary", {{"term", "Kubernetes"}}));
  settings["tone"] = "professional";
  EXPECT_EQ(app_.invoke("save_settings_cmd", {{"settings", settings}}),
            std::unexpected(std::string(storage::settings::STALE_SETTINGS)));
  EXPECT_EQ(storage::words::load_account_words(app_.home().data_dir()).vocabulary,
            std::vector<std::string>{"Kubernetes"});
  // The refused save wrote no settings file; the term came through the words alone.
  EXPECT_FALSE(std::filesystem::exists(settings_file()));
}

TEST_F(SettingsCommandsTest, AVocabularyChangeIsAnnouncedToTheWordsPage) {
  auto settings = app_.invoke("get_settings").value();
  settings["vocabulary"] = {"Zig"};
  EXPECT_EQ(app_.invoke("save_settings_cmd", {{"settings", settings}}).value(), nullptr);
  // A changed vocabulary announces words:updated before settings:updated.
  const auto& events = app_.pages().events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].name, "words:updated");
  EXPECT_EQ(events[1].name, "settings:updated");

  // An unchanged vocabulary leaves the Words page alone.
  EXPECT_EQ(
      app_.invoke("save_settings_cmd", {{"settings", app_.invoke("get_settings").value()}}).value(),
      nullptr);
  // The second save sent the vocabulary unchanged, so no new words:updated was sent.
  EXPECT_EQ(app_.pages().events_named("words:updated").size(), 1u);
}

// The rule of the review panel's add holds at this door too, for every term the words do not hold
// yet; the refusal names the term and nothing is written.
TEST_F(SettingsCommandsTest, TermsThatBreakTheVocabularyRuleAreRefusedNamingThem) {
  using namespace std::string_literals;
  // Written straight to storage, past the command's rule, so the words already hold a term with a
  // newline.
  ASSERT_TRUE(storage::words::save_account_words(app_.home().data_dir(), [] {
    storage::words::WordsDoc doc;
    doc.vocabulary = {"old\nterm"};  // from an older version: it may stay
    return doc;
  }()));
  // NUL, an escape sequence, a newline and a 5 MiB term; a long term is quoted by its first 40
  // characters and an ellipsis.
  const struct {
    std::string term;
    std::string refusal;
  } cases[] = {
      {"a\0b"s, R"(The vocabulary term "a\u0000b" holds a control character)"},
      {"red\x1b[31m", R"(The vocabulary term "red\u001b[31m" holds a control character)"},
      {"two\nlines", R"(The vocabulary term "two\nlines" holds a control character)"},
      {std::string(5 * 1024 * 1024, 'a'),
       "The vocabulary term \"" + std::string(40, 'a') + "\"\u2026 is longer than 100 characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refusal.substr(0, 60));
    auto settings = app_.invoke("get_settings").value();
    // The held term is sent each time and is not judged, so only the new term is.
    settings["vocabulary"] = {"old\nterm", c.term};
    EXPECT_EQ(app_.invoke("save_settings_cmd", {{"settings", settings}}),
              std::unexpected(c.refusal));
  }
  EXPECT_EQ(storage::words::load_account_words(app_.home().data_dir()).vocabulary,
            std::vector<std::string>{"old\nterm"});
  EXPECT_TRUE(app_.pages().events().empty());

  auto settings = app_.invoke("get_settings").value();
  // A term of exactly 100 characters is within the limit and saved.
  settings["vocabulary"] = {"old\nterm", std::string(100, 'x')};
  EXPECT_EQ(app_.invoke("save_settings_cmd", {{"settings", settings}}).value(), nullptr);
}

TEST_F(SettingsCommandsTest, DeviceNamesThatNoDeviceHasAreRefusedAndChangeNothing) {
  using namespace std::string_literals;
  // The limit counts characters, not bytes: 256 characters in 257 bytes are accepted.
  const auto longest = std::string(255, 'm') + "\u00e9";  // 256 characters, 257 bytes
  ASSERT_EQ(app_.invoke("set_input_device_cmd", {{"device", longest}}).value(), nullptr);
  const struct {
    std::string device;
    std::string refusal;
  } cases[] = {
      {std::string(257, 'm'),
       "The device name \"" + std::string(40, 'm') + "\"\u2026 is longer than 256 characters"},
      {std::string(1024 * 1024, 'm'),
       "The device name \"" + std::string(40, 'm') + "\"\u2026 is longer than 256 characters"},
      {"USB Mic\nsecond line",
       R"(The device name "USB Mic\nsecond line" holds a control character)"},
      {"USB\0Mic"s, R"(The device name "USB\u0000Mic" holds a control character)"},
      {"USB \u0085Mic", "The device name \"USB \u0085Mic\" holds a control character"},
      {"USB \xff", "The device name \"USB \ufffd\" holds a control character"},
      {"USB \u202eciM", "The device name \"USB \u202eciM\" holds a control character"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refusal);
    EXPECT_EQ(app_.invoke("set_input_device_cmd", {{"device", c.device}}),
              std::unexpected(c.refusal));
  }
  // Every refusal left the longest accepted name stored.
  EXPECT_EQ(stored()["inputDevice"], longest);
}

TEST_F(SettingsCommandsTest, MissingDeviceClearsTheChoice) {
  EXPECT_EQ(app_.invoke("set_input_device_cmd", {{"device", "USB Mic"}}).value(), nullptr);
  // Calling with no device argument clears the stored choice to null.
  EXPECT_EQ(app_.invoke("set_input_device_cmd", {}).value(), nullptr);
  EXPECT_EQ(stored()["inputDevice"], nullptr);
}

}  // namespace
}  // namespace tarnwick::commands::settings
