/*
 * Tests cleanup_orphan_recordings_on_startup. It takes the data root and either the list of
 * referenced recording paths, relative to that root, or an error string, and deletes recording
 * files under History/Recordings that no reference names. Each test gets a fresh temp directory
 * and its own log capture, so the log lines counted belong to that test alone. The cases cover a
 * subfolder, exact name matching, a symlink, a missing folder, an unreadable reference list and a
 * folder that cannot be listed.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/deferred_startup.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

class OrphanRecordingsTest : public ::testing::Test {
 protected:
  fs::path recordings() const { return root.path() / "History" / "Recordings"; }

  testing::TempDir root;
  testing::LogCapture logs;
};

TEST_F(OrphanRecordingsTest, OnlyTheUnreferencedFileIsDeleted) {
  testing::write_file(recordings() / "kept.wav", "RIFF");
  testing::write_file(recordings() / "orphan.wav", "RIFF");
  testing::write_file(recordings() / "session" / "segment-000000.wav", "RIFF");

  // KEPT2.wav is referenced but absent, so a reference with no file behind it does no harm. The
  // file inside the session subfolder has no reference and still survives, and the log reports
  // exactly one deletion.
  cleanup_orphan_recordings_on_startup(
      root.path(),
      std::vector<std::string>{"History/Recordings/kept.wav", "History/Recordings/KEPT2.wav"});

  EXPECT_TRUE(fs::exists(recordings() / "kept.wav"));
  EXPECT_FALSE(fs::exists(recordings() / "orphan.wav"));
  EXPECT_TRUE(fs::exists(recordings() / "session" / "segment-000000.wav"));
  EXPECT_EQ(logs.matching("deleted 1 orphan recording(s) on startup").size(), 1u);
}

TEST_F(OrphanRecordingsTest, ReferencesCompareExactlyAndLinksAreNotRecordings) {
  testing::write_file(recordings() / "Take.wav", "RIFF");
  testing::write_file(root.path() / "elsewhere.wav", "RIFF");
  fs::create_symlink(root.path() / "elsewhere.wav", recordings() / "link.wav");

  // Take.wav is deleted because its only reference spells take.wav in lower case. The symlink
  // stays in place, and its target outside the folder is untouched.
  cleanup_orphan_recordings_on_startup(root.path(),
                                       std::vector<std::string>{"History/Recordings/take.wav"});

  EXPECT_FALSE(fs::exists(recordings() / "Take.wav"));
  EXPECT_TRUE(fs::is_symlink(recordings() / "link.wav"));
  EXPECT_TRUE(fs::exists(root.path() / "elsewhere.wav"));
}

TEST_F(OrphanRecordingsTest, NoFolderMeansNothingToDoAndNothingLogged) {
  // Neither an empty list nor a reference error logs anything when the folder does not exist.
  cleanup_orphan_recordings_on_startup(root.path(), std::vector<std::string>{});
  cleanup_orphan_recordings_on_startup(root.path(), std::unexpected(std::string("no such table")));
  EXPECT_TRUE(logs.records().empty());
}

TEST_F(OrphanRecordingsTest, UnreadableReferencesDeleteNothing) {
  testing::write_file(recordings() / "maybe-referenced.wav", "RIFF");

  // When the references cannot be read, no file can be known to be orphaned. So nothing is
  // deleted, and a single Warn record carries the error text.
  cleanup_orphan_recordings_on_startup(root.path(),
                                       std::unexpected(std::string("database is locked")));

  EXPECT_TRUE(fs::exists(recordings() / "maybe-referenced.wav"));
  const auto warnings = logs.matching("orphan recording cleanup skipped on startup");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].level, log::Level::Warn);
  EXPECT_NE(warnings[0].message.find("database is locked"), std::string::npos);
}

TEST_F(OrphanRecordingsTest, AnUnlistableFolderIsReportedAsAnIoError) {
  // A plain file at the folder's path makes listing fail. The failure is logged as an io error,
  // and the file is not removed.
  testing::write_file(recordings(), "a file where the folder should be");

  cleanup_orphan_recordings_on_startup(root.path(), std::vector<std::string>{});

  const auto warnings = logs.matching("orphan recording cleanup failed on startup: io error: ");
  EXPECT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(fs::exists(recordings()));
}

}  // namespace
}  // namespace tarnwick
