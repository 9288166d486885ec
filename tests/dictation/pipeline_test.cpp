// The pipeline after stop on a real transcription session against the loopback account stand-in,
// with a real history and the paste stand-ins; the panels are fakes unless a test asks for the real
// ones.

#include "dictation/pipeline.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "audio/recorder/session_names.h"
#include "auth/session.h"
#include "commands/review.h"
#include "dictation_harness.h"
#include "services/streaming_transcript.h"
#include "services/streaming_transcript/resume.h"
#include "services/streaming_transcript/unnamed_recordings.h"
#include "storage/db.h"
#include "storage/db_recovery.h"
#include "storage/recordings.h"
#include "storage/settings.h"
#include "support/account_test_bed.h"
#include "support/db_files.h"
#include "support/wav_files.h"

namespace tarnwick::dictation::pipeline {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using audio::recorder::SpeechVerdict;
using commands::review::NOT_IN_HISTORY;
using nlohmann::json;
using services::streaming_transcript::StreamingTranscriptHandle;
using state::DictationEvent;
using state::DictationPhase;
using text::focus::DictationSink;

constexpr const char* SESSION = "0f1e2d3c-4b5a-4968-8776-5a4b3c2d1e0f";
constexpr pid_t EDITOR = 4242;
// The events that tell the user how a dictation ended, as the tests compare them.
const std::set<std::string> OUTCOME_EVENTS = {"dictation:state", "notch:copied",
                                              "transcript:review", "onboarding:transcript"};

class PipelineTest : public ::testing::Test {
 protected:
  // With `real_panels`, the program's own panels on the stand-in display.
  explicit PipelineTest(bool real_panels = false) {
    bed_.sign_in("ann@example.com");
    root_ = auth::session::active_data_root(app());
    bed_.test.use_history(
        storage::db::Database::open(root_ / "tarnwick.db", app().platform().keychain).value());
    app().manage(std::make_shared<backends::DictationBackends>(testing::fake_backends(world_)));
    if (!real_panels) panels::register_panels(app(), testing::fake_panels(world_));
    fs::create_directories(root_ / "History" / "RecordingSessions" / SESSION);
    // The setup wizard's window, which is made when the wizard opens.
    app().windows().create({.label = "onboarding", .title = "Setup", .url = "index.html"});
    // The stop has happened: the session shows Transcribing.
    auto guard = bed_.test.state().dictation.lock();
    for (auto event : {DictationEvent::Start, DictationEvent::Started, DictationEvent::Stop}) {
      (*guard)->transition(event);
    }
  }

  shell::App& app() { return bed_.app(); }
  storage::db::Database& db() { return *bed_.test.state().db(); }

  // A session that was handed one segment of `verdict` and whose recording has ended.
  // Events are recorded from here on.
  StreamingTranscriptHandle finished_session(SpeechVerdict verdict) {
    return std::move(recording_session(verdict).handle);
  }
  // The same while the recording goes on: it ends when `segments` is dropped.
  struct Recording {
    StreamingTranscriptHandle handle;
    audio::recorder::SegmentSender segments;
  };
  Recording recording_session(SpeechVerdict verdict) {
    bed_.test.pages().clear();
    auto channel = audio::recorder::make_segment_channel();
    auto handle = services::streaming_transcript::start(app(), settings_, SESSION,
                                                        std::move(channel.receiver), [] {});
    EXPECT_TRUE(handle) << handle.error();
    const auto path = root_ / "History" / "RecordingSessions" / SESSION / "segment-000000.wav";
    testing::write_pcm16_wav(path, std::vector<int16_t>(1600, 300), 1, 16000);
    EXPECT_TRUE(channel.sender.send({path, 12.0, 0, verdict}));
    return {std::move(*handle), std::move(channel.sender)};
  }
  void use_settings(bool auto_paste, std::string output_language = "same") {
    settings_.auto_paste = auto_paste;
    settings_.output_language = std::move(output_language);
    ASSERT_TRUE(storage::settings::save_settings(app(), settings_).has_value());
  }
  std::expected<void, std::string> run(StreamingTranscriptHandle handle,
                                       std::optional<DictationSink> sink) {
    return process_streaming_transcript(app(), settings_, std::move(sink), std::move(handle));
  }
  DictationSink editor_sink() {
    auto& accessibility = bed_.test.accessibility();
    accessibility.focus_element_of(EDITOR);
    auto element = accessibility.copy_focused_element(*accessibility.create_system_wide()).value();
    return DictationSink::external(
        {"com.example.editor",
         text::ax::macos::FocusedElement(app().platform().accessibility, std::move(element)),
         EDITOR});
  }

