#include "storage/db_recovery.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "app/deferred_startup.h"
#include "config/inner.h"
#include "platform/keychain_secret_service.h"
#include "storage/db_encryption.h"
#include "storage/db_key.h"
#include "storage/db_wait.h"
#include "storage/referenced_audio.h"
#include "support/build_speed.h"
#include "support/db_files.h"
#include "support/eventually.h"
#include "support/headless_process.h"
#include "support/held_database.h"
#include "support/test_app.h"
#include "support/unreadable_file.h"

namespace tarnwick::storage::db_recovery {
namespace {

namespace fs = std::filesystem;
using testing::TestApp;

constexpr std::string_view FIRST_ERROR =
    "database encryption error: database is neither readable with the given key nor a plain SQLite "
    "file";

std::string random_bytes() {
  std::string bytes;
  for (int i = 0; i < 8192; ++i) bytes.push_back(static_cast<char>((i * 7919 + 13) % 251));
  return bytes;
}

void add_three_transcripts(const fs::path& path, const std::string& key) {
  auto connection = sqlite::open(path).value();
  ASSERT_TRUE(db_encryption::set_key(connection.get(), key).has_value());
  ASSERT_TRUE(sqlite::execute_batch(
                  connection.get(),
                  "INSERT INTO transcripts (raw_text, final_text, timestamp, duration_secs, "
                  "word_count) VALUES ('one', 'One.', 1, 1.0, 1), ('two', 'Two.', 2, 1.0, 1), "
                  "('three', 'Three.', 3, 1.0, 1)")
                  .has_value());
}

// A history of three rows at `path`, keyed in the Secret Service the program reads its key from.
void make_history_the_program_reads(const fs::path& path) {
  auto keychain = std::make_shared<platform::SecretServiceKeychain>();
  auto created = db::Database::open(path, keychain);
  ASSERT_TRUE(created.has_value()) << created.error().display();
  ASSERT_NO_FATAL_FAILURE(
      add_three_transcripts(path, db_key::load_or_create_key(*keychain, path).value().hex));
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::ranges::sort(names);
  return names;
}

class DbRecovery : public ::testing::Test {
 protected:
  std::shared_ptr<runtime::ManualClock> clock_ = std::make_shared<runtime::ManualClock>();
  TestApp test_{{.clock = clock_}};
  fs::path dir_ = test_.home().home() / "root";
  fs::path path_ = dir_ / "tarnwick.db";

  void SetUp() override { fs::create_directories(dir_); }

  // A healthy history of three transcripts at path_; gives its bytes.
  std::string three_transcripts() {
    EXPECT_TRUE(open_and_notify(test_.app(), path_).has_value());
    add_three_transcripts(path_, db_key::load_or_create_key(test_.keychain(), path_).value().hex);
    return testing::read_file(path_);
  }

  // The outcome of the wait for the history at `path`, which failed to open with `cause`.
  std::future<db_wait::Opened> open_once_free(const fs::path& path, const db::DbError& cause) {
    auto promise = std::make_shared<std::promise<db_wait::Opened>>();
    auto outcome = promise->get_future();
    db_wait::open_once_free(test_.app(), path, cause, [promise](db_wait::Opened opened) {
      promise->set_value(std::move(opened));
    });
    return outcome;
  }

  std::vector<testing::LogRecord> recovery_logs() {
    std::vector<testing::LogRecord> found;
    for (auto& record : test_.logs().records()) {
      if (record.target == LOG_TARGET) found.push_back(record);
    }
    return found;
  }
};

TEST_F(DbRecovery, HealthyDatabaseOpensWithoutAnyRecovery) {
  ASSERT_TRUE(open_and_notify(test_.app(), path_).has_value());
  ASSERT_TRUE(open_and_notify(test_.app(), path_).has_value());

  EXPECT_THAT(names_in(dir_), ::testing::ElementsAre("tarnwick.db"));
  EXPECT_TRUE(recovery_logs().empty());
  EXPECT_TRUE(test_.pages().dialogs().empty());
}

TEST_F(DbRecovery, UnreadableFileIsMovedAsideAndAFreshDatabaseStarted) {
  testing::write_file(path_, random_bytes());

  auto opened = open_and_notify(test_.app(), path_);

  ASSERT_TRUE(opened.has_value()) << opened.error().display();
  EXPECT_EQ((*opened)->count_transcripts().value(), 0);
  EXPECT_NE(testing::file_head(path_), std::string("SQLite format 3\0", 16));
  const auto names = names_in(dir_);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_TRUE(std::regex_match(names[1], std::regex(R"(tarnwick\.db\.unreadable-\d{8}-\d{6})")))
      << names[1];
  const auto quarantined = dir_ / names[1];
  EXPECT_EQ(testing::read_file(quarantined), random_bytes());

  const auto logs = recovery_logs();
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0].level, log::Level::Error);
  EXPECT_EQ(logs[0].message, "database at " + path_.string() + " was unreadable (" +
                                 std::string(FIRST_ERROR) + "); quarantined to " +
                                 quarantined.string());

