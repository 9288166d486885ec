/*
 * Checks the recordings storage helpers against a temporary data root. The helpers covered are
 * session folder paths, deleting audio only inside the root, which folder names count as sessions,
 * the empty text-stored mark, the bounded take-up count and discarding a session. Each test builds
 * files under dir_/root, so dir_ itself is an outside place to check that nothing outside the root
 * is touched. Paths are given both relative to the root and as absolute paths inside it.
 */
#include "storage/recordings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/unresolved_data_folder.h"

namespace tarnwick::storage::recordings {
namespace {

namespace fs = std::filesystem;

class Recordings : public ::testing::Test {
 protected:
  testing::TempDir dir_;
  // The root is a subfolder so that dir_ gives a sibling outside it for the refusal test.
  fs::path root_ = dir_ / "root";

  void SetUp() override { fs::create_directories(root_); }
};

TEST_F(Recordings, SessionFolderLiesUnderHistoryRecordingSessions) {
  // The path is only computed. The next check shows that nothing is created on disk.
  EXPECT_EQ(recording_session_dir(root_, "abc"), root_ / "History" / "RecordingSessions" / "abc");
  EXPECT_FALSE(fs::exists(root_ / "History"));
}

TEST_F(Recordings, DeletesASessionFolderOrAFileAndCountsAMissingPathAsDeleted) {
  const auto session = recording_session_dir(root_, "s1");
  fs::create_directories(session);
  testing::write_file(session / "segment-000000.wav", "RIFF");
  testing::write_file(session / "segment-000001.wav", "RIFF");
  testing::write_file(root_ / "single.wav", "RIFF");

  // A relative path resolves against the root and removes the whole session folder along with its
  // segments.
  EXPECT_TRUE(delete_audio_file(root_, "History/RecordingSessions/s1").has_value());
  EXPECT_TRUE(delete_audio_file(root_, root_ / "single.wav").has_value());
  // A path that does not exist counts as deleted, so a repeat delete succeeds.
  EXPECT_TRUE(delete_audio_file(root_, "History/RecordingSessions/gone").has_value());

  EXPECT_FALSE(fs::exists(session));
  EXPECT_FALSE(fs::exists(root_ / "single.wav"));
  // Only the named folder goes. Its parent RecordingSessions stays.
  EXPECT_TRUE(fs::exists(root_ / "History" / "RecordingSessions"));
}

TEST_F(Recordings, RefusesPathsThatAreNotInsideTheDataRoot) {
  testing::write_file(dir_ / "outside.wav", "RIFF");
  testing::write_file(root_ / "kept.wav", "RIFF");
  testing::LogCapture logs;
  // Each path either names the root itself (empty, ".", root_) or leads outside it (climbing with
  // "..", a sibling file given relative or absolute, or the filesystem root), and all seven are
  // refused.
  for (const fs::path& path : {fs::path(), fs::path("."), root_, fs::path("History/../.."),
                               fs::path("../outside.wav"), dir_ / "outside.wav", fs::path("/")}) {
    SCOPED_TRACE(path.string());
    auto deleted = delete_audio_file(root_, path);
    ASSERT_FALSE(deleted.has_value());
    EXPECT_EQ(deleted.error().display(),
              "io error: refusing to delete a path outside the data root");
  }
  EXPECT_TRUE(fs::exists(dir_ / "outside.wav"));
  EXPECT_TRUE(fs::exists(root_ / "kept.wav"));
  // Each refusal is logged once: seven paths, seven records.
  EXPECT_EQ(logs.matching("refusing to delete").size(), 7u);
}

TEST_F(Recordings, AnUnresolvedDataRootDeletesNothingInTheWorkingDirectory) {
  testing::UnresolvedDataFolder unresolved;
  const fs::path session = "History/RecordingSessions/s1";
  // Both an empty root and a relative root are refused with "app data dir unavailable", so a
  // session laid out in the working directory survives.
  for (const fs::path& root : {fs::path(), fs::path("data")}) {
    SCOPED_TRACE(root.string());
    fs::create_directories(root / session);
    testing::write_file(root / session / "segment-000000.wav", "RIFF");

    auto deleted = delete_audio_file(root, session);

    ASSERT_FALSE(deleted.has_value());
    EXPECT_EQ(deleted.error().display(), "io error: app data dir unavailable");
    EXPECT_TRUE(fs::exists(root / session / "segment-000000.wav"));
  }
}

// The recording sessions are the folders a dictation names: nothing else there is taken for one,
// and each other entry is logged once, escaped.
TEST_F(Recordings, OnlyFoldersNamedAsADictationNamesThemAreSessions) {
  // Only this lowercase, hyphenated form is accepted. The uppercase copy, the one with "1" or "7"
  // in place of "4" or "9", and the one without hyphens are all rejected.
  const std::string session = "5e1f0a2b-3c4d-4e5f-9a0b-1c2d3e4f5a6b";
  const auto sessions = root_ / "History" / "RecordingSessions";
  for (const auto& name :
       {session, std::string("a\nb"), std::string("-rf"), std::string("x\u202Ey"),
        std::string("5E1F0A2B-3C4D-4E5F-9A0B-1C2D3E4F5A6B"),
        std::string("5e1f0a2b-3c4d-1e5f-9a0b-1c2d3e4f5a6b"),
        std::string("5e1f0a2b-3c4d-4e5f-7a0b-1c2d3e4f5a6b"),
        std::string("5e1f0a2b3c4d4e5f9a0b1c2d3e4f5a6b")}) {
    fs::create_directories(sessions / name);
  }
  // A link to a valid session folder does not count as a session, even under a valid-looking name.
  fs::create_directory_symlink(sessions / session,
                               sessions / "6e1f0a2b-3c4d-4e5f-9a0b-1c2d3e4f5a6b");
  testing::write_file(sessions / "7e1f0a2b-3c4d-4e5f-9a0b-1c2d3e4f5a6b", "a file");
  testing::LogCapture logs;

  // Of the eight folders, the symlink and the file, only the one real folder named in the accepted
  // form is returned.
  EXPECT_EQ(recording_session_ids(root_), std::vector<std::string>{session});

  const auto left = logs.matching("in the recordings alone");
  // The other seven folders plus the link and the file make nine entries, each logged once.
  EXPECT_EQ(left.size(), 9u);
  // Names are escaped before logging, so the newline in "a\nb" never splits a record.
  for (const auto& record : left) EXPECT_EQ(record.message.find('\n'), std::string::npos);
  EXPECT_EQ(logs.matching(R"("a\nb")").size(), 1u);
  EXPECT_EQ(logs.matching(R"("x\u202ey")").size(), 1u);
}

// A mark is an empty plain file; anything else under its name is left alone and does not count.
TEST_F(Recordings, OnlyAnEmptyPlainFileIsTheTextStoredMark) {
  const auto folder = recording_session_dir(root_, "5e1f0a2b-3c4d-4e5f-9a0b-1c2d3e4f5a6b");
  const auto mark = folder / std::string(TEXT_STORED_MARK);
  const struct {
    const char* planted;
    std::function<void()> plant;
    bool marked;
  } cases[] = {
      {"nothing", [] {}, false},
      {"an empty file", [&] { testing::write_file(mark, ""); }, true},
      {"a file with content", [&] { testing::write_file(mark, "x"); }, false},
      {"a folder", [&] { fs::create_directories(mark); }, false},
      {"a dangling link", [&] { fs::create_symlink(root_ / "nowhere", mark); }, false},
      {"a link to an empty file",
       [&] {
         testing::write_file(root_ / "empty", "");
         fs::create_symlink(root_ / "empty", mark);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.planted);
    fs::remove_all(folder);
    fs::create_directories(folder);
    c.plant();
    // The entry type left by each plant is recorded, with not_found for "nothing", so that marking
    // can be shown not to replace it.
    const auto planted = fs::symlink_status(mark).type();

    // symlink_status does not follow links, so a link to an empty file is not the mark.
    EXPECT_EQ(text_stored(folder), c.marked);
    const auto marked = mark_text_stored(folder);

    // Marking succeeds only when a valid mark is already there or nothing is in the way. Any other
    // entry under the name makes it fail.
    EXPECT_EQ(marked.has_value(), c.marked || planted == fs::file_type::not_found);
    EXPECT_EQ(text_stored(folder), marked.has_value());
    if (planted != fs::file_type::not_found) {
      // Whatever entry was planted is left with its own type.
      EXPECT_EQ(fs::symlink_status(mark).type(), planted);
    }
  }
}

TEST_F(Recordings, ARecordingIsTakenUpABoundedNumberOfTimes) {
  const auto folder = recording_session_dir(root_, "5e1f0a2b-3c4d-4e5f-9a0b-1c2d3e4f5a6b");
  fs::create_directories(folder);
  // Each of the first MAX_TAKE_UPS claims on the folder succeeds, and the next one is refused.
  for (int taken = 0; taken < audio::recorder::MAX_TAKE_UPS; ++taken) {
    EXPECT_EQ(claim_take_up(folder), true);
  }
  EXPECT_EQ(claim_take_up(folder), false);
  // A missing folder is claimed freely.
  EXPECT_EQ(claim_take_up(root_ / "gone"), true);  // nothing there to send
  // A relative path gives an error rather than a yes or no.
  EXPECT_FALSE(claim_take_up("History/RecordingSessions/x").has_value());
}

// Discarding a session takes its whole folder, and only a folder among the recording sessions.
TEST_F(Recordings, DiscardingASessionRemovesOnlyItsOwnFolder) {
  const auto sessions = root_ / "History" / "RecordingSessions";
  testing::write_file(sessions / "s1" / "segment-000000.wav", "RIFF");
  testing::write_file(root_ / "History" / "kept.wav", "RIFF");

  EXPECT_TRUE(discard_recording_session(root_, "s1").has_value());
  EXPECT_TRUE(discard_recording_session(root_, "gone").has_value());
  // Ids that are empty, made of dot segments, climbing out, or absolute would not name one folder
  // among the sessions, so each is refused.
  for (const std::string_view id : {"", ".", "..", "../..", "s1/..", "/tmp"}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(discard_recording_session(root_, id).has_value());
  }

  EXPECT_FALSE(fs::exists(sessions / "s1"));
  EXPECT_TRUE(fs::exists(root_ / "History" / "kept.wav"));
}

}  // namespace
}  // namespace tarnwick::storage::recordings
