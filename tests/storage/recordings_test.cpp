#include "storage/recordings.h"

#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/unresolved_data_folder.h"

namespace tarnwick::storage::recordings {
namespace {

namespace fs = std::filesystem;

class Recordings : public ::testing::Test {
 protected:
  testing::TempDir dir_;
  fs::path root_ = dir_ / "root";

  void SetUp() override { fs::create_directories(root_); }
};

TEST_F(Recordings, SessionFolderLiesUnderHistoryRecordingSessions) {
  EXPECT_EQ(recording_session_dir(root_, "abc"), root_ / "History" / "RecordingSessions" / "abc");
  EXPECT_FALSE(fs::exists(root_ / "History"));
}

TEST_F(Recordings, DeletesASessionFolderOrAFileAndCountsAMissingPathAsDeleted) {
  const auto session = recording_session_dir(root_, "s1");
  fs::create_directories(session);
  testing::write_file(session / "segment-000000.wav", "RIFF");
  testing::write_file(session / "segment-000001.wav", "RIFF");
  testing::write_file(root_ / "single.wav", "RIFF");

  EXPECT_TRUE(delete_audio_file(root_, "History/RecordingSessions/s1").has_value());
  EXPECT_TRUE(delete_audio_file(root_, root_ / "single.wav").has_value());
  EXPECT_TRUE(delete_audio_file(root_, "History/RecordingSessions/gone").has_value());

  EXPECT_FALSE(fs::exists(session));
  EXPECT_FALSE(fs::exists(root_ / "single.wav"));
  EXPECT_TRUE(fs::exists(root_ / "History" / "RecordingSessions"));
}

TEST_F(Recordings, RefusesPathsThatAreNotInsideTheDataRoot) {
  testing::write_file(dir_ / "outside.wav", "RIFF");
  testing::write_file(root_ / "kept.wav", "RIFF");
  testing::LogCapture logs;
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
  EXPECT_EQ(logs.matching("refusing to delete").size(), 7u);
}

TEST_F(Recordings, AnUnresolvedDataRootDeletesNothingInTheWorkingDirectory) {
  testing::UnresolvedDataFolder unresolved;
  const fs::path session = "History/RecordingSessions/s1";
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

}  // namespace
}  // namespace tarnwick::storage::recordings