  const auto dialogs = test_.pages().dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0]["kind"], "message");
  EXPECT_EQ(dialogs[0]["level"], "warning");
  EXPECT_EQ(dialogs[0]["title"], "TarnWick");
  EXPECT_EQ(dialogs[0]["buttons"], nlohmann::json::array({"Open TarnWick"}));
  EXPECT_EQ(dialogs[0]["message"],
            "Your transcript history could not be opened, so TarnWick has started fresh. Nothing "
            "was deleted \u2014 "
            "your previous history file was kept at:\n\n" +
                quarantined.string() +
                "\n\nIf you did not expect this, contact support and include this path.");
  EXPECT_EQ(test_.app().control("dialog.answer", {{"button", "Open TarnWick"}}).value(), nullptr);
}

// An empty or cut-short file under a stored key is what is left of the history: set aside like any
// unreadable one, with the user told where it was kept.
TEST_F(DbRecovery, EmptyOrCutShortHistoryWithItsKeyIsSetAsideAndTheUserTold) {
  for (const std::size_t kept_bytes : {std::size_t{0}, std::size_t{2000}}) {
    SCOPED_TRACE(kept_bytes);
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
    test_.pages().clear();
    ASSERT_TRUE(open_and_notify(test_.app(), path_).has_value());
    const auto cut = testing::read_file(path_).substr(0, kept_bytes);
    testing::write_file(path_, cut);

    auto opened = open_and_notify(test_.app(), path_);

    ASSERT_TRUE(opened.has_value()) << opened.error().display();
    const auto names = names_in(dir_);
    ASSERT_EQ(names.size(), 2u);
    const auto kept = dir_ / names[1];
    EXPECT_TRUE(std::regex_match(names[1], std::regex(R"(tarnwick\.db\.unreadable-\d{8}-\d{6})")));
    EXPECT_EQ(testing::read_file(kept), cut);
    EXPECT_EQ(test_.logs()
                  .matching(fmt::format("was unreadable (database encryption error: database file "
                                        "is empty or cut short ({} bytes",
                                        kept_bytes))
                  .size(),
              1u);
    const auto dialogs = test_.pages().dialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_THAT(dialogs[0]["message"].get<std::string>(),
                ::testing::HasSubstr("kept at:\n\n" + kept.string() + "\n\n"));
  }
}

// The fresh database references no recording: a start-up sweep would delete them all while the
// dialog says nothing was deleted, at the start-up that set the history aside and at every later
// one while the set-aside file is kept.
TEST_F(DbRecovery, RecordingsOfAQuarantinedHistoryOutliveTheStartUpSweeps) {
  testing::write_file(path_, random_bytes());
  const auto recording = dir_ / "History" / "Recordings" / "a.wav";
  fs::create_directories(recording.parent_path());
  testing::write_file(recording, "audio");
  const auto start_up = [&](shell::App& app) {
    auto opened = open_and_notify(app, path_);
    ASSERT_TRUE(opened.has_value()) << opened.error().display();
    referenced_audio::remember_at_startup(app, **opened);
    cleanup_orphan_recordings_on_startup(
        dir_, app.state<referenced_audio::StartupAudioReferences>().paths);
  };

  ASSERT_NO_FATAL_FAILURE(start_up(test_.app()));
  // The next launch: another app over the same keychain and files.
  platform::Platform platform;
  platform.keychain = test_.app().platform().keychain;
  auto next = shell::Builder()
                  .platform(std::move(platform))
                  .backend(std::make_shared<testing::RecordingTransport>())
                  .build(config::inner())
                  .value();
  ASSERT_NO_FATAL_FAILURE(start_up(*next));

  EXPECT_TRUE(fs::exists(recording));
  EXPECT_EQ(test_.logs().matching("orphan recording cleanup skipped on startup").size(), 2u);
  EXPECT_EQ(test_.pages().dialogs().size(), 1u);
}

