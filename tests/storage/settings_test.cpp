/*
 * Checks the settings store on disk. The app-settings record lives under one key of the store file
 * in the data root, beside other keys the store keeps. Loads never fail: an unreadable record
 * gives the defaults, and the tests check whether the file is then left as it is, migrated and
 * rewritten, or copied aside before a save replaces it. Saves return an error whose kind and
 * message name the failing step. The tests also cover keeping vocabulary in the words document,
 * the analytics opt-out flag following loads and saves, and the microphone's separate write path.
 */
#include "storage/settings.h"

#include <gtest/gtest.h>

#include <limits>

#include "shell/store.h"
#include "storage/legacy_settings.h"
#include "storage/settings_model_reader.h"
#include "storage/vocabulary.h"
#include "storage/words.h"
#include "support/test_app.h"

namespace tarnwick::storage::settings {
namespace {

using testing::read_file;
using testing::write_file;

// Tests change one of these six keys to turn the record legacy, damaged or unreadable.
nlohmann::json required_keys() {
  return {{"shortcut", "Alt+Space"}, {"dictationMode", "toggle"},
          {"autoPaste", false},      {"soundOnStartStop", false},
          {"tone", "natural"},       {"vocabulary", nlohmann::json::array()}};
}

class SettingsStoreTest : public ::testing::Test {
 protected:
  // The app runs without its loop, so nothing touches the store file except the calls in each
  // test.
  SettingsStoreTest() : app_(without_loop()) {}
  static testing::TestAppOptions without_loop() {
    testing::TestAppOptions options;
    options.run_loop = false;
    return options;
  }

  std::filesystem::path data_dir() { return app_.home().data_dir(); }
  std::filesystem::path settings_file() { return data_dir() / STORE_FILE; }
  // Writes the settings file before the store first opens it.
  void write_settings(const nlohmann::json& content) {
    // The file is written with an indent of 2, the same layout a rewrite produces.
    write_file(settings_file(), content.dump(2));
  }
  nlohmann::json file_content() { return nlohmann::json::parse(read_file(settings_file())); }

  testing::TestApp app_;
};

TEST_F(SettingsStoreTest, FirstStartLoadsDefaultsWithoutCreatingTheFile) {
  // With no file present, a load gives the defaults and creates nothing. Only a save writes the
  // file.
  EXPECT_EQ(load_settings(app_.app()), models::StoredAppSettings{});
  EXPECT_FALSE(std::filesystem::exists(settings_file()));

  ASSERT_TRUE(save_settings(app_.app(), models::StoredAppSettings{}));
  EXPECT_EQ(file_content()[APP_SETTINGS_KEY].size(), 21u);
}

TEST_F(SettingsStoreTest, LegacyRecordIsMigratedAndRewrittenKeepingOtherKeys) {
  auto legacy = required_keys();
  // "raw" is a legacy tone and migrates to natural, whereas "loud" in a later test is damage. The
  // old language keys become spokenLanguage "de" and outputLanguage "en".
  legacy["tone"] = "raw";
  legacy["autoDetectLanguage"] = false;
  legacy["defaultLanguage"] = "de";
  legacy["translationTarget"] = "english";
  legacy["apiBaseUrl"] = "https://old.example";
  write_settings({{APP_SETTINGS_KEY, legacy}, {"onboardingStep", "permissions"}});

  const auto settings = load_device_settings(app_.app());
  EXPECT_EQ(settings.tone, models::Tone::Natural);
  EXPECT_EQ(settings.spoken_language, "de");
  EXPECT_EQ(settings.output_language, "en");

  const auto text = read_file(settings_file());
  // After migration the file is rewritten in the indented layout.
  EXPECT_EQ(text, nlohmann::json::parse(text).dump(2));
  const auto content = nlohmann::json::parse(text);
  // Keys outside the record, such as onboardingStep, survive the rewrite.
  EXPECT_EQ(content["onboardingStep"], "permissions");
  EXPECT_EQ(content[APP_SETTINGS_KEY], models::to_stored_json(settings));
}

TEST_F(SettingsStoreTest, UnreadableRecordLoadsDefaultsAndStaysUntouched) {
  auto legacy = required_keys();
  // A missing required field makes the record unreadable even though its tone could migrate, so
  // nothing is rewritten.
  legacy.erase("vocabulary");
  legacy["tone"] = "raw";
  write_settings({{APP_SETTINGS_KEY, legacy}});
  const auto before = read_file(settings_file());

  EXPECT_EQ(load_device_settings(app_.app()), models::StoredAppSettings{});
  EXPECT_EQ(read_file(settings_file()), before);
}

// The defaults stand in for a damaged record and the next save replaces it: the file as it was
// is kept once, with one warning, however often the settings are loaded meanwhile.
TEST_F(SettingsStoreTest, DamagedRecordIsKeptAsideWithAWarningBeforeASaveReplacesIt) {
  auto damaged = required_keys();
  damaged["tone"] = "loud";
  write_settings({{APP_SETTINGS_KEY, damaged}, {"onboardingStep", "permissions"}});
  const auto before = read_file(settings_file());

  // Loading twice still leaves only one kept copy and one warning.
  EXPECT_EQ(load_settings(app_.app()), models::StoredAppSettings{});
  EXPECT_EQ(load_settings(app_.app()), models::StoredAppSettings{});
  ASSERT_TRUE(save_settings(app_.app(), models::StoredAppSettings{}));

  EXPECT_NE(read_file(settings_file()), before);
  EXPECT_EQ(testing::kept_copies(settings_file()), std::vector<std::string>{before});
  const auto warnings = app_.logs().matching("cannot be read (unknown variant `loud`");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].level, log::Level::Warn);
}