  // The outcome events since the session began: "dictation:state" as "state:<phase>", the others by
  // name.
  std::vector<std::string> outcome() {
    std::vector<std::string> seen;
    for (const auto& event : bed_.test.pages().events()) {
      if (!OUTCOME_EVENTS.contains(event.name)) continue;
      seen.push_back(event.name == "dictation:state"
                         ? "state:" + event.payload["state"].get<std::string>()
                         : event.name);
    }
    return seen;
  }
  std::optional<int64_t> pending_review() {
    const auto& pending = **bed_.test.state().pending_review.lock();
    return pending ? std::optional(pending->transcript_id) : std::nullopt;
  }
  DictationPhase phase() { return (*bed_.test.state().dictation.lock())->phase(); }

  testing::AccountTestBed bed_;
  fs::path root_;
  storage::models::StoredAppSettings settings_;
  std::shared_ptr<testing::DictationWorld> world_ = std::make_shared<testing::DictationWorld>();
};

TEST_F(PipelineTest, ACompleteTranscriptIsPastedThenOpenedForReview) {
  use_settings(/*auto_paste=*/false);
  auto handle = finished_session(SpeechVerdict::Detected);
  const auto id = handle.transcript_id();

  ASSERT_TRUE(run(std::move(handle), DictationSink::in_app("main")).has_value());

  EXPECT_EQ(outcome(),
            (std::vector<std::string>{"state:cleaning", "state:pasting", "notch:copied",
                                      "state:pasted", "transcript:review", "state:idle"}));
  EXPECT_EQ(bed_.test.clipboard().read_text().value(), "hello world");
  const auto review = bed_.test.pages().events_named("transcript:review").at(0);
  EXPECT_EQ(review.target, "review");
  EXPECT_EQ(review.payload, (json{{"id", id},
                                  {"text", "hello world"},
                                  {"wordCount", 2},
                                  {"durationSecs", 12.0},
                                  {"tone", "natural"},
                                  {"language", "en"}}));
  EXPECT_EQ(bed_.test.pages().events_named("notch:copied").at(0).target, "notch");
  EXPECT_EQ(pending_review(), id);
  EXPECT_EQ(phase(), DictationPhase::Idle);
  EXPECT_EQ(db().get_transcript(id).value()->status, "complete");
}

TEST_F(PipelineTest, NoReviewWithAutoPasteOrForTheSetupWizardsDemo) {
  struct Case {
    const char* name;
    bool auto_paste;
    std::optional<std::string> window;
    std::vector<std::string> outcome;
  };
  const Case cases[] = {
      {"auto-paste", true, "main", {"state:pasting", "notch:copied", "state:pasted", "state:idle"}},
      {"setup wizard",
       false,
       "onboarding",
       {"state:pasting", "onboarding:transcript", "notch:copied", "state:pasted", "state:idle"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    use_settings(c.auto_paste);
    auto handle = finished_session(SpeechVerdict::Detected);
    {  // the next dictation, stopped
      auto guard = bed_.test.state().dictation.lock();
      for (auto event : {DictationEvent::Start, DictationEvent::Started, DictationEvent::Stop}) {
        (*guard)->transition(event);
      }
    }

    ASSERT_TRUE(run(std::move(handle), DictationSink::in_app(c.window)).has_value());

    auto seen = outcome();
    std::erase(seen, "state:cleaning");
    EXPECT_EQ(seen, c.outcome);
    EXPECT_EQ(pending_review(), std::nullopt);
    EXPECT_EQ(world_->review_panel_shows, 0);
  }
  EXPECT_EQ(bed_.test.pages().events_named("onboarding:transcript").at(0).payload,
            (json{{"text", "hello world"}}));
}

TEST_F(PipelineTest, ANewerDictationKeepsItsSessionWhileTheReviewOpens) {
  use_settings(/*auto_paste=*/false, "de");
  world_->on_review_panel_show = [&] {
    (*bed_.test.state().dictation.lock())->transition(DictationEvent::Start);
  };

  ASSERT_TRUE(run(finished_session(SpeechVerdict::Detected), std::nullopt).has_value());

  EXPECT_EQ(outcome().back(), "transcript:review");
  EXPECT_EQ(bed_.test.pages().events_named("transcript:review").at(0).payload["language"], "de");
  EXPECT_EQ(phase(), DictationPhase::Starting);
  EXPECT_EQ(bed_.test.logs()
                .matching("dictation sink missing at paste time — defaulting to InApp "
                          "(no external paste)")
                .size(),
            1u);
}

TEST_F(PipelineTest, ANewerDictationThatTookTheSessionIsNotToldPasted) {
  use_settings(/*auto_paste=*/true);
  auto handle = finished_session(SpeechVerdict::Detected);
  // The user force-stopped this dictation and began another while the text was on its way.
  app().events().listen("dictation:state", [&](const shell::Event& event) {
    if (event.payload["state"] != "pasting") return;
    auto guard = bed_.test.state().dictation.lock();
    for (auto event :
         {DictationEvent::ForceReset, DictationEvent::Start, DictationEvent::Started}) {
      (*guard)->transition(event);
    }
  });

  ASSERT_TRUE(run(std::move(handle), DictationSink::in_app("main")).has_value());

  auto seen = outcome();
  std::erase(seen, "state:cleaning");
  EXPECT_EQ(seen, (std::vector<std::string>{"state:pasting", "notch:copied"}));
  EXPECT_EQ(phase(), DictationPhase::Listening);
}

TEST_F(PipelineTest, WithoutAccessibilityTheTextStaysOnTheClipboard) {
  use_settings(/*auto_paste=*/true);

  EXPECT_EQ(run(finished_session(SpeechVerdict::Detected), editor_sink()).error(),
            "Accessibility permission required. Text copied to clipboard.");

  EXPECT_EQ(bed_.test.clipboard().read_text().value(), "hello world");
  EXPECT_EQ(outcome(), (std::vector<std::string>{"state:cleaning", "state:pasting"}));
}

TEST_F(PipelineTest, ASessionWithoutACompleteTranscriptGivesTheTextToShow) {
  use_settings(/*auto_paste=*/false);
  struct Case {
    const char* name;
    std::function<StreamingTranscriptHandle()> session;
    const char* error;
  };
  const Case cases[] = {
      {"only silence", [&] { return finished_session(SpeechVerdict::Silence); },
       "No speech was detected. Your recording is saved and can be transcribed anyway from "
       "Transcripts."},
      {"a part that never got through",
       [&] {
         for (int attempt = 0; attempt < 4; ++attempt) {
           bed_.stub.script("POST", "/v1/transcribe", testing::Reply::text(500, "down"));
         }
         auto handle = finished_session(SpeechVerdict::Detected);
         // Each failed attempt but the last is followed by a wait (1, 3, then 10 s).
         for (std::size_t attempt = 1; attempt < 4; ++attempt) {
           EXPECT_TRUE(bed_.stub.wait_for_requests("POST", "/v1/transcribe", attempt));
           bed_.clock->wait_for_sleepers(1);
           bed_.clock->advance(10s);
         }
         return handle;
       },
       "Waiting for a connection. Your recording and completed transcript text are safe."},
      {"no result at all",
       [&] {
         // A handle whose channels went with a move: its session can never answer it.
         auto handle = finished_session(SpeechVerdict::Detected);
         auto taken = std::move(handle);
         std::move(taken).cancel();
         return handle;
       },
       "Transcription stopped unexpectedly"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c.session(), DictationSink::in_app("main")).error(), c.error);
    EXPECT_EQ(bed_.test.pages().events_named("notch:copied").size(), 0u);
    EXPECT_EQ(bed_.test.clipboard().read_text().value(), std::nullopt);
  }
}

// The history, opened as at start-up, is found damaged while a dictation runs: it is set aside and
// the user told, and the dictation goes on into the fresh history from its recording.
class PipelineDamagedHistoryTest : public PipelineTest {
 protected:
  PipelineDamagedHistoryTest() {
    bed_.test.use_history(
        storage::db_recovery::open_and_notify(app(), root_ / "tarnwick.db").value());
    services::streaming_transcript::resume_after_set_asides(app(), db());
  }

  // Overwrites the history's first page in place, under the open connection. A connection notices
  // that the file changed by that page; the pages it read before stay in its cache.
  void damage_history() { testing::damage_first_page(root_ / "tarnwick.db"); }
  // Waits up to 10 s for the session to have stored part 0 as transcribed.
  bool part_transcribed(int64_t id) {
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < give_up) {
      auto parts = db().list_transcript_parts(id);
      if (parts && !parts->empty() && parts->front().status == "complete") return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
  std::vector<fs::path> set_aside_files() {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(root_)) {
      if (entry.path().filename().string().starts_with("tarnwick.db.unreadable-")) {
        found.push_back(entry.path());
      }
    }
    return found;
  }
  // Damages the history and has it found so: it is set aside as an operation of the app would
  // have it.
  void damage_and_set_aside_history() {
    damage_history();
    ASSERT_FALSE(db().count_transcripts().has_value());
  }
  // Sets the history aside once, when the transcript `id` is first announced complete: after its
  // text was stored. The flag turns true then.
  std::shared_ptr<std::atomic<bool>> set_aside_history_once_complete(int64_t id) {
    auto damaged = std::make_shared<std::atomic<bool>>(false);
    app().events().listen("transcript:updated", [this, id, damaged](const shell::Event&) {
      auto row = db().get_transcript(id);
      if (!row || !*row || (*row)->status != "complete" || damaged->exchange(true)) return;
      damage_and_set_aside_history();
    });
    return damaged;
  }
  fs::path session_folder(std::string_view session_id) {
    return root_ / "History" / "RecordingSessions" / session_id;
  }
  // A recording session's folder holding one segment file of `name` with a second of sound.
  void plant_recording(std::string_view session_id, std::string_view name) {
    fs::create_directories(session_folder(session_id));
    testing::write_pcm16_wav(session_folder(session_id) / name, std::vector<int16_t>(1600, 300), 1,
                             16000);
  }
  std::size_t transcriptions() { return bed_.stub.requests("POST", "/v1/transcribe").size(); }
  // The text was delivered and stored, complete, in the fresh history, and the user was told
  // of each set-aside where the damaged history was kept.
  void expect_delivered_into_fresh_history(std::size_t cleanings = 1, std::size_t set_asides = 1) {
    std::vector<std::string> expected(cleanings, "state:cleaning");
    expected.insert(expected.end(), {"state:pasting", "notch:copied", "state:pasted",
                                     "transcript:review", "state:idle"});
    EXPECT_EQ(outcome(), expected);
    EXPECT_EQ(bed_.test.clipboard().read_text().value(), "hello world");
    const auto history = db().get_transcript_history(10, 0).value();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].status, "complete");
    EXPECT_EQ(history[0].final_text, "hello world");
    EXPECT_EQ(db().streaming_session_id(history[0].id).value(), SESSION);
    EXPECT_EQ(pending_review(), history[0].id);
    EXPECT_EQ(set_aside_files().size(), set_asides);
    const auto dialogs = bed_.test.pages().dialogs();
    ASSERT_EQ(dialogs.size(), set_asides);
    for (const auto& dialog : dialogs) {
      EXPECT_THAT(dialog["message"].get<std::string>(),
                  ::testing::HasSubstr("your previous history file was kept at:"));
    }
  }
};