// A history that another program holds, or that cannot be read now, is whole: it stays where it
// is, nobody is told of damage, and it opens with its rows once it is free.
TEST_F(DbRecovery, AHistoryOutOfReachIsKeptWhereItIs) {
  const struct {
    const char* name;
    std::function<std::shared_ptr<void>(const fs::path&)> hold;
  } cases[] = {
      {"held by another process",
       [](const fs::path& path) -> std::shared_ptr<void> {
         return std::make_shared<testing::DatabaseHeldElsewhere>(path);
       }},
      {"refused",
       [](const fs::path& path) -> std::shared_ptr<void> {
         return std::make_shared<testing::UnreadableFile>(path);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
    const auto bytes = three_transcripts();
    {
      const auto held = c.hold(path_);

      auto opened = open_and_notify(test_.app(), path_);

      ASSERT_FALSE(opened.has_value());
      EXPECT_TRUE(opened.error().is_passing()) << opened.error().display();
    }
    EXPECT_THAT(names_in(dir_), ::testing::ElementsAre("tarnwick.db"));
    EXPECT_EQ(testing::read_file(path_), bytes);
    EXPECT_TRUE(recovery_logs().empty());
    EXPECT_TRUE(test_.pages().dialogs().empty());
    auto opened = open_and_notify(test_.app(), path_);
    ASSERT_TRUE(opened.has_value()) << opened.error().display();
    EXPECT_EQ((*opened)->count_transcripts().value(), 3);
  }
}

// Start-up waits for a history that another program holds: the user is told it is in use, and it
// opens in its place, with its rows, once the other program lets go.
TEST_F(DbRecovery, AHistoryHeldAtStartIsWaitedForAndOpensOnceFree) {
  three_transcripts();
  testing::DatabaseHeldElsewhere held(path_);
  auto first = open_and_notify(test_.app(), path_);
  ASSERT_FALSE(first.has_value());

  auto outcome = open_once_free(path_, first.error());

  const auto dialogs = test_.pages().dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0]["kind"], "confirm");
  EXPECT_EQ(dialogs[0]["title"], "TarnWick");
  EXPECT_EQ(dialogs[0]["buttons"], nlohmann::json::array({"Quit TarnWick", "OK"}));
  EXPECT_EQ(dialogs[0]["message"],
            "Your transcript history is in use by another program or cannot be read right now, "
            "so TarnWick is waiting for it and will open it as soon as it is free. Nothing was "
            "moved or deleted \u2014 your history file stays at:\n\n" +
                path_.string());
  clock_->wait_for_sleepers(1);
  EXPECT_THAT(names_in(dir_), ::testing::ElementsAre("tarnwick.db"));
  held.release();
  clock_->advance(db_wait::FIRST_DELAY);

  ASSERT_EQ(outcome.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  auto opened = outcome.get();
  ASSERT_TRUE(opened.has_value()) << opened.error().display();
  EXPECT_EQ((*opened)->count_transcripts().value(), 3);
  EXPECT_THAT(names_in(dir_), ::testing::ElementsAre("tarnwick.db"));
  EXPECT_EQ(test_.pages().dialogs().size(), 1u);
}

TEST_F(DbRecovery, TheWaitForAHistoryOutOfReachEndsWithItsFailureAfterALongWhile) {
  testing::write_file(dir_ / "plain-file", "not a folder");
  const auto path = dir_ / "plain-file" / "tarnwick.db";
  auto first = open_and_notify(test_.app(), path);
  ASSERT_FALSE(first.has_value());
  ASSERT_TRUE(first.error().is_passing()) << first.error().display();

  auto outcome = open_once_free(path, first.error());
  clock_->wait_for_sleepers(1);
  clock_->advance(db_wait::MAX_WAIT);

  // The wait ends once the user has read that it gave up.
  ASSERT_TRUE(testing::eventually([&] { return test_.pages().dialogs().size() == 2; }));
  const auto given_up = test_.pages().dialogs()[1];
  EXPECT_EQ(given_up["level"], "error");
  EXPECT_EQ(given_up["message"],
            "Your transcript history is still in use by another program or cannot be read after "
            "10 minutes, so TarnWick stops waiting for it and quits. Nothing was moved or deleted "
            "\u2014 your history file stays at:\n\n" +
                path.string() + "\n\nClose the program that holds it and start TarnWick again.");
  EXPECT_EQ(outcome.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  // The oldest first: the notice that the app waits, then the one that it no longer does.
  for (int dialog = 0; dialog < 2; ++dialog) {
    ASSERT_TRUE(test_.app().dialogs().answer({{"button", "OK"}}).has_value());
  }
  ASSERT_EQ(outcome.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  auto opened = outcome.get();
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error().display(), first.error().display());
  EXPECT_EQ(test_.logs().matching("is still in use or out of reach").size(), 1u);
  EXPECT_EQ(testing::read_file(dir_ / "plain-file"), "not a folder");
}

TEST_F(DbRecovery, TakenQuarantineNamesGetANumber) {
  std::vector<std::string> quarantined;
  for (int round = 0; round < 3; ++round) {
    testing::write_file(path_, random_bytes());
    ASSERT_TRUE(open_and_notify(test_.app(), path_).has_value());
  }

  const auto names = names_in(dir_);
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[2], names[1] + "-1");
  EXPECT_EQ(names[3], names[1] + "-2");
}

TEST_F(DbRecovery, KeychainFailureMovesNothing) {
  for (const bool file_exists : {true, false}) {
    SCOPED_TRACE(file_exists ? "existing file" : "no file");
    if (file_exists) testing::write_file(path_, random_bytes());
    test_.keychain().set_unavailable(true);

    auto opened = open_and_notify(test_.app(), path_);

    test_.keychain().set_unavailable(false);
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error().display(),
              "database encryption error: Couldn't access platform secure storage: The keychain is "
              "not available");
    EXPECT_EQ(names_in(dir_),
              file_exists ? std::vector<std::string>{"tarnwick.db"} : std::vector<std::string>{});
    EXPECT_TRUE(test_.pages().dialogs().empty());
    fs::remove(path_);
  }
}

