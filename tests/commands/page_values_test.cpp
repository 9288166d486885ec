// Every number and text a page sends through the settings, words and microphone doors, each as a
// hostile page (or a script playing one) would send it: each is refused with a clear answer and
// leaves the stored files byte for byte as they were, or is pulled to what the app can use. What
// the page sends back as it read it is kept as it is.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "storage/settings.h"
#include "storage/settings_bounds.h"
#include "storage/words.h"
#include "storage/words_rules.h"
#include "support/test_app.h"

namespace tarnwick::commands {
namespace {

using nlohmann::json;

// 2560 x 1600 pixels at the desktop origin, scale 1, its work area 25 pixels short.
platform::ScreenInfo wide_display() {
  return {.name = "Wide", .frame = {0, 0, 2560, 1600}, .visible = {0, 0, 2560, 1575}};
}

json many(std::size_t count, const std::function<json(std::size_t)>& element) {
  json list = json::array();
  for (std::size_t i = 0; i < count; ++i) list.push_back(element(i));
  return list;
}

json terms(std::size_t count) {
  return many(count, [](std::size_t i) { return "term-" + std::to_string(i); });
}

json snippet(std::string name, std::string trigger) {
  return {{"id", "s-" + name}, {"name", name}, {"trigger", trigger}, {"expansion", "text"}};
}

enum class Door { Settings, Words, Microphone };

struct Row {
  std::string what;
  Door door;
  // Makes the page's argument, as last read, hostile.
  std::function<void(json& argument)> hostile;
  // The refusal the page gets, or none when the value is taken...
  std::optional<std::string> refusal;
  // ...and then what the next read holds there.
  std::string where = {};
  json kept = {};
};

class PageValuesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.screens().set({wide_display()});
    // Both files exist, so that a refusal can be seen to leave them alone.
    auto words = read(Door::Words);
    words["vocabulary"] = {"Helm"};
    ASSERT_TRUE(app_.invoke("save_words", {{"words", words}}));
    auto settings = read(Door::Settings);
    settings["tone"] = "professional";
    ASSERT_TRUE(app_.invoke("save_settings_cmd", {{"settings", settings}}));
  }
  ~PageValuesTest() override { app_.app().runtime().wait_idle_for_testing(); }

  json read(Door door) {
    return app_.invoke(door == Door::Words ? "get_words" : "get_settings").value();
  }
  std::expected<json, std::string> send(Door door, json argument) {
    switch (door) {
      case Door::Settings:
        return app_.invoke("save_settings_cmd", {{"settings", std::move(argument)}});
      case Door::Words:
        return app_.invoke("save_words", {{"words", std::move(argument)}});
      case Door::Microphone:
        return app_.invoke("set_input_device_cmd", {{"device", std::move(argument)}});
    }
    return std::unexpected(std::string("no such door"));
  }
  std::optional<std::string> bytes(const std::filesystem::path& file) {
    if (!std::filesystem::exists(file)) return std::nullopt;
    return testing::read_file(file);
  }

  testing::TestApp app_;
};

