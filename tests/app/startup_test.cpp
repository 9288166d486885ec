/*
 * Runs the real binary as a child process on a temporary HOME and checks from the outside how it
 * starts, logs, quits, and handles its tray, windows and deep links. Each test makes its own
 * ScopedHome and starts a HeadlessProcess on it through on_home. It talks to the process in JSON
 * lines (invoke, emit and control messages, each answered with the same id), then reads the exit
 * code, stderr, the log file or the files left in the data folder. Most tests wait for the first
 * output line before sending anything, and end by closing the input, after which the process
 * exits.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include "support/headless_process.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using testing::HeadlessProcess;

// The binary runs on a temp HOME; the keyring is the test session's (scripts/with-keyring).
HeadlessProcess::Options on_home(const testing::ScopedHome& home,
                                 std::vector<std::string> args = {"--headless"}) {
  // Passes --headless by default. The self-test cases pass an empty list so the binary runs
  // without it.
  return HeadlessProcess::on_home(home, std::move(args));
}

TEST(SelfTestModeTest, EmptyVariableSelectsTheSelfCheckAndWritesNoLog) {
  testing::ScopedHome home;
  auto options = on_home(home, {});
  // The variable is set but empty, and that alone selects the self-check. The check prints one
  // result line on stderr, exits 0 and never creates the log file.
  options.env["TARNWICK_SELF_TEST"] = "";
  HeadlessProcess process(options);
  EXPECT_EQ(process.wait_exit(), 0);
  EXPECT_EQ(process.stderr_text(), "secure-storage self-check: OK\n");
  EXPECT_FALSE(std::filesystem::exists(home.log_file()));
}

TEST(SelfTestModeTest, UnreachableKeychainFailsWithOneLine) {
  testing::ScopedHome home;
  auto options = on_home(home, {});
  options.env["TARNWICK_SELF_TEST"] = "1";
  // Pointing the session bus at a path that does not exist makes the keyring unreachable. The
  // check then exits with 1 and writes exactly one line to stderr.
  options.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent/bus";
  HeadlessProcess process(options);
  EXPECT_EQ(process.wait_exit(), 1);
  const auto text = process.stderr_text();
  // rfind from position 0 returns 0 only when the text starts with the prefix.
  EXPECT_EQ(text.rfind("secure-storage self-check FAILED: ", 0), 0u) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
  EXPECT_FALSE(std::filesystem::exists(home.log_file()));
}

TEST(HeadlessStartTest, StartsLogsAndQuitsAtEndOfInput) {
  testing::ScopedHome home;
  HeadlessProcess process(on_home(home));
  // The first line must be the ready line. An unknown command is answered with an error under the
  // same id, and end of input then ends the run with exit code 0.
  EXPECT_TRUE(testing::is_ready_line(process.next()));
  EXPECT_EQ(process.call({{"id", 1}, {"invoke", "nope"}, {"args", nlohmann::json::object()}}),
            (nlohmann::json{{"id", 1}, {"err", "Command nope not found"}}));
  process.close_input();
  EXPECT_EQ(process.wait_exit(), 0);
  const auto log = testing::read_file(home.log_file());
  EXPECT_NE(log.find("[tarnwick_lib][INFO] TarnWick started (stable channel)"), std::string::npos)
      << log;
  EXPECT_TRUE(std::filesystem::is_directory(home.data_dir()));
}

TEST(HeadlessStartTest, PageSentTranscriptUpdateIsRelayedOnceAsPanelRefresh) {
  testing::ScopedHome home;
  HeadlessProcess process(on_home(home));
  ASSERT_TRUE(process.next());
  // The page's transcript:updated emit must come back as exactly one panel:refresh with null
  // payload and target. quit_app ends the run, so all output has been read before it is scanned.
  EXPECT_EQ(
      process.call(
          {{"id", 2}, {"emit", "transcript:updated"}, {"payload", nullptr}, {"window", "main"}}),
      (nlohmann::json{{"id", 2}, {"ok", nullptr}}));
  EXPECT_EQ(process.call({{"id", 3}, {"invoke", "quit_app"}}),
            (nlohmann::json{{"id", 3}, {"ok", nullptr}}));
  EXPECT_EQ(process.wait_exit(), 0);
  int refreshes = 0;
  for (const auto& line : process.seen()) {
    if (line.value("event", "") == "panel:refresh") {
      ++refreshes;
      EXPECT_TRUE(line["payload"].is_null());
      EXPECT_TRUE(line["target"].is_null());
    }
  }
  EXPECT_EQ(refreshes, 1);
}

TEST(HeadlessStartTest, DataFolderDatabaseWordsAndLogAreTheUsersAlone) {
  testing::ScopedHome home;
  // The usual mask, which leaves what a program creates readable by everyone.
  const mode_t mask = ::umask(022);
  HeadlessProcess process(on_home(home));
  ::umask(mask);
  ASSERT_TRUE(process.next());
  const auto read =
      process.call({{"id", 0}, {"invoke", "get_words"}, {"args", nlohmann::json::object()}});
  const nlohmann::json words = {{"vocabulary", {"TarnWick"}},
                                {"snippets", nlohmann::json::array()},
                                {"cue", "tarn insert"},
                                {"revision", read["ok"]["revision"]}};
  // The save sends back the revision just read, and it creates words.json so that file's mode can
  // be checked too.
  EXPECT_TRUE(process.call({{"id", 1}, {"invoke", "save_words"}, {"args", {{"words", words}}}})
                  .contains("ok"));
  process.close_input();
  EXPECT_EQ(process.wait_exit(), 0);

  namespace fs = std::filesystem;
  const std::pair<fs::path, fs::perms> cases[] = {
      {home.data_dir(), fs::perms::owner_all},
      {home.data_dir() / "tarnwick.db", fs::perms::owner_read | fs::perms::owner_write},
      {home.data_dir() / "words.json", fs::perms::owner_read | fs::perms::owner_write},
      {home.log_file().parent_path(), fs::perms::owner_all},
      {home.log_file(), fs::perms::owner_read | fs::perms::owner_write},
  };
  for (const auto& [path, perms] : cases) {
    SCOPED_TRACE(path.string());
    // The comparison is exact: folders must be 0700 and files 0600, and any extra bit fails.
    EXPECT_EQ(fs::status(path).permissions(), perms);
  }
}

// A data folder made by an earlier version or by hand, and what a crash mid-save left in it.
TEST(HeadlessStartTest, AnExistingDataFolderIsMadePrivateAndCutOffSavesAreSwept) {
  testing::ScopedHome home;
  namespace fs = std::filesystem;
  fs::create_directories(home.data_dir());
  // The folder starts as 0755 and holds a leftover temp save. After one run, the folder must be
  // 0700 and the leftover must be gone.
  fs::permissions(home.data_dir(), fs::perms(0755));
  testing::write_file(home.data_dir() / "settings.json.tmp-a1B2c3", "{\"half");
  HeadlessProcess process(on_home(home));
  ASSERT_TRUE(process.next());
  process.close_input();
  EXPECT_EQ(process.wait_exit(), 0);

  EXPECT_EQ(fs::status(home.data_dir()).permissions(), fs::perms::owner_all);
  EXPECT_FALSE(fs::exists(home.data_dir() / "settings.json.tmp-a1B2c3"));
}

TEST(HeadlessStartTest, OccupiedDataDirectoryEndsStartUp) {
  testing::ScopedHome home;
  // A regular file where the data folder should be ends start-up with a non-zero exit and the
  // stderr message. No output line may appear within 100 ms.
  testing::write_file(home.data_dir(), "a file where the folder should be");
  HeadlessProcess process(on_home(home));
  EXPECT_NE(process.wait_exit(), 0);
  EXPECT_NE(process.stderr_text().find("failed to create app data dir: "), std::string::npos);
  EXPECT_EQ(process.next(std::chrono::milliseconds(100)), std::nullopt);
}

std::size_t occurrences(const std::string& text, std::string_view needle) {
  std::size_t found = 0;
  // Each search restarts one character past the last match, so overlapping matches count: "aa"
  // occurs twice in "aaa".
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
    ++found;
  return found;
}

TEST(HeadlessQuitTest, SigtermCleansUpOnceAndExitsWithZero) {
  testing::ScopedHome home;
  HeadlessProcess process(on_home(home));
  ASSERT_TRUE(process.next());
  // SIGTERM must be logged once and must run the same cleanup once, including removal of the tray
  // icon, before the process exits with 0.
  process.signal(SIGTERM);
  EXPECT_EQ(process.wait_exit(), 0);
  const auto log = testing::read_file(home.log_file());
  EXPECT_EQ(occurrences(log, "[tarnwick_lib][INFO] SIGTERM received, shutting down"), 1u) << log;
  EXPECT_EQ(occurrences(log, "cleaning up before exit"), 1u) << log;
  EXPECT_EQ(occurrences(log, "removing menu bar tray icon"), 1u) << log;
}

TEST(HeadlessQuitTest, EveryOtherQuitPathCleansUpOnceAndExitsWithZero) {
  const std::pair<const char*, nlohmann::json> paths[] = {
      {"exit request without code", {{"control", "run_event"}, {"kind", "exit_requested"}}},
      {"tray Quit", {{"control", "tray.click"}, {"item", "quit"}}},
      {"quit_app", {{"invoke", "quit_app"}}},
      {"end of input", nullptr},
  };
  // Each path runs on its own home and process, so log counts never mix, and a null message stands
  // for closing the input.
  for (const auto& [name, message] : paths) {
    SCOPED_TRACE(name);
    testing::ScopedHome home;
    HeadlessProcess process(on_home(home));
    ASSERT_TRUE(process.next());
    if (message.is_null()) {
      process.close_input();
    } else {
      auto call = message;
      call["id"] = 1;
      // The ok of the answer must be null. value falls back to the string "not ok" when ok is
      // absent, so an error answer fails the comparison.
      EXPECT_EQ(process.call(call).value("ok", nlohmann::json("not ok")), nullptr);
    }
    EXPECT_EQ(process.wait_exit(), 0);
    EXPECT_EQ(occurrences(testing::read_file(home.log_file()), "cleaning up before exit"), 1u);
  }
}

TEST(HeadlessTrayTest, TheMenuAndTheIcon) {
  testing::ScopedHome home;
  HeadlessProcess process(on_home(home));
  ASSERT_TRUE(process.next());
  const auto menu = nlohmann::json::parse(R"([
    {"id": "open", "label": "Open TarnWick", "enabled": true},
    {"id": "saved-count", "label": "0 saved recordings", "enabled": false},
    {"id": "open-recordings", "label": "Open recordings folder", "enabled": true},
    {"separator": true},
    {"id": "quit", "label": "Quit TarnWick", "enabled": true}])");
  // A right click answers with the menu items in order. The saved-count item is disabled and reads
  // 0 on a fresh home.
  EXPECT_EQ(process.call({{"id", 1}, {"control", "tray.click"}, {"button", "right"}}),
            (nlohmann::json{{"id", 1}, {"ok", {{"menu", menu}}}}));
  process.close_input();
  EXPECT_EQ(process.wait_exit(), 0);
  // Loaded at start (a development build reads the source tree's file), and once more when the
  // run lasted past the icon's refresh.
  EXPECT_GE(occurrences(testing::read_file(home.log_file()),
                        "[tarnwick_lib::tray][INFO] loaded tray icon from manifest: "),
            1u);
}

TEST(HeadlessWindowTest, ClosingTheMainWindowHidesItAndTheTrayBringsItBack) {
  testing::ScopedHome home;
  HeadlessProcess process(on_home(home));
  ASSERT_TRUE(process.next());
  auto visible = [&](int id) {
    const auto answer = process.call({{"id", id}, {"control", "window.state"}, {"label", "main"}});
    // at() throws if the answer has no ok or no visible, so an error answer fails the test instead
    // of reading as false.
    return answer.at("ok").at("visible").get<bool>();
  };
  // A left click shows the main window. A close request only hides it, and the tray's open item
  // shows it again.
  process.call({{"id", 1}, {"control", "tray.click"}, {"button", "left"}});
  EXPECT_TRUE(visible(2));
  process.call(
      {{"id", 3}, {"control", "window.event"}, {"label", "main"}, {"kind", "close_requested"}});
  EXPECT_FALSE(visible(4));
  process.call({{"id", 5}, {"control", "tray.click"}, {"item", "open"}});
  EXPECT_TRUE(visible(6));
  EXPECT_EQ(process.call({{"id", 7}, {"control", "window.state"}, {"label", "nope"}}),
            (nlohmann::json{{"id", 7}, {"err", "window not found: nope"}}));
  process.close_input();
  EXPECT_EQ(process.wait_exit(), 0);
}

TEST(HeadlessWindowTest, OpeningTheAppAgainWithOnlyTheOverlayShownShowsTheMainWindow) {
  testing::ScopedHome home;
  std::filesystem::create_directories(home.data_dir());
  // The settings file is written before start with onboardingCompleted set to true, and the notch
  // overlay is then expected to be visible.
  testing::write_file(home.data_dir() / "settings.json", R"({"onboardingCompleted": true})");
  HeadlessProcess process(on_home(home));
  ASSERT_TRUE(process.next());
  const auto event_named = [](std::string_view name) {
    return [name](const nlohmann::json& line) { return line.value("event", "") == name; };
  };
  // Greeted once the overlay has been shown.
  ASSERT_TRUE(process.wait_for(event_named("notch:hello")));
  const auto overlay = process.call({{"id", 1}, {"control", "window.state"}, {"label", "notch"}});
  ASSERT_EQ(overlay.at("ok").at("visible"), true) << overlay;
  process.call({{"id", 2}, {"control", "run_event"}, {"kind", "reopen"}});
  // Shown, then sent Home: the event may come before the control's answer.
  const auto& seen = process.seen();
  // The navigate event may already have been read while waiting for the reopen answer. So seen()
  // is searched first, and only then is more output awaited, for up to 10 seconds.
  ASSERT_TRUE(std::any_of(seen.begin(), seen.end(), event_named("tray:navigate")) ||
              process.wait_for(event_named("tray:navigate"), std::chrono::seconds(10)));
  const auto main = process.call({{"id", 3}, {"control", "window.state"}, {"label", "main"}});
  EXPECT_EQ(main.at("ok").at("visible"), true) << main;
  process.close_input();
  EXPECT_EQ(process.wait_exit(), 0);
}

TEST(HeadlessDeepLinkTest, OpenedLinksAreLoggedAsTheirSchemeAndHostOnly) {
  testing::ScopedHome home;
  HeadlessProcess process(on_home(home));
  ASSERT_TRUE(process.next());
  // The link's query value must never reach the log. Only the scheme and host are logged, followed
  // by the redacted marker, and the value appears nowhere in the log.
  EXPECT_EQ(process.call(
                {{"id", 1}, {"control", "deep_link"}, {"urls", {"tarnwick://open?ticket=s3cret"}}}),
            (nlohmann::json{{"id", 1}, {"ok", nullptr}}));
  process.close_input();
  EXPECT_EQ(process.wait_exit(), 0);
  const auto log = testing::read_file(home.log_file());
  EXPECT_EQ(occurrences(log, "deep link opened: tarnwick://open (rest redacted)"), 1u) << log;
  EXPECT_EQ(occurrences(log, "s3cret"), 0u);
}

}  // namespace
}  // namespace tarnwick