// Serves a fixed number of reads, then reports the keychain locked.
class KeychainLockingAfter final : public platform::Keychain {
 public:
  explicit KeychainLockingAfter(int reads) : reads_left_(reads) {}
  std::expected<std::string, platform::KeychainError> read(std::string_view service,
                                                           std::string_view account) override {
    if (reads_left_-- <= 0) return std::unexpected(platform::KeychainError::unavailable("locked"));
    return inner_.read(service, account);
  }
  std::expected<void, platform::KeychainError> write(std::string_view service,
                                                     std::string_view account,
                                                     std::string_view secret) override {
    return inner_.write(service, account, secret);
  }
  std::expected<void, platform::KeychainError> remove(std::string_view service,
                                                      std::string_view account) override {
    return inner_.remove(service, account);
  }

 private:
  std::atomic<int> reads_left_;
  platform::InMemoryKeychain inner_;
};

TEST(DbRecoverySecondOpen, FailureKeepsTheQuarantinedFileAndShowsNoDialog) {
  testing::ScopedHome home;
  platform::Platform platform;
  // The first open reads the missing key and reads the new one back; the fresh open's read fails.
  platform.keychain = std::make_shared<KeychainLockingAfter>(2);
  auto transport = std::make_shared<testing::RecordingTransport>();
  auto app = shell::Builder()
                 .platform(std::move(platform))
                 .backend(transport)
                 .build(config::inner())
                 .value();
  const auto path = home.home() / "tarnwick.db";
  testing::write_file(path, random_bytes());

  auto opened = open_and_notify(*app, path);

  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error().display(),
            "database encryption error: Couldn't access platform secure storage: locked");
  EXPECT_FALSE(fs::exists(path));
  std::vector<fs::path> quarantined;
  for (const auto& entry : fs::directory_iterator(home.home())) {
    if (entry.path().filename().string().starts_with("tarnwick.db.unreadable-"))
      quarantined.push_back(entry.path());
  }
  ASSERT_EQ(quarantined.size(), 1u);
  EXPECT_EQ(testing::read_file(quarantined[0]), random_bytes());
  EXPECT_TRUE(transport->dialogs().empty());
}