// Another owner of the file (the start-up's move of an older session out of it, say) may save the
// store before the settings are first read; the copy kept is still the file the record was read
// from, with the member given twice that the save merged away.
TEST_F(SettingsStoreTest, DamagedRecordIsKeptAsFoundWhenTheStoreWasSavedMeanwhile) {
  auto record = required_keys().dump();
  // Dropping the closing brace lets members be appended, here a second autoPaste.
  record.pop_back();  // open for more members
  const std::string text =
      R"({"appSettings":)" + record + R"(,"autoPaste":true},"onboardingStep":"permissions"})";
  write_file(settings_file(), text);
  auto store = app_.app().stores().get(STORE_FILE).value();
  // This save by another owner writes the store over the file, merging the second autoPaste away,
  // yet the copy set aside below is the text as first written.
  store->set("onboardingStep", "done");
  ASSERT_TRUE(store->save());

  EXPECT_EQ(load_device_settings(app_.app()), models::StoredAppSettings{});
  EXPECT_EQ(testing::kept_copies(settings_file()), std::vector<std::string>{text});
  EXPECT_EQ(app_.logs().matching("cannot be read (duplicate field `autoPaste`").size(), 1u);
}

// The record is read from the file's text: a member given twice, which a parsed tree would have
// merged, makes the record unreadable like any other broken rule.
TEST(SettingsFileTest, RecordWithAMemberGivenTwiceLoadsDefaultsAndStaysUntouched) {
  auto required = required_keys().dump();
  required.pop_back();  // open for more members
  // A member given twice at the top level, a legacy record whose tone is given twice, and an x
  // given twice inside a nested position are each refused.
  const std::string records[] = {
      required + R"(,"autoPaste":true})",
      required + R"(,"apiBaseUrl":"https://old.example","tone":"raw"})",
      required + R"(,"floatingOverlayPositions":{"display":{"x":1,"y":2,"x":3}}})",
  };
  for (const auto& record : records) {
    SCOPED_TRACE(record);
    testing::TestAppOptions options;
    options.run_loop = false;
    // A fresh app for each case keeps one load's state from carrying into the next.
    testing::TestApp app(options);
    const auto file = app.home().data_dir() / STORE_FILE;
    const std::string text = R"({"appSettings":)" + record + "}";
    write_file(file, text);

    EXPECT_EQ(load_device_settings(app.app()), models::StoredAppSettings{});
    EXPECT_EQ(read_file(file), text);
  }
}

