/*
 * Tests the review commands, which act on the single pending review held in the app state: reading
 * it, editing, copying or pasting its text, dismissing it, and adding a selected term to the
 * account's vocabulary. The fixture gives a TestApp the history database opened from DbFiles, fake
 * dictation backends and panels, and a launched editor whose focused element can serve as an
 * external paste target. Tests set the pending review directly under the state lock, then drive
 * commands by name through invoke, or call add_review_vocabulary directly. HookedClock lets a test
 * act in the middle of a paste, and a FIFO in place of the words file pauses a read so the words
 * lock can be observed.
 */
#include "commands/review.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <thread>
#include <utility>

#include "auth/session.h"
#include "base/error.h"
#include "dictation/dictation_harness.h"
#include "storage/db_wait.h"
#include "storage/settings.h"
#include "storage/words.h"
#include "support/db_files.h"
#include "support/eventually.h"
#include "support/held_database.h"
#include "support/stepping_clock.h"
#include "support/test_app.h"
#include "support/unresolved_data_folder.h"

namespace tarnwick::commands::review {
namespace {

using nlohmann::json;
using text::focus::DictationSink;

// Process id given both to the launched editor and to the external sink, so the focused element
// and the paste target belong to the same application.
constexpr pid_t EDITOR = 4242;
// Refusal given when no review is pending or the id sent is not the pending one.
constexpr const char* NOT_AWAITING = "This transcript is no longer awaiting review";

// A stepping clock that runs a hook once, inside the first wait after it is set: the moment a
// paste is under way.
class HookedClock final : public runtime::Clock {
 public:
  Instant now() const override { return inner_.now(); }
  std::chrono::system_clock::time_point utc_now() const override { return inner_.utc_now(); }
  // The hook is taken out under the mutex, so it runs at most once, and it runs outside the lock,
  // so it may set another hook or take other locks; the sleep itself is still delegated
  // afterwards.
  bool sleep_for(Duration duration, std::stop_token stop) override {
    std::function<void()> hook;
    {
      std::lock_guard lock(mutex_);
      hook = std::exchange(hook_, nullptr);
    }
    if (hook) hook();
    return inner_.sleep_for(duration, stop);
  }
  // Replaces any hook that has not run yet; only the most recent one fires.
  void on_next_sleep(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
  }

 private:
  testing::SteppingClock inner_;
  std::mutex mutex_;
  std::function<void()> hook_;
};

class ReviewCommands : public ::testing::Test {
 protected:
  // The app reads and writes history through the test's own database, so transcripts inserted
  // through files_ are the ones the review commands find.
  ReviewCommands() {
    test_.use_history(database_);
    test_.app().manage(
        std::make_shared<dictation::backends::DictationBackends>(testing::fake_backends(world_)));
    panels::register_panels(test_.app(), testing::fake_panels(world_));
    test_.applications().launch(EDITOR, "com.example.editor");
  }

  // The UPDATE has no WHERE clause, so the language is set on every row; the payload test deletes
  // all transcripts before each case so that only the new row is affected.
  int64_t transcript(std::string_view text, std::optional<std::string> language = std::nullopt) {
    const auto id = files_.insert_transcript(text);
    if (language) files_.execute(fmt::format("UPDATE transcripts SET language = '{}'", *language));
    return id;
  }
  // Overwrites any pending review; without a sink argument the dictation counts as made into the
  // app's own main window.
  void await_review(int64_t id, DictationSink sink = DictationSink::in_app("main")) {
    **test_.state().pending_review.lock() = dictation::PendingReview{id, std::move(sink)};
  }
  std::optional<int64_t> pending_id() {
    const auto& pending = **test_.state().pending_review.lock();
    return pending ? std::optional(pending->transcript_id) : std::nullopt;
  }
  // Focuses the editor's element and wraps the system-wide focused element as an external sink for
  // that bundle and pid, the target a paste would type into.
  DictationSink editor_sink() {
    auto& accessibility = test_.accessibility();
    accessibility.focus_element_of(EDITOR);
    auto element = accessibility.copy_focused_element(*accessibility.create_system_wide()).value();
    return DictationSink::external(
        {"com.example.editor",
         text::ax::macos::FocusedElement(test_.app().platform().accessibility, std::move(element)),
         EDITOR});
  }
  // Loads the device settings, applies the change and saves, failing the test if the save fails.
  void change_settings(const std::function<void(storage::models::StoredAppSettings&)>& change) {
    auto settings = storage::settings::load_device_settings(test_.app());
    change(settings);
    ASSERT_TRUE(storage::settings::save_settings(test_.app(), settings).has_value());
  }
  std::expected<json, std::string> edit(const char* command, int64_t id, std::string_view text) {
    return test_.invoke(command, {{"id", id}, {"text", text}});
  }
  // value() fails the test if the clipboard cannot be read; the optional is empty when it holds no
  // text.
  std::optional<std::string> clipboard() { return test_.clipboard().read_text().value(); }
  std::size_t updates() { return test_.pages().events_named("transcript:updated").size(); }
  std::string final_text(int64_t id) { return database_->get_transcript(id).value()->final_text; }