TEST(DbRecoveryHeadless, StartUpWithAnUnreadableHistoryShowsTheWarningAndGoesOn) {
  testing::ScopedHome home;
  fs::create_directories(home.data_dir());
  testing::write_file(home.data_dir() / "tarnwick.db", random_bytes());
  testing::HeadlessProcess app({});

  auto dialog = app.wait_for([](const nlohmann::json& line) { return line.contains("dialog"); });
  ASSERT_TRUE(dialog) << app.stderr_text();
  EXPECT_EQ((*dialog)["dialog"]["kind"], "message");
  EXPECT_EQ((*dialog)["dialog"]["title"], "TarnWick");
  ASSERT_TRUE(app.wait_for([](const nlohmann::json& line) { return line.contains("ready"); }));

  auto answered = app.call({{"id", 1}, {"control", "dialog.answer"}, {"button", "Open TarnWick"}});
  EXPECT_EQ(answered["ok"], nullptr) << answered.dump();
  auto again = app.call({{"id", 2}, {"control", "dialog.answer"}, {"button", "Open TarnWick"}});
  EXPECT_EQ(again["err"], "no message dialog is open");

  app.close_input();
  EXPECT_EQ(app.wait_exit(), 0);
  bool found = false;
  for (const auto& entry : fs::directory_iterator(home.data_dir())) {
    if (entry.path().filename().string().starts_with("tarnwick.db.unreadable-")) {
      found = testing::read_file(entry.path()) == random_bytes();
    }
  }
  EXPECT_TRUE(found);
}

// A healthy history that another program holds past the busy timeout when the app starts is
// neither set aside nor replaced: the app says that it is in use, waits, and starts on it, rows
// and all, once it is free.
TEST(DbRecoveryHeadless, AHistoryHeldByAnotherProgramAtStartIsOpenedOnceFree) {
  testing::ScopedHome home;
  const auto path = home.data_dir() / "tarnwick.db";
  ASSERT_NO_FATAL_FAILURE(make_history_the_program_reads(path));
  testing::DatabaseHeldElsewhere held(path);
  testing::HeadlessProcess app({});

  auto notice = app.wait_for([](const nlohmann::json& line) { return line.contains("dialog"); });
  ASSERT_TRUE(notice) << app.stderr_text();
  EXPECT_THAT((*notice)["dialog"]["message"].get<std::string>(),
              ::testing::HasSubstr("history is in use by another program"));
  EXPECT_THAT(names_in(home.data_dir()), ::testing::Contains("tarnwick.db"));
  held.release();

  ASSERT_TRUE(app.wait_for([](const nlohmann::json& line) { return testing::is_ready_line(line); }))
      << app.stderr_text();
  auto count =
      app.call({{"id", 1}, {"invoke", "get_transcript_count"}, {"args", nlohmann::json::object()}});
  EXPECT_EQ(count["ok"], 3) << count.dump();
  app.close_input();
  EXPECT_EQ(app.wait_exit(), 0);
  for (const auto& name : names_in(home.data_dir())) {
    EXPECT_FALSE(name.starts_with("tarnwick.db.unreadable-")) << name;
  }
}

// A quit is heard while the app waits at start for a history another program holds, whichever
// way it comes: the app ends within seconds, with the history left as it was.
TEST(DbRecoveryHeadless, AQuitWhileTheStartWaitsForItsHistoryEndsTheApp) {
  constexpr std::chrono::seconds QUIT_BOUND = std::chrono::seconds(5) + testing::QUIT_SLACK;
  const std::vector<std::pair<std::string, std::function<void(testing::HeadlessProcess&)>>> quits =
      {{"end of input", [](testing::HeadlessProcess& app) { app.close_input(); }},
       {"SIGTERM", [](testing::HeadlessProcess& app) { app.signal(SIGTERM); }},
       {"the notice's quit", [](testing::HeadlessProcess& app) {
          app.send({{"id", 1}, {"control", "dialog.answer"}, {"button", "Quit TarnWick"}});
        }}};
  for (const auto& [name, quit] : quits) {
    SCOPED_TRACE(name);
    testing::ScopedHome home;
    const auto path = home.data_dir() / "tarnwick.db";
    ASSERT_NO_FATAL_FAILURE(make_history_the_program_reads(path));
    const auto bytes = testing::read_file(path);
    testing::DatabaseHeldElsewhere held(path);
    testing::HeadlessProcess app({});
    ASSERT_TRUE(app.wait_for([](const nlohmann::json& line) { return line.contains("dialog"); }))
        << app.stderr_text();

    const auto asked = std::chrono::steady_clock::now();
    quit(app);
    EXPECT_EQ(app.wait_exit(QUIT_BOUND), 0) << app.stderr_text();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, QUIT_BOUND);
    held.release();
    EXPECT_THAT(names_in(home.data_dir()), ::testing::Contains("tarnwick.db"));
    EXPECT_EQ(testing::read_file(path), bytes);
  }
}

}  // namespace
}  // namespace tarnwick::storage::db_recovery