TEST(LegacySettings, LanguageKeysBecomeTheSpokenLanguage) {
  struct Case {
    nlohmann::json legacy;
    std::string spoken;
  };
  // defaultLanguage counts only when autoDetectLanguage is not true. "sv" and the uppercase "EN"
  // give "auto", and so does a missing defaultLanguage.
  const Case cases[] = {
      {{{"autoDetectLanguage", false}, {"defaultLanguage", "de"}}, "de"},
      {{{"autoDetectLanguage", true}, {"defaultLanguage", "de"}}, "auto"},
      {{{"defaultLanguage", "fr"}}, "fr"},
      {{{"autoDetectLanguage", false}}, "auto"},
      {{{"autoDetectLanguage", false}, {"defaultLanguage", "sv"}}, "auto"},
      {{{"autoDetectLanguage", false}, {"defaultLanguage", "EN"}}, "auto"},
      {{{"autoDetectLanguage", "no"}, {"defaultLanguage", "it"}}, "it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.legacy.dump());
    auto settings = c.legacy;
    settings["spokenLanguage"] = "ja";
    EXPECT_TRUE(legacy_settings::migrate(settings));
    // The legacy keys are removed, and the preset "ja" is overwritten in every case.
    EXPECT_EQ(settings, (nlohmann::json{{"spokenLanguage", c.spoken}}));
  }
}

TEST(LegacySettings, TranslationTargetBecomesTheOutputLanguage) {
  nlohmann::json named = {{"translationTarget", "German"}, {"outputLanguage", "fr"}};
  EXPECT_TRUE(legacy_settings::migrate(named));
  // The named target "German" gives "same", overwriting the "fr" already there.
  EXPECT_EQ(named, (nlohmann::json{{"outputLanguage", "same"}}));

  nlohmann::json numeric = {{"translationTarget", 3}};
  // A target that is not a string makes migrate report false and leaves the object exactly as it
  // was.
  EXPECT_FALSE(legacy_settings::migrate(numeric));
  EXPECT_EQ(numeric, (nlohmann::json{{"translationTarget", 3}}));
}

TEST_F(SettingsStoreTest, SaveKeepsTheVocabularyOutOfTheStore) {
  words::WordsDoc doc;
  doc.vocabulary = {"TarnWick"};
  ASSERT_TRUE(words::save_account_words(data_dir(), doc));
  // The store's record keeps an empty list. Loading fills the vocabulary back in from the words
  // document.
  ASSERT_TRUE(save_settings(app_.app(), load_settings(app_.app())));

  EXPECT_EQ(file_content()[APP_SETTINGS_KEY]["vocabulary"], nlohmann::json::array());
  EXPECT_EQ(load_settings(app_.app()).vocabulary, std::vector<std::string>{"TarnWick"});
}

TEST_F(SettingsStoreTest, AnalyticsOptOutFollowsEveryLoadAndSave) {
  models::StoredAppSettings settings;
  settings.analytics_enabled = false;
  ASSERT_TRUE(save_settings(app_.app(), settings));
  // Saving with analytics off sets the process-wide opt-out flag.
  EXPECT_TRUE(storage::settings::ANALYTICS_OPT_OUT.load());

  // The write fails once the file's place is taken; the flag is set all the same.
  std::filesystem::remove(settings_file());
  // A folder in the file's place makes the write fail after the store has opened.
  std::filesystem::create_directories(settings_file() / "blocker");
  settings.analytics_enabled = true;
  const auto saved = save_settings(app_.app(), settings);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().kind, SettingsError::Kind::Save);
  EXPECT_TRUE(saved.error().display().starts_with("Failed to save settings: "));
  EXPECT_FALSE(storage::settings::ANALYTICS_OPT_OUT.load());
}

// Here the folder is in place before the first open, so the store cannot open at all.
TEST_F(SettingsStoreTest, StoreThatCannotOpenGivesDefaultsAndFailsSaves) {
  std::filesystem::create_directories(settings_file() / "blocker");
  storage::settings::ANALYTICS_OPT_OUT.store(true);
  models::StoredAppSettings settings;

  EXPECT_EQ(load_device_settings(app_.app()), settings);
  // The flag is set again because loads also drive it. This pins that a save which cannot open the
  // store leaves the flag unchanged.
  storage::settings::ANALYTICS_OPT_OUT.store(true);
  const auto saved = save_settings(app_.app(), settings);
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().display().starts_with("Failed to open settings store: "));
  EXPECT_TRUE(storage::settings::ANALYTICS_OPT_OUT.load());
}

// A number that is not finite would be written as null, which the reader refuses: the next start
// would read the defaults and the next save write them over the user's settings. No parser gives
// one; a record computed with one is refused whole, and a tree holding one reads as refused too.
TEST_F(SettingsStoreTest, ARecordHoldingANumberThatIsNotFiniteIsNeverWritten) {
  models::StoredAppSettings settings;
  settings.tone = models::Tone::Professional;
  ASSERT_TRUE(save_settings(app_.app(), settings));
  const auto before = read_file(settings_file());
  for (const double number :
       {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(number);
    auto broken = settings;
    // One coordinate is infinite or NaN. The save fails with Serialize before writing, and the
    // tree made from the record is refused by the stored reader.
    broken.floating_overlay_positions["DP-1"] = {1, number};
    const auto saved = save_settings(app_.app(), broken);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().kind, SettingsError::Kind::Serialize);
    EXPECT_EQ(read_file(settings_file()), before);
    EXPECT_FALSE(models::read_stored_settings(models::to_stored_json(broken)));
  }
  // The record saved before the failed attempts still loads.
  EXPECT_EQ(load_settings(app_.app()).tone, models::Tone::Professional);
}