  // Declared before test_ so the clock exists when the TestApp is built with it; the test keeps
  // its own pointer so it can set hooks.
  std::shared_ptr<HookedClock> clock_ = std::make_shared<HookedClock>();
  testing::TestApp test_{{.clock = clock_}};
  std::shared_ptr<testing::DictationWorld> world_ = std::make_shared<testing::DictationWorld>();
  // Declared before database_, which is opened from these files.
  testing::DbFiles files_;
  std::shared_ptr<storage::db::Database> database_ = files_.open();
};

// With nothing pending, every command that names a transcript is refused, yet dismissing still
// answers null and hides the review panel once, and the transcript and update events stay
// untouched.
TEST_F(ReviewCommands, WithoutAPendingReviewNothingCanBeChanged) {
  const auto id = transcript("kept");

  EXPECT_EQ(test_.invoke("get_pending_review").value(), nullptr);
  for (const char* command :
       {"update_review_transcript", "copy_review_transcript", "paste_review_transcript"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(edit(command, id, "changed").error(), NOT_AWAITING);
  }
  EXPECT_EQ(test_.invoke("dismiss_review").value(), nullptr);
  EXPECT_EQ(world_->review_panel_hides, 1);
  EXPECT_EQ(final_text(id), "kept");
  EXPECT_EQ(updates(), 0u);
}

// "same" shows the language detected for the transcript (null when none was), while an explicit
// output language overrides it; the tone is read from the settings at the time of the request.
// Word count and duration come from the stored row: "Hello there" reports 1 word.
TEST_F(ReviewCommands, PayloadShowsTheCurrentToneAndTheEffectiveLanguage) {
  struct Case {
    const char* output_language;
    std::optional<std::string> detected;
    json language;
  };
  const Case cases[] = {
      {"same", "en", "en"},
      {"same", std::nullopt, nullptr},
      {"de", "en", "de"},
  };
  change_settings([](auto& s) { s.tone = storage::models::Tone::Professional; });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output_language);
    files_.execute("DELETE FROM transcripts");
    const auto id = transcript("Hello there", c.detected);
    await_review(id);
    // Changed after the review is set, so the payload must read the settings at request time, not
    // when the review began.
    change_settings([&](auto& s) { s.output_language = c.output_language; });

    const auto payload = test_.invoke("get_pending_review").value();

    EXPECT_EQ(payload, (json{{"id", id},
                             {"text", "Hello there"},
                             {"wordCount", 1},
                             {"durationSecs", 1.5},
                             {"tone", "professional"},
                             {"language", c.language}}));
  }
}

// Empty and whitespace-only edits are refused without an update event; any other text is stored
// and returned untrimmed, and announced once.
TEST_F(ReviewCommands, BlankEditsAreRefusedAndOthersAreStoredAsGiven) {
  const auto id = transcript("before");
  await_review(id);

  for (const char* blank : {"", "   "}) {
    EXPECT_EQ(edit("update_review_transcript", id, blank).error(),
              "Transcript text cannot be empty");
  }
  EXPECT_EQ(updates(), 0u);

  const auto updated = edit("update_review_transcript", id, "  word  ").value();
  EXPECT_EQ(updated["finalText"], "  word  ");
  EXPECT_EQ(final_text(id), "  word  ");
  EXPECT_EQ(updates(), 1u);
}

// An edit that meets the history in use by another program waits for it and is saved once it is
// free, instead of answering the engine's "database is locked".
TEST_F(ReviewCommands, AnEditWaitsForAHistoryInUseAndIsSavedOnceItIsFree) {
  storage::db_wait::wait_while_in_use(test_.app(), *database_);
  const auto id = transcript("first words");
  await_review(id);
  // Holds the history file from outside the app until reset, the way another program using the
  // database would.
  std::optional<testing::DatabaseHeldElsewhere> held(std::in_place, files_.path());

  auto answer = std::async(std::launch::async,
                           [&] { return edit("update_review_transcript", id, "edited"); });
  // The log line shows that the edit met the held history and is waiting; only then is the hold
  // released, so the test covers the wait, not a save that happened first.
  ASSERT_TRUE(
      testing::eventually([&] { return !test_.logs().matching("the history is in use").empty(); },
                          std::chrono::seconds(60)));
  held.reset();

  const auto updated = answer.get();
  ASSERT_TRUE(updated.has_value()) << updated.error();
  EXPECT_EQ((*updated)["finalText"], "edited");
  EXPECT_EQ(final_text(id), "edited");
}

// Only the id of the pending review can be edited; an older transcript keeps its text.
TEST_F(ReviewCommands, AnOlderTranscriptCannotBeEditedThroughTheReview) {
  const auto older = transcript("older");
  await_review(transcript("newer"));

  EXPECT_EQ(edit("update_review_transcript", older, "changed").error(), NOT_AWAITING);
  EXPECT_EQ(final_text(older), "older");
}

// When the pending transcript has been deleted, reading the review fails but the review stays
// pending; only dismissing clears it.
TEST_F(ReviewCommands, APendingTranscriptGoneFromTheHistoryStaysUntilDismissed) {
  const auto id = transcript("gone soon");
  await_review(id);
  files_.execute("DELETE FROM transcripts");

  EXPECT_EQ(test_.invoke("get_pending_review").error(), "Pending transcript not found");
  EXPECT_EQ(pending_id(), id);
  ASSERT_TRUE(test_.invoke("dismiss_review").has_value());
  EXPECT_EQ(test_.invoke("get_pending_review").value(), nullptr);
}

// Copy saves the edited text, places it on the clipboard and answers null, leaving the review
// pending.
TEST_F(ReviewCommands, CopySavesTheTextAndPutsItOnTheClipboard) {
  const auto id = transcript("before");
  await_review(id);

  EXPECT_EQ(edit("copy_review_transcript", id, "after").value(), nullptr);

  EXPECT_EQ(final_text(id), "after");
  EXPECT_EQ(clipboard(), "after");
  EXPECT_EQ(pending_id(), id);
}

// Pasting into the app's own window, or into an external target without Accessibility trust, only
// copies: it answers false, saves the text, posts no key events and keeps the review pending, so a
// second attempt behaves the same.
TEST_F(ReviewCommands, APasteThatOnlyCopiesKeepsTheReviewPending) {
  struct Case {
    const char* name;
    bool external;
  };
  for (const auto& c : {Case{"dictated into an own window", false},
                        Case{"external target without Accessibility", true}}) {
    SCOPED_TRACE(c.name);
    const auto id = transcript("before");
    await_review(id, c.external ? editor_sink() : DictationSink::in_app("main"));

    for (int attempt = 0; attempt < 2; ++attempt) {
      EXPECT_EQ(edit("paste_review_transcript", id, "after").value(), false);
    }
    EXPECT_EQ(clipboard(), "after");
    EXPECT_EQ(final_text(id), "after");
    EXPECT_EQ(pending_id(), id);
    EXPECT_TRUE(test_.key_events().posted().empty());
  }
}

// With trust granted, the paste posts two key events, answers true and ends the review, so the
// same paste again is refused.
TEST_F(ReviewCommands, APasteIntoTheTargetEndsTheReview) {
  test_.accessibility().set_trusted(true);
  const auto id = transcript("before");
  await_review(id, editor_sink());

  EXPECT_EQ(edit("paste_review_transcript", id, "after").value(), true);

  EXPECT_EQ(test_.key_events().posted().size(), 2u);
  EXPECT_EQ(pending_id(), std::nullopt);
  EXPECT_EQ(edit("paste_review_transcript", id, "after").error(), NOT_AWAITING);
}

// The hook fires while the paste is waiting and makes a newer dictation pending; ending the review
// must clear only the review it pasted, so the newer one stays.
TEST_F(ReviewCommands, APasteNeverClearsTheReviewOfANewerDictation) {
  test_.accessibility().set_trusted(true);
  const auto id = transcript("before");
  const auto newer = transcript("newer");
  await_review(id, editor_sink());
  clock_->on_next_sleep([&] { await_review(newer); });

  EXPECT_EQ(edit("paste_review_transcript", id, "after").value(), true);

  EXPECT_EQ(pending_id(), newer);
}

class ReviewVocabulary : public ReviewCommands {
 protected:
  // Reads the words file under the active account's data root, where the review adds its terms.
  std::vector<std::string> vocabulary() {
    return storage::words::load_account_words(auth::session::active_data_root(test_.app()))
        .vocabulary;
  }
};

// Surrounding spaces and punctuation are stripped ("  «Hello!»  " becomes "Hello"), while inner or
// edge apostrophes and hyphens stay. "hello" answers false, adding nothing after "Hello"; "!!!"
// leaves nothing to add; "élan" and "Élan" are each added.
TEST_F(ReviewVocabulary, SelectedTermsJoinTheVocabularyOnce) {
  struct Case {
    const char* selection;
    std::expected<json, std::string> answer;
    const char* stored;  // the term at the end of the vocabulary afterwards
  };
  const Case cases[] = {
      {"  «Hello!»  ", true, "Hello"},
      {"hello", false, "Hello"},
      {"!!!", std::unexpected(std::string("Select a word or phrase first")), "Hello"},
      {"don't", true, "don't"},
      {"(e-mail)", true, "e-mail"},
      {"-dash'", true, "-dash'"},
      {"élan", true, "élan"},
      {"Élan", true, "Élan"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selection);
    EXPECT_EQ(test_.invoke("add_review_vocabulary", {{"term", c.selection}}), c.answer);
    EXPECT_EQ(vocabulary().back(), c.stored);
  }
  // Six of the eight selections add a term; the one answering false and the one refused add
  // nothing and send no event, so each event name counts six.
  EXPECT_EQ(vocabulary().size(), 6u);
  // The Words page reloads on the first, the pages showing the settings on the second.
  EXPECT_EQ(test_.pages().events_named("words:updated").size(), 6u);
  EXPECT_EQ(test_.pages().events_named("settings:updated").size(), 6u);
  EXPECT_TRUE(
      storage::words::load_account_words(auth::session::active_data_root(test_.app())).dirty);
}

// NUL, escape sequences, newlines, NEL and the line separator count as control characters, while a
// zero-width non-joiner does not. The 100-character bound applies after surrounding whitespace is
// trimmed, so tab plus 100 letters plus newline is accepted, while 50 + space + 50 (101) is
// refused.
TEST_F(ReviewVocabulary, TermsWithControlCharactersOrBeyondTheBoundAreRefused) {
  using namespace std::string_literals;
  const std::string longest(100, 'a');
  struct Case {
    std::string selection;
    const char* refusal;  // null when added
  };
  const Case cases[] = {
      {"a\0b"s, "A vocabulary term cannot hold control characters"},
      {"red\x1b[31mtext", "A vocabulary term cannot hold control characters"},
      {"two\nlines", "A vocabulary term cannot hold control characters"},
      {"next\u0085line", "A vocabulary term cannot hold control characters"},
      {"line\u2028separator", "A vocabulary term cannot hold control characters"},
      {std::string(10 * 1024 * 1024, 'a'), "Select at most 100 characters"},
      {longest + "b", "Select at most 100 characters"},
      {std::string(50, 'x') + " " + std::string(50, 'y'), "Select at most 100 characters"},
      {"\t" + longest + "\n", nullptr},
      {"\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645", nullptr},  // joined by a ZWNJ
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selection.substr(0, 40));
    const auto answer = test_.invoke("add_review_vocabulary", {{"term", c.selection}});
    if (c.refusal == nullptr) {
      EXPECT_EQ(answer, json(true));
    } else {
      EXPECT_EQ(answer, std::unexpected(std::string(c.refusal)));
    }
  }
  // Only the two accepted cases are stored, in order, the trimmed 100 letters first.
  EXPECT_EQ(vocabulary().size(), 2u);
  EXPECT_EQ(vocabulary().front(), longest);
}