TEST_F(PipelineDamagedHistoryTest, DamageFoundAtTheStartOfTranscribingStillDeliversTheText) {
  use_settings(/*auto_paste=*/false);
  auto [handle, segments] = recording_session(SpeechVerdict::Detected);
  ASSERT_TRUE(part_transcribed(handle.transcript_id()));
  damage_history();
  { auto ended = std::move(segments); }  // the recording ends; transcribing begins

  ASSERT_TRUE(run(std::move(handle), DictationSink::in_app("main")).has_value());

  expect_delivered_into_fresh_history();
}

TEST_F(PipelineDamagedHistoryTest, DamageFoundWhenTheCleanedTextIsSavedStillDeliversTheText) {
  use_settings(/*auto_paste=*/false);
  bed_.stub.script(
      "POST", "/v1/cleanup",
      testing::Reply::json(200, {{"text", "hello world"}, {"language", nullptr}}).meanwhile([this] {
        damage_history();
      }));
  auto handle = finished_session(SpeechVerdict::Detected);

  ASSERT_TRUE(run(std::move(handle), DictationSink::in_app("main")).has_value());

  // Cleaned again for the fresh row: the first clean-up's result went with the damaged file.
  expect_delivered_into_fresh_history(/*cleanings=*/2);
  EXPECT_EQ(bed_.stub.requests("POST", "/v1/cleanup").size(), 2u);
}