TEST_F(PageValuesTest, EveryHostileValueIsRefusedOrPulledInAndRefusalsChangeNoFile) {
  using namespace std::string_literals;
  const auto settings_file = app_.home().data_dir() / storage::settings::STORE_FILE;
  const auto words_file = app_.home().data_dir() / storage::words::FILE_NAME;
  const std::string long_a = std::string(10'005, 'a');
  const std::string shown_a = "\"" + std::string(40, 'a') + "\"\u2026";
  const Row rows[] = {
      // Positions: pulled onto the display's work area (below its 25-pixel menu bar), as the bar's
      // own position command does.
      {"companion x far right", Door::Settings, [](json& s) { s["companionX"] = 1e308; },
       std::nullopt, "/companionX", 2460.0},
      {"companion y far up", Door::Settings,
       [](json& s) {
         s["companionX"] = 10;
         s["companionY"] = -1e308;
       },
       std::nullopt, "/companionY", 25.0},
      {"pill offset beyond the work area", Door::Settings,
       [](json& s) {
         s["floatingOverlayPositions"] = {{"Wide", {{"x", 1e308}, {"y", -5}}}};
       },
       std::nullopt, "/floatingOverlayPositions/Wide", json({{"x", 2560.0}, {"y", 0.0}})},
      // The shortcut and the languages: plain lines of what they can be.
      {"shortcut of 10,005 characters", Door::Settings, [&](json& s) { s["shortcut"] = long_a; },
       "The shortcut " + shown_a + " is longer than 64 characters"},
      {"shortcut reversed", Door::Settings, [](json& s) { s["shortcut"] = "Alt+\u202eSpace"; },
       "The shortcut \"Alt+\u202eSpace\" holds a control character"},
      {"spoken language of 10,005 characters", Door::Settings,
       [&](json& s) { s["spokenLanguage"] = long_a; },
       "The spoken language " + shown_a + " is longer than 35 characters"},
      {"output language with an escape", Door::Settings,
       [](json& s) { s["outputLanguage"] = "fr\x1b[2J"; },
       R"(The output language "fr\u001b[2J" holds a control character)"},
      // Display names: a bounded map of plain names.
      {"20,000 display names of 200 characters", Door::Settings,
       [](json& s) {
         json positions = json::object();
         for (int i = 0; i < 20'000; ++i) {
           positions[std::to_string(i) + std::string(195, 'd')] = {{"x", 1}, {"y", 2}};
         }
         s["floatingOverlayPositions"] = positions;
       },
       "At most 64 display positions can be kept; this save holds 20000"},
      {"display name holding NUL and ESC", Door::Settings,
       [](json& s) {
         s["floatingOverlayPositions"] = {{"DP-1\0\x1b"s, {{"x", 1}, {"y", 2}}}};
       },
       R"(The display name "DP-1\u0000\u001b" holds a control character)"},
      {"display name of 200 characters", Door::Settings,
       [](json& s) {
         s["floatingOverlayPositions"] = {{std::string(200, 'd'), {{"x", 1}, {"y", 2}}}};
       },
       "The display name \"" + std::string(40, 'd') + "\"\u2026 is longer than 128 characters"},
      // Stat picks: the known ones, as many as the strip shows.
      {"100,000 stat picks", Door::Settings,
       [](json& s) { s["homeStatPicks"] = many(100'000, [](std::size_t) { return "words"; }); },
       "At most 5 stat picks can be kept; this save holds 100000"},
      {"an unknown stat pick", Door::Settings,
       [](json& s) {
         s["homeStatPicks"] = {"words", "rm -rf"};
       },
       "The stat pick \"rm -rf\" is none of words, wpm, saved, peakDay, longestDictation, "
       "currentStreak, longestStreak"},
      {"the known picks in another order", Door::Settings,
       [](json& s) {
         s["homeStatPicks"] = {"peakDay", "words"};
       },
       std::nullopt, "/homeStatPicks", json({"peakDay", "words"})},
      // Terms, through both doors that take the vocabulary.
      {"settings vocabulary over the bound", Door::Settings,
       [](json& s) { s["vocabulary"] = terms(storage::words::MAX_TERMS + 1); },
       "At most 5000 vocabulary terms can be kept; this save holds 5001"},
      {"settings term reversed", Door::Settings,
       [](json& s) {
         s["vocabulary"] = {"Helm", "evil\u202etxt.exe"};
       },
       "The vocabulary term \"evil\u202etxt.exe\" holds a control character"},
      {"words vocabulary over the bound", Door::Words,
       [](json& w) { w["vocabulary"] = terms(storage::words::MAX_TERMS + 1); },
       "At most 5000 vocabulary terms can be kept; this save holds 5001"},
      {"words vocabulary at the bound", Door::Words,
       [](json& w) { w["vocabulary"] = terms(storage::words::MAX_TERMS); }, std::nullopt,
       "/vocabulary/4999", "term-4999"},
      {"words term with a zero-width space", Door::Words,
       [](json& w) { w["vocabulary"] = {"Zig\u200b"}; },
       "The vocabulary term \"Zig\u200b\" holds a control character"},
      // Snippets and the cue.
      {"snippet name reversed", Door::Words,
       [](json& w) { w["snippets"] = {snippet("sig\u202e", "my signature")}; },
       "The snippet \"sig\u202e\": its name \"sig\u202e\" holds a control character"},
      {"snippet trigger of 10,005 characters", Door::Words,
       [&](json& w) { w["snippets"] = {snippet("sig", long_a)}; },
       "The snippet \"sig\": its trigger " + shown_a + " is longer than 100 characters"},
      {"1,001 snippets", Door::Words,
       [](json& w) {
         w["snippets"] = many(storage::words::MAX_SNIPPETS + 1, [](std::size_t i) {
           return snippet(std::to_string(i), "say " + std::to_string(i));
         });
       },
       "At most 1000 snippets can be kept; this save holds 1001"},
      {"cue reversed", Door::Words, [](json& w) { w["cue"] = "tarn\u202einsert"; },
       "The cue \"tarn\u202einsert\" holds a control character"},
      // The microphone's name.
      {"device name reversed", Door::Microphone, [](json& d) { d = "USB\u202eciM"; },
       "The device name \"USB\u202eciM\" holds a control character"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const auto settings_before = bytes(settings_file);
    const auto words_before = bytes(words_file);
    json argument = row.door == Door::Microphone ? json("Built-in") : read(row.door);
    row.hostile(argument);
    const auto answer = send(row.door, std::move(argument));
    if (row.refusal) {
      EXPECT_EQ(answer, std::unexpected(*row.refusal));
      EXPECT_EQ(bytes(settings_file), settings_before);
      EXPECT_EQ(bytes(words_file), words_before);
    } else {
      ASSERT_TRUE(answer) << answer.error();
      EXPECT_EQ(read(row.door).at(json::json_pointer(row.where)), row.kept);
    }
  }
}

// A value the app holds already, whatever stored it (the page while another display was connected,
// the account service, an older version, the bar's or the pill's own drag), as the page reads it.
struct KeptRow {
  std::string what;
  Door door;
  std::function<void(storage::models::StoredAppSettings&, storage::words::WordsDoc&)> held;
};

// The page sends back what it read with one unrelated change (the tone; a new snippet): everything
// else stays byte for byte as it was, though the displays, the bounds or the tidying of a page's
// own entries would place, refuse or rewrite it had the page sent it as new.
TEST_F(PageValuesTest, ValuesSentBackAsReadAreKeptWhereverTheyWouldBeHeldNow) {
  using storage::models::StoredAppSettings;
  using storage::words::WordsDoc;
  const KeptRow rows[] = {
      {"the bar's corner on a display not connected", Door::Settings,
       [](StoredAppSettings& s, WordsDoc&) {
         s.companion_x = 4000;
         s.companion_y = -500;
       }},
      {"a pill offset on a display not connected", Door::Settings,
       [](StoredAppSettings& s, WordsDoc&) {
         s.floating_overlay_positions["External"] = {3000, 1800};
       }},
      {"a pill offset beyond the work area of a display connected", Door::Settings,
       [](StoredAppSettings& s, WordsDoc&) {
         s.floating_overlay_positions["Wide"] = {9000.5, 7000.25};
       }},
      {"more displays than the bound, named as no page may name them", Door::Settings,
       [](StoredAppSettings& s, WordsDoc&) {
         for (int i = 0; i <= 64; ++i) {
           s.floating_overlay_positions[std::to_string(i) + std::string(200, 'd')] = {1, 2};
         }
       }},
      {"a shortcut, languages and stat picks beyond their bounds", Door::Settings,
       [](StoredAppSettings& s, WordsDoc&) {
         s.shortcut = "Alt+\u202eSpace" + std::string(70, 'x');
         s.spoken_language = std::string(40, 'l');
         s.output_language = "fr\x1b";
         s.home_stat_picks = {"words", "wpm", "saved", "peakDay", "currentStreak", "fromLater"};
       }},
      {"a vocabulary over its bound with a term no page may add", Door::Settings,
       [](StoredAppSettings&, WordsDoc& w) {
         w.vocabulary = terms(storage::words::MAX_TERMS + 1).get<std::vector<std::string>>();
         w.vocabulary.emplace_back("old\x1bterm");
       }},
      {"terms from the account service as it sent them", Door::Words,
       [](StoredAppSettings&, WordsDoc& w) {
         w.vocabulary = {" Helm ", "old\x1bterm", "", "Helm"};
       }},
      {"snippets no page could save", Door::Words,
       [](StoredAppSettings&, WordsDoc& w) {
         w.snippets = {{"draft", "Draft", "say draft", ""},
                       {"unsaid", "Unsaid", "  ", "text"},
                       {"sig\u202e", "sig\u202e", "sig", "Best"}};
       }},
      {"a cue with spaces around it", Door::Words,
       [](StoredAppSettings&, WordsDoc& w) { w.cue = " tarn go "; }},
  };
  const auto root = app_.home().data_dir();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    auto settings = storage::settings::load_settings(app_.app());
    auto words = storage::words::load_account_words(root);
    row.held(settings, words);
    ASSERT_TRUE(storage::words::save_account_words(root, words));
    ASSERT_TRUE(storage::settings::save_settings(app_.app(), settings));

    json argument = read(row.door);
    json expected = argument;
    if (row.door == Door::Settings) {
      argument["tone"] = argument["tone"] == "natural" ? "professional" : "natural";
      expected["tone"] = argument["tone"];
    } else {
      argument["snippets"].push_back(snippet("new", "say new"));
      expected["snippets"] = argument["snippets"];
      expected["dirty"] = true;
    }
    const auto answer = send(row.door, std::move(argument));
    ASSERT_TRUE(answer) << answer.error();
    auto now = read(row.door);
    now.erase("revision");
    expected.erase("revision");
    EXPECT_EQ(now, expected);
  }
}

}  // namespace
}  // namespace tarnwick::commands
