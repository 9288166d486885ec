// A history that another program holds never freezes the app, never swallows the user's stop, and
// every dictation is reported as it ended: the real program, on a real encrypted history and the
// loopback stand-in of the account service, with another process taking and dropping the
// history's SQLite lock.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "storage/db.h"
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
using std::chrono::milliseconds;
using std::chrono::seconds;
using testing::DatabaseHeldElsewhere;
using testing::HeadlessProcess;
using testing::is_state;

// How long a command the main thread answers may take while the history is held. A main thread
// that waited on the history took at least the engine's busy timeout of 5 s for each read, and
// more behind work that waited.
constexpr milliseconds ANSWER_BOUND{4'000};
// How long a stop may take to show: it is decided on the main thread at once.
constexpr milliseconds STOP_BOUND{10'000};

bool answers(const json& line, int id) {
  return line.is_object() && line.contains("id") && line["id"] == id &&
         (line.contains("ok") || line.contains("err"));
}

// The program, one test's history and the calls that drive it.
class HeldHistory {
 public:
  HeldHistory()
      : speech_(testing::make_speech_wav(dir_.path())),
        app_({.args = {"--headless", "--api-base", stub_.base_url()},
              .env = {{"TARNWICK_SELF_TEST", std::nullopt}}}),
        calls_(app_) {}

  // Ready, signed in anonymously, with the speech file as the microphone's next recording.
  void start() {
    ASSERT_TRUE(testing::is_ready_line(app_.next())) << app_.stderr_text();
    calls_.invoke("ensure_anonymous_session", {{"force", false}});
    feed();
  }
  void feed() { calls_.control("microphone.feed", {{"wav", speech_.string()}}); }

  fs::path history() const { return home_.data_dir() / "tarnwick.db"; }
  HeadlessProcess& app() { return app_; }
  testing::HeadlessCalls& calls() { return calls_; }

  // Sends a call of its own numbering without waiting; gives its id.
  int send(json message) {
    message["id"] = ++own_ids_;
    app_.send(message);
    return own_ids_;
  }
  int send_invoke(std::string_view command, json args = json::object()) {
    return send({{"invoke", command}, {"args", std::move(args)}});
  }
  // The answer to the call `id` when it came, or comes, within `bound`.
  std::optional<json> answer_within(int id, milliseconds bound) {
    for (const auto& line : app_.seen()) {
      if (answers(line, id)) return line;
    }
    return app_.wait_for([id](const json& line) { return answers(line, id); }, bound);
  }
  // Whether a line after the first `from` seen matches, or one does within `bound`.
  bool seen_since_or_within(std::size_t from, const std::function<bool(const json&)>& match,
                            milliseconds bound) {
    const auto& seen = app_.seen();
    for (std::size_t i = from; i < seen.size(); ++i) {
      if (match(seen[i])) return true;
    }
    return app_.wait_for(match, bound).has_value();
  }
  // The newest row, read through the main thread once no try that began while the history was
  // held is still under way (the main thread answers the in-use text meanwhile).
  json last_row() {
    for (int asked = 0; asked < 100; ++asked) {
      const auto answer =
          answer_within(send_invoke("get_last_transcript"), HeadlessProcess::PATIENCE);
      if (!answer || answer->contains("ok")) return answer ? (*answer)["ok"] : json();
      (void)app_.wait_for([](const json&) { return false; }, milliseconds(100));
    }
    return json();
  }
  // Waits until the whole speech was recorded.
  void record_speech() {
    const auto readings = testing::level_readings_for(speech_);
    const auto heard = [&] {
      return static_cast<std::size_t>(std::ranges::count_if(
          app_.seen(), [](const json& line) { return testing::is_event(line, "audio-level"); }));
    };
    const std::size_t before = heard();
    while (heard() < before + readings) {
      ASSERT_TRUE(app_.wait_for([](const json& line) {
        return testing::is_event(line, "audio-level");
      })) << app_.stderr_text();
    }
  }

 private:
  testing::ScopedHome home_;
  testing::TempDir dir_;
  testing::AccountServiceStub stub_;
  fs::path speech_;
  HeadlessProcess app_;
  testing::HeadlessCalls calls_;
  int own_ids_ = 100'000;
};

bool waits_for_history(const json& line) {
  return testing::is_event(line, "dictation:state") &&
         line["payload"]["message"] == storage::db_wait::IN_USE_WAITING;
}

// Pressed while the start waits for a history another program holds, the stop ends the capture
// at once, the phase leaves Starting for Transcribing, and the dictation is pasted once the
// history is free: the app never goes on listening after the stop.
TEST(HistoryHeld, AStopWhileTheStartWaitsForTheHistoryEndsTheCaptureAndIsPastedOnceFree) {
  HeldHistory held;
  ASSERT_NO_FATAL_FAILURE(held.start());
  auto& app = held.app();
  std::optional<DatabaseHeldElsewhere> other(std::in_place, held.history());

  held.calls().press_shortcut();
  ASSERT_TRUE(app.seen_or_wait_for(waits_for_history)) << app.stderr_text();
  ASSERT_NO_FATAL_FAILURE(held.record_speech());
  const std::size_t before_stop = app.seen().size();
  held.calls().press_shortcut();
  ASSERT_TRUE(held.seen_since_or_within(
      before_stop, [](const json& line) { return is_state(line, "transcribing"); }, STOP_BOUND))
      << app.stderr_text();
  // The capture has ended: no level reading comes once the stop was shown, however long the
  // history stays held.
  const std::size_t stopped_at = app.seen().size();
  (void)app.wait_for([](const json&) { return false; }, milliseconds(1'500));
  const auto& seen = app.seen();
  EXPECT_LE(std::count_if(seen.begin() + static_cast<std::ptrdiff_t>(stopped_at), seen.end(),
                          [](const json& line) { return testing::is_event(line, "audio-level"); }),
            2);
  other.reset();

  ASSERT_TRUE(app.seen_or_wait_for([](const json& line) { return is_state(line, "pasted"); }))
      << app.stderr_text();
  EXPECT_EQ(held.calls().control("clipboard.read"), "hello world");
  const auto row = held.calls().invoke("get_last_transcript");
  EXPECT_EQ(row["status"], "complete") << row.dump();
  for (const auto& line : app.seen()) {
    EXPECT_FALSE(is_state(line, "listening")) << line.dump();
    EXPECT_FALSE(is_state(line, "error")) << line.dump();
  }
  app.close_input();
  EXPECT_EQ(app.wait_exit(), 0);
}

// While another program holds the history and work waits for it (a dictation's start, deletions
// sent by the page), every command the main thread answers answers at once: those that read the
// history with the in-use text, the others as ever.
TEST(HistoryHeld, TheMainThreadAnswersAtOnceWhileWorkWaitsForTheHistory) {
  HeldHistory held;
  ASSERT_NO_FATAL_FAILURE(held.start());
  auto& app = held.app();
  DatabaseHeldElsewhere other(held.history());
  held.calls().press_shortcut();
  for (int deletion = 0; deletion < 8; ++deletion) {
    held.send_invoke("delete_transcript", {{"id", deletion + 1}, {"sessionId", "gone"}});
  }
  ASSERT_TRUE(app.seen_or_wait_for(waits_for_history)) << app.stderr_text();

  const json paging = {{"limit", 20}, {"offset", 0}};
  struct Case {
    const char* command;
    json args;
    bool reads_history;
  };
  const Case cases[] = {
      {"get_settings", json::object(), false},
      {"get_dictation_state", json::object(), false},
      {"get_transcript_history", paging, true},
      {"search_transcripts", {{"query", "hello"}, {"limit", 20}, {"offset", 0}}, true},
      {"get_transcript_count", json::object(), true},
      {"get_last_transcript", json::object(), true},
      {"copy_last_transcript", json::object(), true},
      {"get_dashboard_stats", json::object(), true},
      {"get_stats_months", json::object(), true},
      {"get_settings", json::object(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const int id = held.send_invoke(c.command, c.args);
    const auto answer = held.answer_within(id, ANSWER_BOUND);
    ASSERT_TRUE(answer) << "no answer within the bound";
    if (c.reads_history) {
      EXPECT_EQ(answer->value("err", ""), storage::db::IN_USE_ERROR);
    } else {
      EXPECT_TRUE(answer->contains("ok")) << answer->dump();
    }
  }
  other.release();
  app.close_input();
  EXPECT_EQ(app.wait_exit(), 0);
}

// The main window's Stop while another program holds the history: the stopped recording is saved
// off the main thread, which answers meanwhile, once the history is free, and the command answers
// then.
TEST(HistoryHeld, StopAndSaveWaitsForTheHistoryOffTheMainThread) {
  HeldHistory held;
  ASSERT_NO_FATAL_FAILURE(held.start());
  auto& app = held.app();
  held.calls().press_shortcut();
  ASSERT_TRUE(app.seen_or_wait_for([](const json& line) { return is_state(line, "listening"); }))
      << app.stderr_text();
  ASSERT_NO_FATAL_FAILURE(held.record_speech());
  std::optional<DatabaseHeldElsewhere> other(std::in_place, held.history());

  const int save = held.send_invoke("stop_and_save_dictation");
  const int settings = held.send_invoke("get_settings");
  const auto answered = held.answer_within(settings, ANSWER_BOUND);
  ASSERT_TRUE(answered) << "the main thread did not answer while the save waited";
  EXPECT_TRUE(answered->contains("ok"));
  EXPECT_TRUE(app.seen_or_wait_for([](const json& line) { return is_state(line, "idle"); }));
  other.reset();

  const auto saved = held.answer_within(save, HeadlessProcess::PATIENCE);
  ASSERT_TRUE(saved);
  EXPECT_EQ((*saved)["ok"], nullptr) << saved->dump();
  const auto row = held.calls().invoke("get_last_transcript");
  EXPECT_EQ(row["status"], "stopped") << row.dump();
  EXPECT_TRUE(row["audioPath"].is_string()) << row.dump();
  app.close_input();
  EXPECT_EQ(app.wait_exit(), 0);
}

// A review edit while another program only reads the history waits for the reader and is stored,
// instead of failing with the in-use text and losing the edit.
TEST(HistoryHeld, AReviewEditBesideAReaderElsewhereWaitsAndIsStored) {
  HeldHistory held;
  ASSERT_NO_FATAL_FAILURE(held.start());
  auto& app = held.app();
  auto settings = held.calls().invoke("get_settings");
  settings["autoPaste"] = false;
  held.calls().invoke("save_settings_cmd", {{"settings", settings}});
  held.calls().press_shortcut();
  ASSERT_TRUE(app.seen_or_wait_for([](const json& line) { return is_state(line, "listening"); }))
      << app.stderr_text();
  ASSERT_NO_FATAL_FAILURE(held.record_speech());
  held.calls().press_shortcut();
  const auto review =
      app.wait_for([](const json& line) { return testing::is_event(line, "transcript:review"); });
  ASSERT_TRUE(review) << app.stderr_text();
  const auto id = (*review)["payload"]["id"];

  std::optional<DatabaseHeldElsewhere> reader(std::in_place, held.history(),
                                              DatabaseHeldElsewhere::Hold::Reading);
  const int edit =
      held.send({{"invoke", "update_review_transcript"},
                 {"window", "review"},
                 {"args", {{"id", id}, {"text", "edited while another program read"}}}});
  // Longer than the engine's busy timeout, after which the edit used to fail.
  (void)app.wait_for([](const json&) { return false; }, milliseconds(6'000));
  reader.reset();

  const auto answered = held.answer_within(edit, HeadlessProcess::PATIENCE);
  ASSERT_TRUE(answered);
  ASSERT_TRUE(answered->contains("ok")) << answered->dump();
  const auto row = held.calls().invoke("get_last_transcript");
  EXPECT_EQ(row["finalText"], "edited while another program read") << row.dump();
  app.close_input();
  EXPECT_EQ(app.wait_exit(), 0);
}

// Before the ready line: a dialog's answer is answered alone, and the lines held for the ready
// line wait for it; beyond the bound, held input is refused with a clear message.
TEST(HistoryHeld, InputBeforeTheReadyLineWaitsForItAndIsBounded) {
  testing::ScopedHome home;
  testing::AccountServiceStub stub;
  {
    HeadlessProcess first({.args = {"--headless", "--api-base", stub.base_url()},
                           .env = {{"TARNWICK_SELF_TEST", std::nullopt}}});
    ASSERT_TRUE(testing::is_ready_line(first.next())) << first.stderr_text();
    first.close_input();
    ASSERT_EQ(first.wait_exit(), 0);
  }
  std::optional<DatabaseHeldElsewhere> other(std::in_place, home.data_dir() / "tarnwick.db");
  HeadlessProcess app({.args = {"--headless", "--api-base", stub.base_url()},
                       .env = {{"TARNWICK_SELF_TEST", std::nullopt}}});
  ASSERT_TRUE(app.wait_for([](const json& line) { return line.contains("dialog"); }))
      << app.stderr_text();

  app.send({{"id", 1}, {"control", "shortcut.press"}});
  app.send({{"id", 2}, {"control", "dialog.answer"}, {"button", "OK"}});
  ASSERT_TRUE(app.wait_for([](const json& line) { return answers(line, 2); }));
  // Lines past the bound of held input: the first of them is refused.
  const std::string padding(64 * 1024, ' ');
  const int lines = static_cast<int>(5 * 1024 * 1024 / padding.size());
  for (int line = 0; line < lines; ++line) {
    app.send_line(R"({"id":)" + std::to_string(10 + line) + R"(,"control":"clipboard.read")" +
                  padding + "}");
  }
  const auto refused =
      app.wait_for([](const json& line) { return line.contains("err") && line.contains("id"); });
  ASSERT_TRUE(refused) << app.stderr_text();
  EXPECT_EQ((*refused)["err"],
            "TarnWick is still starting and already holds 4 MiB of input for "
            "when it is ready; this line was refused. Send it again after the "
            "ready line.");
  other.reset();

  ASSERT_TRUE(app.seen_or_wait_for([](const json& line) { return testing::is_ready_line(line); }))
      << app.stderr_text();
  ASSERT_TRUE(app.seen_or_wait_for([](const json& line) { return answers(line, 1); }));
  bool ready = false;
  for (const auto& line : app.seen()) {
    ready = ready || testing::is_ready_line(line);
    if (answers(line, 1)) {
      EXPECT_TRUE(ready) << "a held line was answered before the ready line";
      EXPECT_TRUE(line.contains("ok")) << line.dump();
    }
  }
  app.close_input();
  EXPECT_EQ(app.wait_exit(), 0);
}

// Another process takes and drops the history's lock at moments a seed picks, across dictations
// ended by a stop or by stop-and-save, while the page asks the main thread for the history. After
// each step: every stop was heard, every main-thread command answered while the lock was held, and
// each dictation's reported end matches its row. A seed that fails is kept in the list below.
TEST(HistoryHeld, SeededHoldsAcrossDictationsKeepStopsAnswersAndEndsTrue) {
  constexpr int DICTATIONS = 3;
  for (const uint32_t seed : {7u, 2024u}) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    const auto chance = [&](int percent) {
      return std::uniform_int_distribution<int>(0, 99)(random) < percent;
    };
    HeldHistory held;
    ASSERT_NO_FATAL_FAILURE(held.start());
    auto& app = held.app();
    std::optional<DatabaseHeldElsewhere> other;
    // Takes or drops the lock as the seed says; the page then asks the main thread for the
    // history, which must answer at once whether it is held or not.
    const auto step = [&](const char* where) {
      SCOPED_TRACE(where);
      if (chance(50)) {
        if (other) {
          other.reset();
        } else {
          other.emplace(held.history(), DatabaseHeldElsewhere::Hold::Writing,
                        DatabaseHeldElsewhere::Take::WhenFree);
        }
      }
      const int asked = held.send_invoke("get_transcript_count");
      const auto answer = held.answer_within(asked, ANSWER_BOUND);
      ASSERT_TRUE(answer) << "the main thread did not answer at once";
      // Just after the lock was dropped, a try that began while it was held may still be under
      // way: the main thread, which never waits behind it, may still answer the in-use text.
      if (other || !answer->contains("ok")) {
        EXPECT_EQ(answer->value("err", ""), storage::db::IN_USE_ERROR) << answer->dump();
      }
    };
    for (int dictation = 0; dictation < DICTATIONS; ++dictation) {
      SCOPED_TRACE(::testing::Message() << "dictation " << dictation);
      held.feed();
      ASSERT_NO_FATAL_FAILURE(step("before the start"));
      const std::size_t began = app.seen().size();
      held.calls().press_shortcut();
      ASSERT_NO_FATAL_FAILURE(step("during the start"));
      ASSERT_NO_FATAL_FAILURE(held.record_speech());
      ASSERT_NO_FATAL_FAILURE(step("while recording"));
      // Stop-and-save is the main window's, which offers it once the dictation listens.
      const bool listening =
          std::any_of(app.seen().begin() + static_cast<std::ptrdiff_t>(began), app.seen().end(),
                      [](const json& line) { return is_state(line, "listening"); });
      const bool save = chance(40) && listening;
      const std::size_t stopped = app.seen().size();
      std::optional<int> save_call;
      if (save) {
        save_call = held.send_invoke("stop_and_save_dictation");
      } else {
        held.calls().press_shortcut();
      }
      // The stop is heard whatever the history does: the dictation leaves its recording phases.
      ASSERT_TRUE(held.seen_since_or_within(
          stopped,
          [&](const json& line) {
            return is_state(line, save ? "idle" : "transcribing") || is_state(line, "error");
          },
          STOP_BOUND))
          << app.stderr_text();
      ASSERT_NO_FATAL_FAILURE(step("after the stop"));
      other.reset();
      // The end, once the history is free.
      const auto ended = [&](const json& line) {
        return is_state(line, "pasted") || is_state(line, "error") ||
               (save && is_state(line, "idle"));
      };
      ASSERT_TRUE(held.seen_since_or_within(stopped, ended, HeadlessProcess::PATIENCE))
          << app.stderr_text();
      if (save_call) {
        ASSERT_TRUE(held.answer_within(*save_call, HeadlessProcess::PATIENCE));
      }
      ASSERT_TRUE(held.seen_since_or_within(
          stopped, [](const json& line) { return is_state(line, "idle"); },
          HeadlessProcess::PATIENCE));
      bool pasted = false, failed = false;
      for (std::size_t i = began; i < app.seen().size(); ++i) {
        pasted = pasted || is_state(app.seen()[i], "pasted");
        failed = failed || is_state(app.seen()[i], "error");
        EXPECT_FALSE(i >= stopped && is_state(app.seen()[i], "listening")) << "listened on";
      }
      const auto row = held.last_row();
      ASSERT_TRUE(row.is_object()) << row.dump();
      if (save) {
        EXPECT_EQ(row["status"], "stopped") << row.dump();
      } else {
        EXPECT_EQ(pasted, row["status"] == "complete") << row.dump();
        EXPECT_NE(pasted, failed) << row.dump();
      }
    }
    app.close_input();
    EXPECT_EQ(app.wait_exit(), 0);
  }
}

}  // namespace
}  // namespace tarnwick
