// Work that meets the history in use by another program waits for it: the real program, on a real
// encrypted history and the loopback stand-in of the account service, has its history locked by
// another process while a dictation ends, tells the user why it waits, and pastes the dictation
// once the history is free.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "storage/db_wait.h"
#include "support/account_service_stub.h"
#include "support/headless_calls.h"
#include "support/headless_process.h"
#include "support/held_database.h"
#include "support/temp_dir.h"
#include "support/wav_files.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::HeadlessProcess;

using testing::is_state;

TEST(HistoryInUse, ADictationStoppedWhileAnotherProgramHoldsTheHistoryIsPastedOnceItIsFree) {
  testing::ScopedHome home;
  testing::TempDir dir;
  testing::AccountServiceStub stub;
  const auto speech = testing::make_speech_wav(dir.path());
  HeadlessProcess app({.args = {"--headless", "--api-base", stub.base_url()},
                       .env = {{"TARNWICK_SELF_TEST", std::nullopt}}});
  testing::HeadlessCalls calls(app);
  ASSERT_TRUE(testing::is_ready_line(app.next())) << app.stderr_text();
  calls.invoke("ensure_anonymous_session", {{"force", false}});
  calls.control("microphone.feed", {{"wav", speech.string()}});
  calls.press_shortcut();
  ASSERT_TRUE(app.seen_or_wait_for([](const json& line) { return is_state(line, "listening"); }))
      << app.stderr_text();
  const auto readings = testing::level_readings_for(speech);
  for (std::size_t heard = 0; heard < readings; ++heard) {
    ASSERT_TRUE(app.wait_for([](const json& line) {
      return line.value("event", "") == "audio-level";
    })) << app.stderr_text();
  }

  // Another program takes the history's lock and holds it past the engine's busy wait.
  testing::DatabaseHeldElsewhere held(home.data_dir() / "tarnwick.db");
  calls.press_shortcut();
  // The dictation says why it waits, and neither fails nor ends meanwhile.
  const auto waits = [](const json& line) {
    return line.value("event", "") == "dictation:state" &&
           line["payload"]["message"] == storage::db_wait::IN_USE_WAITING;
  };
  const auto ended = [](const json& line) {
    return is_state(line, "error") || is_state(line, "pasted");
  };
  ASSERT_TRUE(app.seen_or_wait_for([&](const json& line) { return waits(line) || ended(line); }))
      << app.stderr_text();
  ASSERT_FALSE(std::ranges::any_of(app.seen(), ended)) << app.seen().back().dump();
  held.release();

  ASSERT_TRUE(app.seen_or_wait_for([](const json& line) { return is_state(line, "pasted"); }))
      << app.stderr_text();
  EXPECT_EQ(calls.control("clipboard.read"), "hello world");
  const auto row = calls.invoke("get_last_transcript");
  EXPECT_EQ(row["status"], "complete") << row.dump();
  EXPECT_EQ(row["finalText"], "hello world");
  for (const auto& line : app.seen()) {
    EXPECT_FALSE(is_state(line, "error")) << line.dump();
    EXPECT_EQ(line.dump().find("database is locked"), std::string::npos) << line.dump();
  }
  app.close_input();
  EXPECT_EQ(app.wait_exit(), 0);
}

}  // namespace
}  // namespace tarnwick
