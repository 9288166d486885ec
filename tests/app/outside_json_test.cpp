#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/headless_process.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using testing::HeadlessProcess;

constexpr const char* TOO_DEEP = "JSON nested too deeply";

// About 100 KB of nested arrays: deep enough to overflow any recursive copy of it.
std::string deep_arrays() { return std::string(50'000, '[') + std::string(50'000, ']'); }

// The six keys every settings record needs, as the Settings page sends them.
constexpr const char* REQUIRED_SETTINGS =
    R"("shortcut":"Alt+Space","dictationMode":"toggle","autoPaste":false,)"
    R"("soundOnStartStop":false,"tone":"natural","vocabulary":[])";

// The binary runs on the test's HOME (ScopedHome) and the test session's keyring.
HeadlessProcess::Options headless() {
  HeadlessProcess::Options options;
  options.env = {{"TARNWICK_SELF_TEST", std::nullopt}};
  return options;
}

bool is_answer(const nlohmann::json& line) {
  return line.is_object() && line.contains("id") && !line.contains("event");
}

// Sends `line` and gives the answer to it: the next answer with `id`.
nlohmann::json answer_to(HeadlessProcess& app, const std::string& line, const nlohmann::json& id) {
  // Written as the page would, with the launch's key in front.
  app.send_line("{\"key\":\"" + app.page_key() + "\"," + line.substr(1));
  auto answer =
      app.wait_for([&](const nlohmann::json& out) { return is_answer(out) && out["id"] == id; });
  return answer ? *answer : nlohmann::json{{"unanswered", line.substr(0, 60)}};
}

// The program still takes calls and answers them.
void expect_still_answering(HeadlessProcess& app, int id) {
  const auto settings =
      app.call({{"id", id}, {"invoke", "get_settings"}, {"args", nlohmann::json::object()}});
  EXPECT_TRUE(settings.contains("ok")) << settings.dump();
}

class OutsideJsonTest : public ::testing::Test {
 protected:
  void start() {
    app_.emplace(headless());
    ASSERT_TRUE(app_->wait_for([](const nlohmann::json& line) { return line.contains("ready"); }));
  }

  testing::ScopedHome home_;
  std::optional<HeadlessProcess> app_;
};

TEST_F(OutsideJsonTest, DeeplyNestedLinesAreRefusedAndTheProgramKeepsAnswering) {
  ASSERT_NO_FATAL_FAILURE(start());
  struct Case {
    const char* where;
    std::string line;
    nlohmann::json id;  // as the answer carries it: the id of a line is kept when it can be read
  };
  const Case cases[] = {
      {"id", R"({"invoke":"get_settings","args":{},"id":)" + deep_arrays() + "}", nullptr},
      {"args", R"({"id":11,"invoke":"get_settings","args":)" + deep_arrays() + "}", 11},
      {"a member of args",
       R"({"id":12,"invoke":"save_settings_cmd","args":{"settings":{"vocabulary":)" +
           deep_arrays() + "}}}",
       12},
      {"an emit payload",
       R"({"id":13,"emit":"transcript:updated","window":"main","payload":)" + deep_arrays() + "}",
       13},
      {"a deep-link control", R"({"id":14,"control":"deep_link","urls":)" + deep_arrays() + "}",
       14},
  };
  int next_id = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    EXPECT_EQ(answer_to(*app_, c.line, c.id), (nlohmann::json{{"id", c.id}, {"err", TOO_DEEP}}));
    expect_still_answering(*app_, next_id++);
  }
  app_->close_input();
  EXPECT_EQ(app_->wait_exit(), 0);
}

TEST_F(OutsideJsonTest, LineThatIsNotValidUtf8KeepsItsId) {
  ASSERT_NO_FATAL_FAILURE(start());
  const auto answer =
      answer_to(*app_, "{\"id\":21,\"invoke\":\"get_settings\",\"args\":{\"x\":\"\xff\"}}", 21);
  EXPECT_EQ(answer.value("id", nlohmann::json()), 21) << answer.dump();
  EXPECT_TRUE(answer.value("err", "").starts_with("input is not valid JSON: ")) << answer.dump();
  expect_still_answering(*app_, 22);
}

// A line of tens of megabytes is read through and the channel goes on. How long that takes is the
// a measurement for a quiet machine, not something a test on a loaded one can tell.
TEST_F(OutsideJsonTest, LineOfTensOfMegabytesIsReadAndTheNextCallAnswered) {
  ASSERT_NO_FATAL_FAILURE(start());
  app_->send_line(std::string(32 << 20, ' '));
  app_->send({{"id", 31}, {"control", "clipboard.read"}});
  // Only a hang ends here: the bound keeps a broken reader from holding the suite.
  const auto answer =
      app_->wait_for([](const nlohmann::json& line) { return is_answer(line) && line["id"] == 31; },
                     std::chrono::minutes(5));
  EXPECT_EQ(answer, (nlohmann::json{{"id", 31}, {"ok", nullptr}}));
}