// Damage found again while the recording is carried into the fresh history carries it once more;
// the user is told of each set-aside, and the text arrives once.
TEST_F(PipelineDamagedHistoryTest, DamageFoundTwiceInOneDictationStillDeliversAndStoresTheText) {
  use_settings(/*auto_paste=*/false);
  for (int held = 0; held < 2; ++held) {
    bed_.stub.script(
        "POST", "/v1/transcribe",
        testing::Reply::json(200, {{"text", "hello world"}, {"language", "en"}}).meanwhile([this] {
          damage_history();
        }));
  }

  ASSERT_TRUE(run(finished_session(SpeechVerdict::Detected), DictationSink::in_app("main")));

  expect_delivered_into_fresh_history(/*cleanings=*/1, /*set_asides=*/2);
  EXPECT_EQ(transcriptions(), 3u);
}

// The history is found damaged after the dictation's text was stored in it: the text is delivered
// from the dictation as it is, and its recording (kept or not) is never sent again.
class PipelineDamagedAfterTextStoredTest : public PipelineDamagedHistoryTest,
                                           public ::testing::WithParamInterface<bool> {};

TEST_P(PipelineDamagedAfterTextStoredTest, DeliversTheTextOnceAndUploadsItsRecordingOnce) {
  settings_.keep_audio_recordings = GetParam();
  use_settings(/*auto_paste=*/false);
  auto handle = finished_session(SpeechVerdict::Detected);
  const auto id = handle.transcript_id();
  const auto damaged = set_aside_history_once_complete(id);

  ASSERT_TRUE(run(std::move(handle), DictationSink::in_app("main")));
  services::streaming_transcript::resume_interrupted(app());  // the next start
  app().runtime().wait_idle_for_testing();

  EXPECT_TRUE(damaged->load());
  EXPECT_EQ(set_aside_files().size(), 1u);
  EXPECT_EQ(bed_.test.clipboard().read_text().value(), "hello world");
  EXPECT_EQ(bed_.test.pages().events_named("transcript:review").size(), 1u);
  EXPECT_EQ(transcriptions(), 1u);
  EXPECT_EQ(db().count_transcripts().value(), 0);  // its row went with the history set aside
  EXPECT_EQ(fs::exists(session_folder(SESSION) / "segment-000000.wav"), GetParam());
}

