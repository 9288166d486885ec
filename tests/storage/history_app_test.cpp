/*
 * Checks that transcript retention and the start-up record of referenced audio work on the history
 * database the test app holds. The fixture opens that database in the signed-out user's data root
 * with the app's keychain and hands it to the app, so retention and referenced_audio reach it
 * through the app rather than as an argument. Two of the tests then poison the database and check
 * that its error text comes back unchanged instead of being swallowed or only logged.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "storage/db.h"
#include "storage/referenced_audio.h"
#include "storage/retention.h"
#include "support/test_app.h"

namespace tarnwick::storage {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// The history database of a real app state, in the data root of a signed-out user.
class HistoryInAppTest : public ::testing::Test {
 protected:
  HistoryInAppTest() {
    // value() stops the fixture at once if the database cannot be opened, so no test runs without
    // a history database.
    test_.use_history(
        db::Database::open(root() / "tarnwick.db", test_.app().platform().keychain).value());
  }

  fs::path root() { return test_.home().data_dir(); }
  db::Database& database() { return *test_.state().db(); }

  testing::TestApp test_;
};

TEST_F(HistoryInAppTest, RetentionTrimsUnderTheActiveDataRoot) {
  // A fixed starting instant makes the transcript ages exact, and advancing the clock by hand
  // replaces waiting.
  auto clock = std::make_shared<runtime::ManualClock>(
      std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000)));
  database().set_clock(clock);
  const auto old_id = database().create_streaming_transcript("old").value().id;
  ASSERT_TRUE(database().set_streaming_transcript_audio(old_id, "History/old").has_value());
  fs::create_directories(root() / "History/old");
  // After this, "old" is 40 days older than "new": past a 30-day limit, while "new" is 0 days old.
  clock->advance(std::chrono::hours(24 * 40));
  database().create_streaming_transcript("new").value();

  // No limit removes nothing. A 30-day limit removes only the 40-day-old transcript, together with
  // the audio folder it names.
  EXPECT_EQ(retention::apply_transcript_retention(test_.app(), std::nullopt).value(), 0u);
  EXPECT_EQ(retention::apply_transcript_retention(test_.app(), 30).value(), 1u);
  EXPECT_FALSE(fs::exists(root() / "History/old"));
  EXPECT_EQ(database().count_transcripts().value(), 1);

  database().poison_for_testing();
  EXPECT_EQ(retention::apply_transcript_retention(test_.app(), 30).error(), "database poisoned");
}

TEST_F(HistoryInAppTest, StartupKeepsTheReferencedPaths) {
  const auto id = database().create_streaming_transcript("s").value().id;
  ASSERT_TRUE(
      database().set_streaming_transcript_audio(id, "History/Recordings/a.wav").has_value());
  // The paths are kept as app state for the later sweep, not returned.
  referenced_audio::remember_at_startup(test_.app(), database());
  auto references = test_.app().try_state<referenced_audio::StartupAudioReferences>();
  ASSERT_TRUE(references);
  EXPECT_THAT(references->paths.value(), ElementsAre("History/Recordings/a.wav"));
}

// An empty list would make every recording look unreferenced to the start-up sweep.
TEST_F(HistoryInAppTest, StartupKeepsWhyTheReferencedPathsAreUnknown) {
  database().poison_for_testing();
  const auto logged_before = test_.logs().records().size();
  referenced_audio::remember_at_startup(test_.app(), database());
  auto unknown = test_.app().try_state<referenced_audio::StartupAudioReferences>();
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->paths.error(), "database poisoned");
  // The reason is stored in the state with no log record added, so the record count stays the
  // same.
  EXPECT_EQ(test_.logs().records().size(), logged_before);
}

}  // namespace
}  // namespace tarnwick::storage