// What the Settings and Words pages send reaches the strict readers as written, so a member
// given twice is refused and problems come in the order of the text, not in sorted key order.
TEST_F(OutsideJsonTest, ArgumentsAreReadInTheOrderTheyWereWritten) {
  ASSERT_NO_FATAL_FAILURE(start());
  struct Case {
    const char* what;
    std::string args;
    std::string command;
    std::string error;
  };
  const std::string settings = REQUIRED_SETTINGS;
  const Case cases[] = {
      {"a settings member given twice", R"({"settings":{)" + settings + R"(,"autoPaste":true}})",
       "save_settings_cmd",
       "invalid args `settings` for command `save_settings_cmd`: duplicate field `autoPaste`"},
      {"a position member given twice",
       R"({"settings":{)" + settings + R"(,"floatingOverlayPositions":{"d":{"x":1,"y":2,"x":3}}}})",
       "save_settings_cmd",
       "invalid args `settings` for command `save_settings_cmd`: duplicate field `x`"},
      {"settings problems in text order", R"({"settings":{"tone":5,"autoPaste":"yes"}})",
       "save_settings_cmd",
       "invalid args `settings` for command `save_settings_cmd`: invalid type: integer `5`, "
       "expected string or map"},
      {"a words member given twice",
       R"({"words":{"vocabulary":[],"snippets":[],"cue":"a","cue":"b"}})", "save_words",
       "invalid args `words` for command `save_words`: duplicate field `cue`"},
      {"words problems in text order", R"({"words":{"vocabulary":5,"snippets":7,"cue":"x"}})",
       "save_words",
       "invalid args `words` for command `save_words`: invalid type: integer `5`, expected a "
       "sequence"},
  };
  int id = 40;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string line = R"({"id":)" + std::to_string(++id) + R"(,"invoke":")" + c.command +
                             R"(","args":)" + c.args + "}";
    EXPECT_EQ(answer_to(*app_, line, id), (nlohmann::json{{"id", id}, {"err", c.error}}));
  }
  EXPECT_FALSE(std::filesystem::exists(home_.data_dir() / "settings.json"));
}

// 1e999 is beyond any double: wherever it stands in a save, the line is refused, nothing is
// stored, and the settings saved before are what the next start reads.
TEST_F(OutsideJsonTest, NumberBeyondAnyDoubleIsNeverStoredAndTheSettingsSurviveARestart) {
  ASSERT_NO_FATAL_FAILURE(start());
  const auto get = [this](int id) {
    return app_->call({{"id", id}, {"invoke", "get_settings"}, {"args", nlohmann::json::object()}});
  };
  auto settings = get(1)["ok"];
  settings["tone"] = "professional";
  settings["companionX"] = 40;
  const auto saved =
      app_->call({{"id", 2}, {"invoke", "save_settings_cmd"}, {"args", {{"settings", settings}}}});
  ASSERT_TRUE(saved.contains("ok")) << saved.dump();
  const auto file = home_.data_dir() / "settings.json";
  const auto before = testing::read_file(file);
  settings = get(3)["ok"];

  const char* members[] = {R"("companionX":1e999)", R"("companionY":-1e999)",
                           R"("floatingOverlayPositions":{"DP-1":{"x":1e999,"y":0}})"};
  int id = 10;
  for (const auto* member : members) {
    SCOPED_TRACE(member);
    auto text = settings.dump();
    text.insert(1, std::string(member) + ",");
    ++id;
    const auto answer =
        answer_to(*app_,
                  R"({"id":)" + std::to_string(id) +
                      R"(,"invoke":"save_settings_cmd","args":{"settings":)" + text + "}}",
                  id);
    EXPECT_TRUE(answer.value("err", "").starts_with("input is not valid JSON: ")) << answer.dump();
    EXPECT_EQ(testing::read_file(file), before);
  }
  app_->close_input();
  ASSERT_EQ(app_->wait_exit(), 0);

  ASSERT_NO_FATAL_FAILURE(start());
  const auto after = get(30)["ok"];
  EXPECT_EQ(after["tone"], "professional");
  EXPECT_EQ(after["companionX"], 40.0);
  app_->close_input();
  EXPECT_EQ(app_->wait_exit(), 0);
}

TEST_F(OutsideJsonTest, DeeplyNestedSettingsFileIsSetAsideAndTheProgramStarts) {
  const std::string damaged =
      R"({"appSettings":{"floatingOverlayPositions":)" + deep_arrays() + "}}";
  std::filesystem::create_directories(home_.data_dir());
  testing::write_file(home_.data_dir() / "settings.json", damaged);

  ASSERT_NO_FATAL_FAILURE(start());
  const auto settings =
      app_->call({{"id", 1}, {"invoke", "get_settings"}, {"args", nlohmann::json::object()}});
  ASSERT_TRUE(settings.contains("ok")) << settings.dump();
  EXPECT_EQ(settings["ok"]["shortcut"], "Alt+Space");
  app_->close_input();
  EXPECT_EQ(app_->wait_exit(), 0);

  EXPECT_EQ(testing::kept_copies(home_.data_dir() / "settings.json"),
            std::vector<std::string>{damaged});
  EXPECT_NE(testing::read_file(home_.log_file()).find(TOO_DEEP), std::string::npos);
}

}  // namespace
}  // namespace tarnwick