INSTANTIATE_TEST_SUITE_P(RecordingsKeptOrNot, PipelineDamagedAfterTextStoredTest,
                         ::testing::Bool());

// The review panel opened on a text whose row went with a history set aside after the text was
// stored: the fresh history gives its id to another dictation's row, which the panel's actions
// never read, change or send.
TEST_F(PipelineDamagedHistoryTest, AReviewOfARowSetAsideNeverTouchesTheFreshRowOfItsId) {
  use_settings(/*auto_paste=*/false);
  auto handle = finished_session(SpeechVerdict::Detected);
  const auto id = handle.transcript_id();
  const auto damaged = set_aside_history_once_complete(id);
  ASSERT_TRUE(run(std::move(handle), DictationSink::in_app("main")));
  app().runtime().wait_idle_for_testing();
  ASSERT_TRUE(damaged->load());
  ASSERT_EQ(pending_review(), id);
  // The next dictation, in the fresh history, whose row has the same id.
  const auto other = db().create_streaming_transcript("7c6b5a49-next").value().id;
  ASSERT_EQ(other, id);
  ASSERT_TRUE(db().add_transcript_part(other, 0, "segment-000000.wav", 3.0, "ab", "detected"));
  ASSERT_TRUE(db().complete_transcript_part(other, 0, "the next dictation", "en"));
  ASSERT_TRUE(db().finalize_streaming_transcript_text(
      other, "The next dictation.", storage::db::Translated::No, std::nullopt, std::nullopt));
  const auto before = db().get_transcript(other).value().value();
  bed_.test.pages().clear();

  const struct {
    const char* command;
    json args;
    std::string error;
  } cases[] = {
      {"get_pending_review", json::object(), "Pending transcript not found"},
      {"update_review_transcript", {{"id", id}, {"text", "edited"}}, NOT_IN_HISTORY},
      {"copy_review_transcript", {{"id", id}, {"text", "edited"}}, NOT_IN_HISTORY},
      {"paste_review_transcript", {{"id", id}, {"text", "edited"}}, NOT_IN_HISTORY},
      {"repolish_review_transcript",
       {{"id", id}, {"tone", "professional"}},
       "Transcript not found"},
      {"translate_review_transcript",
       {{"id", id}, {"text", "hello world"}, {"targetLanguage", "de"}},
       NOT_IN_HISTORY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(bed_.test.invoke(c.command, c.args), std::unexpected(c.error));
  }

  EXPECT_EQ(db().get_transcript(other).value().value(), before);
  EXPECT_TRUE(bed_.test.pages().events_named("transcript:updated").empty());
  EXPECT_TRUE(bed_.stub.requests("POST", "/v1/repolish").empty());
  EXPECT_TRUE(bed_.stub.requests("POST", "/v1/translate").empty());
  EXPECT_EQ(bed_.test.clipboard().read_text().value(), "hello world");
  // The words chosen in it are still the account's own.
  EXPECT_EQ(bed_.test.invoke("add_review_vocabulary", {{"term", "TarnWick"}}).value(), true);
}

// The history page still lists a row that went with a history set aside during a dictation: its
// delete, retry and clean-up by the row it read are refused, and the fresh history's row of that
// id (a later dictation's), its recording folder and its copy at the service stay as they are.
TEST_F(PipelineDamagedHistoryTest, AHistoryActionOnARowSetAsideNeverTouchesTheFreshRowOfItsId) {
  use_settings(/*auto_paste=*/false);
  auto handle = finished_session(SpeechVerdict::Detected);
  const auto id = handle.transcript_id();
  const json seen = {{"id", id}, {"sessionId", SESSION}};  // as the page read it
  const auto damaged = set_aside_history_once_complete(id);
  ASSERT_TRUE(run(std::move(handle), DictationSink::in_app("main")));
  app().runtime().wait_idle_for_testing();
  ASSERT_TRUE(damaged->load());
  // The next dictation, stopped and saved in the fresh history, whose row has the same id.
  const std::string next = "7c6b5a49-0000-4000-8000-00000000a11e";
  const auto other = db().create_streaming_transcript(next).value().id;
  ASSERT_EQ(other, id);
  plant_recording(next, "segment-000000.wav");
  ASSERT_TRUE(db().add_transcript_part(
      other, 0, (session_folder(next) / "segment-000000.wav").string(), 1.0, "ab", "detected"));
  ASSERT_TRUE(db().complete_transcript_part(other, 0, "the next dictation", "en"));
  ASSERT_TRUE(db().save_stopped_recording(other, 1.0, "History/RecordingSessions/" + next));
  const auto before = db().get_transcript(other).value().value();
  const auto requests = bed_.stub.requests().size();
  bed_.test.pages().clear();

  for (const char* command : {"cleanup_transcript", "retry_transcript", "delete_transcript"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(bed_.test.invoke(command, seen), std::unexpected(std::string(NOT_IN_HISTORY)));
  }

  EXPECT_EQ(db().get_transcript(other).value().value(), before);
  EXPECT_TRUE(fs::exists(session_folder(next) / "segment-000000.wav"));
  EXPECT_FALSE(storage::recordings::text_stored(session_folder(next)));
  EXPECT_TRUE(db().pending_transcription_deletions().value().empty());
  EXPECT_EQ(bed_.stub.requests().size(), requests);
  EXPECT_TRUE(bed_.test.pages().events_named("transcript:updated").empty());
}

// A recording that no row names (its row went with a history set aside, and a quit or a crash
// came before it had a new one) is taken up after the set-aside, or at the next start; the kept
// recording of a finished dictation whose row went the same way is left as it is.
TEST_F(PipelineDamagedHistoryTest, RecordingsNamedByNoRowAreFinishedAndFinishedOnesLeftAlone) {
  settings_.keep_audio_recordings = true;
  use_settings(/*auto_paste=*/false);
  ASSERT_TRUE(run(finished_session(SpeechVerdict::Detected), DictationSink::in_app("main")));
  const std::string cut_off_before = "6a7b8c9d-0000-4000-8000-00000000b4f0";
  const std::string cut_off_after = "6a7b8c9d-0000-4000-8000-0000000a4f7e";
  plant_recording(cut_off_before, "segment-000000.wav");

  damage_and_set_aside_history();
  app().runtime().wait_idle_for_testing();
  plant_recording(cut_off_after, "segment-000000.wav.partial");
  services::streaming_transcript::resume_interrupted(app());  // the next start
  app().runtime().wait_idle_for_testing();

  std::set<std::string> finished;
  const auto rows = db().get_transcript_history(10, 0).value();
  for (const auto& row : rows) {
    EXPECT_EQ(row.status, "complete");
    EXPECT_EQ(row.final_text, "hello world");
    finished.insert(db().streaming_session_id(row.id).value().value_or(""));
  }
  EXPECT_EQ(finished, (std::set<std::string>{cut_off_before, cut_off_after}));
  EXPECT_EQ(transcriptions(), 3u);
  EXPECT_TRUE(fs::exists(session_folder(SESSION) / "segment-000000.wav"));
}

// Without a connection the dictation cannot be finished now: its row and recording wait in the
// fresh history, where the next start takes them up.
TEST_F(PipelineDamagedHistoryTest, ADictationThatCannotBeFinishedNowIsResumedAtTheNextStart) {
  use_settings(/*auto_paste=*/false);
  auto [handle, segments] = recording_session(SpeechVerdict::Detected);
  ASSERT_TRUE(part_transcribed(handle.transcript_id()));
  damage_history();
  { auto ended = std::move(segments); }
  for (int attempt = 0; attempt < 4; ++attempt) {
    bed_.stub.script("POST", "/v1/transcribe", testing::Reply::text(500, "down"));
  }
  auto delivered = std::async(
      std::launch::async, [&] { return run(std::move(handle), DictationSink::in_app("main")); });
  for (std::size_t attempt = 2; attempt < 5; ++attempt) {
    ASSERT_TRUE(bed_.stub.wait_for_requests("POST", "/v1/transcribe", attempt));
    bed_.clock->wait_for_sleepers(1);
    bed_.clock->advance(10s);
  }

  EXPECT_EQ(delivered.get().error(), WAITING_FOR_CONNECTION);
  const auto waiting = db().get_transcript_history(10, 0).value();
  ASSERT_EQ(waiting.size(), 1u);
  EXPECT_EQ(waiting[0].status, "needs_attention");
  EXPECT_TRUE(waiting[0].error &&
              waiting[0].error->find("segment-000000.wav: ") != std::string::npos);
  EXPECT_EQ(db().unfinished_streaming_transcript_ids().value(),
            std::vector<int64_t>{waiting[0].id});

  services::streaming_transcript::resume_interrupted(app());
  app().runtime().wait_idle_for_testing();

  const auto resumed = db().get_transcript(waiting[0].id).value().value();
  EXPECT_EQ(resumed.status, "complete");
  EXPECT_EQ(resumed.final_text, "hello world");
}

// Damage found at every upload of one recording: it is carried into each fresh history as often
// as one recording may be taken up again, then kept unsent; later starts and set-asides send it no
// more.
TEST_F(PipelineDamagedHistoryTest, ARecordingIsSentABoundedNumberOfTimesWhileDamageRecurs) {
  use_settings(/*auto_paste=*/false);
  for (int damaged = 0; damaged < 8; ++damaged) {
    bed_.stub.script(
        "POST", "/v1/transcribe",
        testing::Reply::json(200, {{"text", "hello world"}, {"language", "en"}}).meanwhile([this] {
          damage_history();
        }));
  }

  const auto delivered =
      run(finished_session(SpeechVerdict::Detected), DictationSink::in_app("main"));
  services::streaming_transcript::resume_interrupted(app());  // the next start
  app().runtime().wait_idle_for_testing();
  damage_and_set_aside_history();
  app().runtime().wait_idle_for_testing();
  services::streaming_transcript::resume_interrupted(app());
  app().runtime().wait_idle_for_testing();

  EXPECT_FALSE(delivered.has_value());
  // Once as it was recorded, then once on each carry into a fresh history.
  EXPECT_EQ(transcriptions(), 1u + audio::recorder::MAX_TAKE_UPS);
  const auto kept = db().get_transcript_history(10, 0).value();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].status, "stopped");
  EXPECT_EQ(kept[0].error, services::streaming_transcript::taken_up_too_often_error());
  EXPECT_TRUE(fs::exists(session_folder(SESSION) / "segment-000000.wav"));
}

