// One whole dictation through the real program: speech fed to the microphone stand-in, the
// shortcut pressed twice, the loopback account stand-in transcribing and cleaning up.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "support/account_service_stub.h"
#include "support/headless_calls.h"
#include "support/headless_process.h"
#include "support/temp_dir.h"
#include "support/wav_files.h"

namespace tarnwick {
namespace {

using nlohmann::json;

using testing::is_event;

class OneDictation : public ::testing::Test {
 protected:
  // The stub, home and temp dir are declared before app_, so the stub's base URL exists when the
  // process is launched with it; calls_ comes after app_ because it is built from it.
  OneDictation()
      : app_({.args = {"--headless", "--api-base", stub_.base_url()},
              .env = {{"TARNWICK_SELF_TEST", std::nullopt}}}) {}

  // Commands go through invoke and test-side verbs such as microphone.feed or clipboard.read
  // through control; both answer with JSON.
  json invoke(std::string_view command, json args = json::object()) {
    return calls_.invoke(command, std::move(args));
  }
  json control(std::string_view verb, json fields = json::object()) {
    return calls_.control(verb, std::move(fields));
  }
  void press_shortcut() { calls_.press_shortcut(); }
  // Whether the app reached `state` after the first `from` lines.
  bool wait_for_state(std::string_view state, std::size_t from) {
    return app_.seen_or_wait_for([&](const json& line) { return testing::is_state(line, state); },
                                 from);
  }
  // Counts every audio-level event seen so far; dictate compares this count with what the speech
  // file should produce, to know all of it was captured.
  std::size_t level_readings() {
    return std::ranges::count_if(app_.seen(),
                                 [](const json& line) { return is_event(line, "audio-level"); });
  }
  // Feeds `speech` to the microphone and dictates it from shortcut press to idle.
  void dictate(const std::filesystem::path& speech) {
    control("microphone.feed", {{"wav", speech.string()}});
    // Counting lines before the press makes the wait ignore any listening state from earlier
    // output.
    const auto before_start = app_.seen().size();
    press_shortcut();
    ASSERT_TRUE(wait_for_state("listening", before_start));
    // Stop once the whole speech has been captured.
    const auto readings = testing::level_readings_for(speech);
    ASSERT_TRUE(app_.wait_for([&](const json&) { return level_readings() >= readings; }));
    const auto before_stop = app_.seen().size();
    press_shortcut();
    // Waits for idle after the second press and prints the process's stderr if it never comes.
    ASSERT_TRUE(wait_for_state("idle", before_stop)) << app_.stderr_text();
  }
  std::vector<json> events_named(std::string_view name) {
    std::vector<json> found;
    std::ranges::copy_if(app_.seen(), std::back_inserter(found),
                         [&](const json& line) { return is_event(line, name); });
    return found;
  }
  // The events that show the dictation's road, in order: the phases and the panels' events.
  std::vector<std::string> road() {
    // Only these two panel events join the phases, so other events do not shift the expected
    // sequence.
    static const std::set<std::string> shown = {"notch:copied", "transcript:review"};
    std::vector<std::string> seen;
    for (const auto& line : app_.seen()) {
      if (is_event(line, "dictation:state")) {
        seen.push_back(line["payload"]["state"]);
      } else if (line.contains("event") && shown.contains(line["event"])) {
        seen.push_back(line["event"]);
      }
    }
    return seen;
  }

  testing::ScopedHome home_;
  testing::TempDir dir_;
  testing::AccountServiceStub stub_;
  testing::HeadlessProcess app_;
  testing::HeadlessCalls calls_{app_};
};

TEST_F(OneDictation, SpeechEndsOnTheClipboardInTheHistoryAndInTheStatistics) {
  const auto speech = testing::make_speech_wav(dir_.path());
  const double speech_secs = testing::mono_16khz_seconds(speech);
  // Commands are sent only after the process has printed its ready line.
  ASSERT_TRUE(app_.wait_for([](const json& line) { return line.contains("ready"); }))
      << app_.stderr_text();
  invoke("ensure_anonymous_session", {{"force", false}});
  ASSERT_NO_FATAL_FAILURE(dictate(speech));

  EXPECT_EQ(road(),
            (std::vector<std::string>{"listening", "transcribing", "cleaning", "pasting",
                                      "notch:copied", "pasted", "transcript:review", "idle"}));
  EXPECT_EQ(control("clipboard.read"), "hello world");
  const auto history = invoke("get_transcript_history", {{"limit", 10}, {"offset", 0}});
  ASSERT_EQ(history["total"], 1);
  const auto& row = history["items"][0];
  EXPECT_EQ(row["status"], "complete");
  EXPECT_EQ(row["rawText"], "hello world");
  EXPECT_EQ(row["finalText"], "hello world");
  EXPECT_EQ(row["wordCount"], 2);
  // At least the speech's length, since the recording runs from the first press to the second,
  // which comes only after all the speech was read.
  EXPECT_GE(row["durationSecs"].get<double>(), speech_secs);
  EXPECT_EQ(row["error"], nullptr);
  const auto month = invoke("get_monthly_stats");
  EXPECT_EQ(month["dictationCount"], 1);
  EXPECT_EQ(month["wordsDictated"], 2);
  // Exactly one upload to the stub's transcribe endpoint; on failure the app's log file is
  // printed.
  EXPECT_EQ(stub_.requests("POST", "/v1/transcribe").size(), 1u)
      << testing::read_file(home_.log_file());

  // Closing stdin asks the headless process to quit, which must end with code 0.
  app_.close_input();
  EXPECT_EQ(app_.wait_exit(), 0);
}

TEST_F(OneDictation, APracticeInTheSetupWizardGoesToTheWizardOnly) {
  const auto speech = testing::make_speech_wav(dir_.path());
  ASSERT_TRUE(app_.wait_for([](const json& line) { return line.contains("ready"); }))
      << app_.stderr_text();
  invoke("ensure_anonymous_session", {{"force", false}});
  // Resetting onboarding opens the setup wizard, which must hold focus for the dictation to be
  // routed to it.
  invoke("reset_onboarding");
  ASSERT_EQ(control("window.state", {{"label", "onboarding"}})["focused"], true);

  ASSERT_NO_FATAL_FAILURE(dictate(speech));

  // The text goes only to the onboarding window as a single event, and no review panel event is
  // sent.
  const auto handed = events_named("onboarding:transcript");
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0]["target"], "onboarding");
  EXPECT_EQ(handed[0]["payload"], (json{{"text", "hello world"}}));
  EXPECT_TRUE(events_named("transcript:review").empty());

  app_.close_input();
  EXPECT_EQ(app_.wait_exit(), 0);
}

}  // namespace
}  // namespace tarnwick
