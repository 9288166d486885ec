/*
 * Checks the settings records' JSON forms: the public record the pages see, the stored record kept
 * in the settings file, and the reader that builds the public record from a token stream.
 * with_required wraps the six required keys around extra members. read_text tokenizes the text
 * first, so a member given twice reaches the reader instead of being merged by a parsed tree. The
 * cases pin the exact text of the first error, the defaults for absent keys, aliases, one-entry
 * variant maps, the positional array form and round trips through both forms.
 */
#include "storage/settings_model.h"

#include <gtest/gtest.h>

#include "base/json_tokens.h"
#include "storage/settings_model_reader.h"

namespace tarnwick::storage::models {
namespace {

// These are the six keys a record read as an object must hold. Without any of them, reading fails
// with "missing field".
constexpr const char* REQUIRED =
    R"("shortcut":"Alt+Space","dictationMode":"toggle","autoPaste":false,)"
    R"("soundOnStartStop":false,"tone":"natural","vocabulary":[])";

std::string with_required(const std::string& extra) {
  // An empty extra adds no stray comma. For example, with_required("\"a\":1") ends in
  // ,"vocabulary":[],"a":1}.
  return "{" + std::string(REQUIRED) + (extra.empty() ? "" : "," + extra) + "}";
}

std::expected<PublicAppSettings, std::string> read_text(const std::string& text) {
  auto tokens = json_tokens::tokens_from_text(text);
  // A tokenizer failure is returned as its own message, before the reader runs.
  if (!tokens) return std::unexpected(tokens.error());
  return read_public_settings(std::move(*tokens));
}

TEST(SettingsModel, DefaultRecordIsWrittenForThePagesInDeclaredOrder) {
  // The public form writes all 21 keys in declared order, with unset optionals as null and
  // homeStatPicks given its five default picks.
  EXPECT_EQ(
      to_public_json(PublicAppSettings{}).dump(),
      R"({"shortcut":"Alt+Space","dictationMode":"toggle","autoPaste":false,"showDictationBar":false,)"
      R"("showTranscriptPreview":true,"companionX":null,"companionY":null,"soundOnStartStop":false,)"
      R"("tone":"natural","spokenLanguage":"auto","outputLanguage":"same","vocabulary":[],)"
      R"("keepAudioRecordings":true,"transcriptRetentionDays":null,"betaUpdatesEnabled":false,)"
      R"("themePreference":"system","inputDevice":null,)"
      R"("homeStatPicks":["words","wpm","saved","currentStreak","longestStreak"],)"
      R"("analyticsEnabled":true,"overlayPlacement":"auto","floatingOverlayPositions":{}})");
}

TEST(SettingsModel, StoredFormListsExactlyTheTwentyOneKeysInByteOrder) {
  StoredAppSettings settings;
  // The positions are inserted as b then a. The stored form writes them sorted, with whole numbers
  // written as doubles such as 4.0.
  settings.floating_overlay_positions = {{"b", {1, 2}}, {"a", {3.5, 4}}};
  const auto stored = to_stored_json(settings);
  // The stored form keeps its keys in byte order: analyticsEnabled comes first and vocabulary
  // last.
  ASSERT_EQ(stored.size(), 21u);
  EXPECT_EQ(stored.begin().key(), "analyticsEnabled");
  EXPECT_EQ((--stored.end()).key(), "vocabulary");
  EXPECT_EQ(stored["floatingOverlayPositions"].dump(),
            R"({"a":{"x":3.5,"y":4.0},"b":{"x":1.0,"y":2.0}})");
}

TEST(SettingsModel, ReaderFailuresNameTheFirstProblem) {
  struct Case {
    std::string input;
    std::string message;
  };
  // Twenty-two values is one more than the 21 fields the array form has.
  const std::string twenty_two =
      R"(["Alt+Space","toggle",false,false,true,null,null,false,"natural",)"
      R"("auto","same",[],true,null,false,"system",null,[],true,"auto",{},1])";
  // In {"tone":5} the type error is reported instead of the missing shortcut. This shows that
  // missing fields are checked only after the whole object has been read.
  const Case cases[] = {
      {"{}", "missing field `shortcut`"},
      {R"({"shortcut":"A","dictationMode":"toggle","autoPaste":false,"tone":"natural","vocabulary":[]})",
       "missing field `soundOnStartStop`"},
      {R"({"tone":5})", "invalid type: integer `5`, expected string or map"},
      {R"({"tone":"natural","tone":"natural"})", "duplicate field `tone`"},
      {with_required(R"("show_bubble":true,"showDictationBar":false)"),
       "duplicate field `showDictationBar`"},
      {with_required(R"("showBubble":true,"show_bubble":true)"),
       "duplicate field `showDictationBar`"},
      {R"({"shortcut":"A","dictationMode":"toggle","autoPaste":false,"soundOnStartStop":false,)"
       R"("tone":"Natural","vocabulary":[]})",
       "unknown variant `Natural`, expected `natural` or `professional`"},
      {with_required(R"("themePreference":"blue")"),
       "unknown variant `blue`, expected one of `system`, `light`, `dark`"},
      {with_required(R"("overlayPlacement":{"auto":null,"notch":null})"),
       "invalid value: map, expected map with a single key"},
      {with_required(R"("overlayPlacement":{"auto":1})"),
       "invalid type: integer `1`, expected unit"},
      {with_required(R"("transcriptRetentionDays":-1)"),
       "invalid value: integer `-1`, expected u32"},
      {with_required(R"("transcriptRetentionDays":4294967296)"),
       "invalid value: integer `4294967296`, expected u32"},
      {with_required(R"("transcriptRetentionDays":7.5)"),
       "invalid type: floating point `7.5`, expected u32"},
      {with_required(R"("spokenLanguage":null)"), "invalid type: null, expected a string"},
      {R"({"shortcut":null})", "invalid type: null, expected a string"},
      {with_required(R"("homeStatPicks":["words",3])"),
       "invalid type: integer `3`, expected a string"},
      {with_required(R"("floatingOverlayPositions":{"d":{"x":1}})"), "missing field `y`"},
      {with_required(R"("floatingOverlayPositions":{"d":5})"),
       "invalid type: integer `5`, expected struct FloatingOverlayPosition"},
      {R"(["Alt+Space","toggle",false,false,true,null,null])",
       "invalid length 7, expected struct PublicAppSettingsDeserializeHelper with 21 elements"},
      {twenty_two, "invalid length 22, expected fewer elements in array"},
      {R"("Alt+Space")",
       R"(invalid type: string "Alt+Space", expected struct PublicAppSettingsDeserializeHelper)"},
  };
  // Each case must fail, and its message must match exactly.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    auto read = read_text(c.input);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), c.message);
  }
}

TEST(SettingsModel, RequiredKeysAloneReadWithEveryOtherDefault) {
  // An unknown key, even one with nested values, is skipped without error.
  auto read = read_text(with_required(R"("someOldKey":{"nested":[1,2]})"));
  ASSERT_TRUE(read) << read.error();
  // The required keys hold the default values, so the whole record equals a default one.
  EXPECT_EQ(*read, PublicAppSettings{});
}

TEST(SettingsModel, ReadsAliasesOneEntryVariantsAndNumbers) {
  // This input uses one-entry maps with null for the variants, the showBubble alias, an integer
  // where a double is expected, a retention of zero, and a position with an extra z member.
  auto read =
      read_text(R"({"shortcut":"Alt+Space","dictationMode":{"pushToTalk":null},"autoPaste":false,)"
                R"("soundOnStartStop":false,"tone":{"professional":null},"vocabulary":[],)"
                R"("showBubble":true,"companionX":5,"companionY":-2.5,"transcriptRetentionDays":0,)"
                R"("floatingOverlayPositions":{"Built-in":{"x":1,"y":2,"z":3}}})");
  ASSERT_TRUE(read) << read.error();
  EXPECT_TRUE(read->show_dictation_bar);
  EXPECT_EQ(read->dictation_mode, DictationMode::PushToTalk);
  EXPECT_EQ(read->tone, Tone::Professional);
  EXPECT_EQ(read->companion_x, 5.0);
  EXPECT_EQ(read->companion_y, -2.5);
  EXPECT_EQ(read->transcript_retention_days, 0u);
  // The extra z is dropped, and the integers 1 and 2 become the position's doubles.
  EXPECT_EQ(read->floating_overlay_positions.at("Built-in"), (FloatingOverlayPosition{1, 2}));
  // An alias is only read. The record is written back under its current name alone.
  EXPECT_FALSE(to_public_json(*read).contains("showBubble"));
}

TEST(SettingsModel, ArrayFormFillsTheFieldsAfterItsEndWithDefaults) {
  // These twelve values run through vocabulary, the last required field. The later fields take
  // their defaults, whereas the seven-value array in the failure cases stops before
  // soundOnStartStop and is refused.
  auto read = read_text(
      R"(["Cmd+K","pushToTalk",true,false,true,null,null,false,"professional","de","en",["a"]])");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->shortcut, "Cmd+K");
  EXPECT_EQ(read->tone, Tone::Professional);
  EXPECT_EQ(read->vocabulary, std::vector<std::string>{"a"});
  EXPECT_TRUE(read->keep_audio_recordings);
  EXPECT_EQ(read->home_stat_picks, default_home_stat_picks());
}