// A FIFO in place of the words file holds the review's read open until the test writes the
// document, so the test can look at the words lock while the review reads.
TEST_F(ReviewVocabulary, TheWordsAreReadAndWrittenUnderTheWordsLock) {
  const auto file = auth::session::active_data_root(test_.app()) / storage::words::FILE_NAME;
  std::filesystem::create_directories(file.parent_path());
  // The FIFO replaces the words file, so the review's read blocks until a writer opens it and then
  // closes it.
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  std::optional<error::AppResult<bool>> added;
  // Calls the function directly on another thread, because its read blocks until the test writes.
  std::jthread review([&] { added = add_review_vocabulary(test_.app(), "mine"); });
  // Opening the FIFO for writing without blocking succeeds once the review has it open to read.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int fifo = -1;
  while ((fifo = ::open(file.c_str(), O_WRONLY | O_NONBLOCK)) < 0 &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::yield();
  }
  ASSERT_GE(fifo, 0) << "the review never read the words file";

  // The review is blocked inside its read at this point, so the lock must already be held by then,
  // not only while writing.
  EXPECT_TRUE(storage::words::words_lock_held_for_testing());

  storage::words::WordsDoc theirs;
  theirs.vocabulary = {"theirs"};
  const auto text = storage::words::to_json(theirs).dump();
  // Another writer's document reaches the review only through this read; the saved vocabulary must
  // build on it, keeping "theirs" and appending "mine".
  EXPECT_EQ(::write(fifo, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(fifo);
  review.join();
  ASSERT_TRUE(added && *added);
  EXPECT_EQ(vocabulary(), (std::vector<std::string>{"theirs", "mine"}));
}

// A review opened under an account that is no longer the active one: a word chosen in it is not
// the active account's to keep.
TEST_F(ReviewVocabulary, AReviewOfAnotherAccountAddsNothingToThisOnesVocabulary) {
  const auto id = transcript("kept");
  const auto active = auth::session::active_data_root(test_.app());
  // Sets a pending review whose data root is given explicitly, standing for the account it was
  // opened under.
  auto review = [&](std::filesystem::path root) {
    **test_.state().pending_review.lock() =
        dictation::PendingReview{.transcript_id = id,
                                 .sink = DictationSink::in_app("main"),
                                 .session_id = std::nullopt,
                                 .data_root = std::move(root)};
  };

  // A sibling folder of the active root stands for another account: the term is refused with
  // ANOTHER_ACCOUNT, nothing is stored and no settings update is sent.
  review(active.parent_path() / "another-account");
  EXPECT_EQ(test_.invoke("add_review_vocabulary", {{"term", "theirs"}}),
            std::unexpected(std::string(ANOTHER_ACCOUNT)));
  EXPECT_TRUE(vocabulary().empty());
  EXPECT_TRUE(test_.pages().events_named("settings:updated").empty());

  // The same review under the active root adds the term normally.
  review(active);
  EXPECT_EQ(test_.invoke("add_review_vocabulary", {{"term", "mine"}}), json(true));
  EXPECT_EQ(vocabulary(), std::vector<std::string>{"mine"});
}

// When the data folder cannot be resolved, the command answers an error instead of resolving paths
// against the working directory, which stays empty, and sends no settings update.
TEST_F(ReviewVocabulary, AnUnresolvedDataFolderIsAnErrorNotTheWorkingDirectory) {
  testing::UnresolvedDataFolder unresolved;

  EXPECT_EQ(test_.invoke("add_review_vocabulary", {{"term", "mine"}}),
            std::unexpected(std::string("app data dir unavailable")));
  EXPECT_TRUE(unresolved.working_dir_entries().empty());
  EXPECT_TRUE(test_.pages().events_named("settings:updated").empty());
}

}  // namespace
}  // namespace tarnwick::commands::review