class PipelineReviewPanelTest : public PipelineTest {
 protected:
  PipelineReviewPanelTest() : PipelineTest(/*real_panels=*/true) {}

  // Whether the review window was visible as each "transcript:review" reached the pages.
  std::vector<bool> review_window_shown_on_arrival() {
    std::lock_guard lock(arrivals_mutex_);
    return arrivals_;
  }
  void watch_review_arrivals() {
    app().events().listen("transcript:review", [this](const shell::Event&) {
      const bool shown = app().windows().get("review")->visible;
      std::lock_guard lock(arrivals_mutex_);
      arrivals_.push_back(shown);
    });
  }

 private:
  std::mutex arrivals_mutex_;
  std::vector<bool> arrivals_;
};

TEST_F(PipelineReviewPanelTest, TheReviewWindowIsShownBeforeItsTranscriptReachesIt) {
  use_settings(/*auto_paste=*/false);
  watch_review_arrivals();

  ASSERT_TRUE(run(finished_session(SpeechVerdict::Detected), DictationSink::in_app("main")));

  ASSERT_TRUE(bed_.test.pages().wait_for("transcript:review"));
  EXPECT_EQ(review_window_shown_on_arrival(), std::vector<bool>{true});
}

TEST_F(PipelineReviewPanelTest, WithoutAPrimaryDisplayNoTranscriptIsSentForReview) {
  use_settings(/*auto_paste=*/false);
  bed_.test.screens().set({});

  ASSERT_TRUE(run(finished_session(SpeechVerdict::Detected), DictationSink::in_app("main")));

  EXPECT_EQ(outcome().back(), "state:idle");
  EXPECT_TRUE(bed_.test.pages().events_named("transcript:review").empty());
  EXPECT_EQ(bed_.test.logs()
                .matching("failed to show transcript review panel: primary monitor unavailable")
                .size(),
            1u);
  EXPECT_FALSE(app().windows().get("review")->visible);
}

}  // namespace
}  // namespace tarnwick::dictation::pipeline
