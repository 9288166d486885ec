// The program started as `scripts/run --headless` starts it where no desktop session bus is (a
// server, a container, an ssh login): through scripts/with-keyring, whose keyring holds the
// history's key and the sign-in. What one start leaves, the next ones find.

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "support/account_service_stub.h"
#include "support/eventually.h"
#include "support/headless_calls.h"
#include "support/headless_process.h"
#include "support/temp_dir.h"
#include "support/wav_files.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::HeadlessProcess;

using testing::is_state;

// The program on `home` as scripts/run starts it, without the session bus the tests run on.
HeadlessProcess::Options as_scripts_run(const fs::path& home, const std::string& api_base) {
  auto options = HeadlessProcess::on_home(
      home, {HeadlessProcess::build_program(), "--headless", "--api-base", api_base});
  options.binary = std::string(TARNWICK_SOURCE_DIR) + "/scripts/with-keyring";
  options.env["DBUS_SESSION_BUS_ADDRESS"] = std::nullopt;
  return options;
}

// Whether the program came up and takes calls.
bool started(HeadlessProcess& app) {
  return testing::is_ready_line(
      app.wait_for([](const json& line) { return line.contains("ready"); }));
}

// Signs in by e-mail link, as the link in the mail would complete it.
void sign_in(testing::HeadlessCalls& calls, const testing::AccountServiceStub& stub) {
  calls.invoke("request_sign_in_link", {{"email", "ada@example.com"}, {"name", "Ada"}});
  const auto link = stub.last_sign_in_link();
  ASSERT_TRUE(link);
  calls.invoke("sign_in_complete",
               {{"callbackUrl", fmt::format("tarnwick://auth/callback?code={}&state={}", link->code,
                                            link->state)}});
}

// Dictates `speech` from the shortcut's press until the app is idle again.
void dictate(HeadlessProcess& app, testing::HeadlessCalls& calls, const fs::path& speech) {
  const auto readings = testing::level_readings_for(speech);
  calls.control("microphone.feed", {{"wav", speech.string()}});
  calls.press_shortcut();
  std::size_t heard = 0;
  ASSERT_TRUE(app.wait_for([&](const json& line) {
    if (line.value("event", json()) == "audio-level") ++heard;
    return heard >= readings;
  })) << app.stderr_text();
  const auto before_stop = app.seen().size();
  calls.press_shortcut();
  const auto idle = [](const json& line) { return is_state(line, "idle"); };
  ASSERT_TRUE(std::any_of(app.seen().begin() + static_cast<std::ptrdiff_t>(before_stop),
                          app.seen().end(), idle) ||
              app.wait_for(idle))
      << app.stderr_text();
}

// Whether any file under `folder` is a copy set aside as unreadable.
bool any_set_aside(const fs::path& folder) {
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().filename().string().find(".unreadable") != std::string::npos) return true;
  }
  return false;
}

TEST(KeptKeyring, ThreeStartsWithoutASessionBusKeepTheHistoryAndTheSignIn) {
  testing::TempDir home;
  testing::TempDir sounds;
  testing::AccountServiceStub stub;
  const auto speech = testing::make_speech_wav(sounds.path());
  const auto keyring = home / "data" / "com.brisendal.tarnwick.keyring";
  {
    HeadlessProcess first(as_scripts_run(home.path(), stub.base_url()));
    testing::HeadlessCalls calls(first);
    ASSERT_TRUE(started(first)) << first.stderr_text();
    ASSERT_NO_FATAL_FAILURE(sign_in(calls, stub));
    ASSERT_NO_FATAL_FAILURE(dictate(first, calls, speech));
    first.close_input();
    ASSERT_EQ(first.wait_exit(), 0) << first.stderr_text();
  }
  EXPECT_TRUE(fs::is_regular_file(keyring / "keyrings" / "login.keyring"));
  EXPECT_EQ(static_cast<unsigned>(fs::status(keyring).permissions() & fs::perms::all), 0700u);

  for (const int start : {2, 3}) {
    SCOPED_TRACE(fmt::format("start {}", start));
    HeadlessProcess later(as_scripts_run(home.path(), stub.base_url()));
    testing::HeadlessCalls calls(later);
    ASSERT_TRUE(started(later)) << later.stderr_text();
    const auto history = calls.invoke("get_transcript_history", {{"limit", 10}, {"offset", 0}});
    ASSERT_EQ(history["total"], 1) << history.dump();
    EXPECT_EQ(history["items"][0]["finalText"], "hello world");
    const auto status = calls.invoke("get_auth_status");
    EXPECT_EQ(status["kind"], "signedIn") << status.dump();
    EXPECT_EQ(status["email"], "ada@example.com");
    later.close_input();
    ASSERT_EQ(later.wait_exit(), 0) << later.stderr_text();
  }
  EXPECT_FALSE(any_set_aside(home.path()));

  // The keyring daemon holds the keyring's lock for as long as it runs: the last run's ended too.
  const int lock = ::open((keyring / "lock").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  EXPECT_TRUE(testing::eventually([&] { return ::flock(lock, LOCK_EX | LOCK_NB) == 0; }));
  ::close(lock);
}

}  // namespace
}  // namespace tarnwick