TEST(SettingsModel, WrittenRecordReadsBackEqual) {
  PublicAppSettings settings;
  settings.shortcut = "Ctrl+Shift+D";
  settings.companion_x = 12.25;
  settings.transcript_retention_days = 30;
  settings.input_device = "USB Mic";
  settings.theme_preference = ThemePreference::Dark;
  settings.overlay_placement = OverlayPlacement::Floating;
  settings.floating_overlay_positions["2560x1440+0+0"] = {40, 80};
  // The public record goes to JSON, then to tokens, then back through the reader. The stored
  // record goes through its own reader.
  auto read = read_public_settings(json_tokens::tokens_from_value(to_public_json(settings)));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, settings);
  auto stored = read_stored_settings(to_stored_json(settings));
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_EQ(stored->to_public(), settings);
}

TEST(SettingsModel, StoredFormNamesItsOwnRecordInTypeErrors) {
  // The stored reader names its own record type in type errors, where the public reader names its
  // helper struct.
  EXPECT_EQ(read_stored_settings(nlohmann::json(true)).error(),
            "invalid type: boolean `true`, expected struct StoredAppSettings");
}

TEST(SettingsModel, MergeFromPublicKeepsTheStoredMicrophone) {
  StoredAppSettings stored;
  stored.input_device = "USB Mic";
  PublicAppSettings from_pages;
  from_pages.tone = Tone::Professional;
  from_pages.vocabulary = {"TarnWick"};
  // The merged record takes every field from the pages except input_device, which stays the stored
  // one.
  const auto merged = stored.merge_from_public(from_pages);
  EXPECT_EQ(merged.input_device, "USB Mic");
  auto expected = from_pages;
  expected.input_device = "USB Mic";
  EXPECT_EQ(merged.to_public(), expected);
}

TEST(SettingsModel, ToneArgument) {
  EXPECT_EQ(decode_tone_argument("professional").value(), Tone::Professional);
  // A tone argument is read like the record's tone field: either a string or a one-entry map with
  // null.
  EXPECT_EQ(decode_tone_argument(nlohmann::json{{"natural", nullptr}}).value(), Tone::Natural);
  EXPECT_EQ(decode_tone_argument(1).error(), "invalid type: integer `1`, expected string or map");
  EXPECT_EQ(decode_tone_argument("raw").error(),
            "unknown variant `raw`, expected `natural` or `professional`");
}

}  // namespace
}  // namespace tarnwick::storage::models
