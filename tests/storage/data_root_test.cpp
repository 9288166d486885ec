// Readying the app's folders at start-up: a private data folder, no temporaries left by a save
// that a crash cut off, and no deleted account's data left behind.

#include "storage/data_root.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "base/file_write.h"
#include "storage/account_folders.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace tarnwick::storage::data_root {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::ranges::sort(names);
  return names;
}

class TidyAtStart : public ::testing::Test {
 protected:
  testing::TempDir dir_;
  fs::path app_dir_ = dir_.path() / "com.brisendal.tarnwick";
  fs::path account_dir_ = app_dir_ / "accounts" / "user-1";
  testing::LogCapture logs_;

  void SetUp() override { fs::create_directories(account_dir_); }
};

TEST_F(TidyAtStart, TemporariesOfCutOffSavesAreRemovedAndNothingElse) {
  for (const auto& folder : {app_dir_, account_dir_}) {
    testing::write_file(folder / "words.json", "{}");
    testing::write_file(folder / "words.json.tmp-Ab3xZ9", "{\"half");
    testing::write_file(folder / "settings.json.tmp-000000", "");
    // Not the temporaries' naming: the user's, or another program's.
    testing::write_file(folder / "notes.tmp-1", "mine");
    testing::write_file(folder / "notes.tmp-abc-de", "mine");
    testing::write_file(folder / ".tmp-abcdef", "mine");
  }
  // A link under a temporary's name leads elsewhere: neither it nor its target is touched.
  testing::write_file(dir_.path() / "elsewhere.json", "theirs");
  fs::create_symlink(dir_.path() / "elsewhere.json", app_dir_ / "link.json.tmp-QWERTY");
  fs::create_directory(app_dir_ / "folder.tmp-ZZZZZZ");

  tidy_at_start(app_dir_, account_dir_);

  EXPECT_EQ(names_in(account_dir_), (std::vector<std::string>{".tmp-abcdef", "notes.tmp-1",
                                                              "notes.tmp-abc-de", "words.json"}));
  EXPECT_EQ(names_in(app_dir_),
            (std::vector<std::string>{".tmp-abcdef", "accounts", "folder.tmp-ZZZZZZ",
                                      "link.json.tmp-QWERTY", "notes.tmp-1", "notes.tmp-abc-de",
                                      "words.json"}));
  EXPECT_EQ(testing::read_file(dir_.path() / "elsewhere.json"), "theirs");
  EXPECT_EQ(logs_.matching("removed the temporary file of an unfinished save").size(), 4u);
}

TEST_F(TidyAtStart, SavesRunningMeanwhileAreNotDisturbed) {
  std::jthread saving([this] {
    for (int i = 0; i < 50; ++i) {
      ASSERT_TRUE(file_write::replace_file(account_dir_ / "words.json", std::to_string(i)));
    }
  });
  for (int i = 0; i < 20; ++i) tidy_at_start(app_dir_, account_dir_);
  saving.join();
  EXPECT_EQ(testing::read_file(account_dir_ / "words.json"), "49");
}

TEST_F(TidyAtStart, TheAppsOwnFolderIsMadePrivateAndOnlyIt) {
  const struct {
    mode_t before;
    mode_t after;
  } cases[] = {{0755, 0700}, {0777, 0700}, {0750, 0700}, {0700, 0700}, {0500, 0500}};
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(account_dir_.c_str(), 0755), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    ASSERT_EQ(::chmod(app_dir_.c_str(), c.before), 0);
    tidy_at_start(app_dir_, account_dir_);
    struct stat metadata {};
    ASSERT_EQ(::stat(app_dir_.c_str(), &metadata), 0);
    EXPECT_EQ(metadata.st_mode & 07777, c.after);
  }
  ASSERT_EQ(::chmod(app_dir_.c_str(), 0700), 0);
  struct stat parent {};
  ASSERT_EQ(::stat(dir_.path().c_str(), &parent), 0);
  EXPECT_EQ(parent.st_mode & 07777, 0755u);
  struct stat inner {};
  ASSERT_EQ(::stat(account_dir_.c_str(), &inner), 0);
  EXPECT_EQ(inner.st_mode & 07777, 0755u);
}

// A deleted account's folder is moved aside ("<account>.deleted-<id>") before it is removed: what
// a removal that failed, or was cut off, left there goes at the next start, and nothing else does.
TEST_F(TidyAtStart, DeletedAccountsLeftBehindAreRemovedAndNothingElse) {
  const auto accounts = app_dir_ / "accounts";
  const auto left = accounts / "user-2.deleted-0b7f3c1e-5a9d-4e2b-8c6f-1d2e3f4a5b6c";
  const auto recording = left / "History" / "RecordingSessions" / "0b7f3c1e-0000-4000-8000-1";
  fs::create_directories(recording);
  testing::write_file(recording / "segment-000000.wav", "RIFF");
  testing::write_file(left / "tarnwick.db", "history");
  // Not as the removal names what it moves aside, or no folder: the user's, or another program's.
  fs::create_directory(accounts / "user-3.deleted-");
  fs::create_directory(accounts / ".deleted-0b7f");
  testing::write_file(accounts / "notes.deleted-1", "mine");
  fs::create_directory(dir_.path() / "elsewhere");
  testing::write_file(dir_.path() / "elsewhere" / "theirs.txt", "theirs");
  fs::create_directory_symlink(dir_.path() / "elsewhere", accounts / "user-4.deleted-1");

  account_folders::remove_left_behind(app_dir_);

  EXPECT_EQ(names_in(accounts),
            (std::vector<std::string>{".deleted-0b7f", "notes.deleted-1", "user-1",
                                      "user-3.deleted-", "user-4.deleted-1"}));
  EXPECT_EQ(testing::read_file(dir_.path() / "elsewhere" / "theirs.txt"), "theirs");
  EXPECT_EQ(logs_.matching("removing local account data left from an earlier removal").size(), 1u);
}

TEST_F(TidyAtStart, AnAppFolderThatIsALinkIsNotFollowed) {
  const auto real = dir_.path() / "real";
  fs::create_directory(real);
  ASSERT_EQ(::chmod(real.c_str(), 0755), 0);
  const auto linked = dir_.path() / "linked";
  fs::create_directory_symlink(real, linked);

  tidy_at_start(linked, linked);

  struct stat metadata {};
  ASSERT_EQ(::stat(real.c_str(), &metadata), 0);
  EXPECT_EQ(metadata.st_mode & 07777, 0755u);
}

}  // namespace
}  // namespace tarnwick::storage::data_root