TEST_F(SettingsStoreTest, PublicSaveWritesAChangedVocabularyToTheWordsDocument) {
  models::PublicAppSettings from_pages;
  // The revision comes from the current settings. An unchanged, empty vocabulary writes no words
  // file.
  ASSERT_TRUE(save_public_settings(app_.app(), from_pages, revision_of(load_settings(app_.app()))));
  EXPECT_FALSE(std::filesystem::exists(data_dir() / words::FILE_NAME));

  from_pages.vocabulary = {"TarnWick"};
  ASSERT_TRUE(save_public_settings(app_.app(), from_pages, revision_of(load_settings(app_.app()))));
  const auto doc = words::load_account_words(data_dir());
  EXPECT_EQ(doc.vocabulary, from_pages.vocabulary);
  // A changed vocabulary is written to the words document and marked dirty.
  EXPECT_TRUE(doc.dirty);
}

TEST_F(SettingsStoreTest, FailedWordsWriteFailsThePublicSave) {
  // A folder in the words file's place makes its write fail.
  std::filesystem::create_directories(data_dir() / words::FILE_NAME / "blocker");
  models::PublicAppSettings from_pages;
  from_pages.vocabulary = {"TarnWick"};
  from_pages.tone = models::Tone::Professional;

  const auto saved =
      save_public_settings(app_.app(), from_pages, revision_of(load_settings(app_.app())));
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().display().starts_with("Failed to save settings: "));
  // The store file is not written either, so a failed words write stops the whole save.
  EXPECT_FALSE(std::filesystem::exists(settings_file()));
}

TEST_F(SettingsStoreTest, MicrophoneChoiceHasItsOwnWritePath) {
  // Input that is only blanks is stored as null.
  ASSERT_TRUE(set_input_device(app_.app(), "   "));
  EXPECT_EQ(file_content()[APP_SETTINGS_KEY]["inputDevice"], nullptr);

  ASSERT_TRUE(set_input_device(app_.app(), " USB Mic "));
  models::PublicAppSettings from_pages;
  from_pages.input_device = "Built-in Microphone";
  ASSERT_TRUE(save_public_settings(app_.app(), from_pages, revision_of(load_settings(app_.app()))));
  // Other input is stored as given, blanks kept, and a public save cannot change it because the
  // merge keeps the stored microphone.
  EXPECT_EQ(load_settings(app_.app()).input_device, " USB Mic ");
}

TEST_F(SettingsStoreTest, HoistMovesTheStoredVocabularyToTheLegacyFile) {
  auto stored = required_keys();
  stored["vocabulary"] = {"alpha", "beta"};
  write_settings({{APP_SETTINGS_KEY, stored}});

  // The stored list moves to the legacy vocabulary file, and the store's list is emptied.
  hoist_legacy_vocabulary(app_.app(), data_dir());
  EXPECT_EQ(vocabulary::load_account_vocabulary(data_dir()),
            (std::vector<std::string>{"alpha", "beta"}));
  EXPECT_EQ(file_content()[APP_SETTINGS_KEY]["vocabulary"], nlohmann::json::array());
}

TEST_F(SettingsStoreTest, HoistDropsTheStoredListWhenTheLegacyFileExists) {
  auto stored = required_keys();
  stored["vocabulary"] = {"alpha"};
  write_settings({{APP_SETTINGS_KEY, stored}});
  // An existing legacy file wins. The stored list is dropped without being merged into it.
  ASSERT_TRUE(vocabulary::save_account_vocabulary(data_dir(), {"kept"}));

  hoist_legacy_vocabulary(app_.app(), data_dir());
  EXPECT_EQ(vocabulary::load_account_vocabulary(data_dir()), std::vector<std::string>{"kept"});
  EXPECT_EQ(file_content()[APP_SETTINGS_KEY]["vocabulary"], nlohmann::json::array());
}

TEST_F(SettingsStoreTest, HoistKeepsTheStoredListWhenTheLegacyFileCannotBeWritten) {
  auto stored = required_keys();
  stored["vocabulary"] = {"alpha"};
  stored["tone"] = "raw";  // a migration write-back must not empty the list either
  write_settings({{APP_SETTINGS_KEY, stored}});
  const auto before = read_file(settings_file());
  const auto root = data_dir() / "not-a-folder";
  // A plain file where the root folder should be makes the legacy file impossible to write.
  write_file(root, "");

  hoist_legacy_vocabulary(app_.app(), root);
  // The store file stays byte for byte as written, list and all, and one error is logged.
  EXPECT_EQ(read_file(settings_file()), before);
  EXPECT_EQ(
      app_.logs().matching("failed to move legacy vocabulary out of the settings store").size(),
      1u);
}

}  // namespace
}  // namespace tarnwick::storage::settings
