// No recording is lost to a crash: the real program is killed in the middle of a dictation and
// started again on the same data and keyring, against the loopback stand-in of the account
// service.

#include <gtest/gtest.h>
#include <signal.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/account_service_stub.h"
#include "support/headless_process.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::HeadlessProcess;

// A session bus with an unlocked, throw-away keyring of its own, for the programs this process
// starts: the session they save must not reach the other tests' programs, which share the test
// run's keyring. Ends the bus it started (the keyring daemon leaves with it).
class PrivateKeyring {
 public:
  PrivateKeyring() {
    FILE* daemon = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
    if (daemon == nullptr) throw std::runtime_error("cannot start dbus-daemon");
    std::array<char, 512> line{};
    const std::string address = std::fgets(line.data(), line.size(), daemon) ? line.data() : "";
    const std::string pid = std::fgets(line.data(), line.size(), daemon) ? line.data() : "";
    ::pclose(daemon);
    if (address.empty() || pid.empty()) throw std::runtime_error("dbus-daemon gave no address");
    bus_pid_ = std::stoi(pid);
    if (const char* outer = std::getenv("DBUS_SESSION_BUS_ADDRESS")) outer_address_ = outer;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.substr(0, address.size() - 1).c_str(), 1);
    const auto unlocked =
        std::system(("echo -n pw | XDG_DATA_HOME='" + keyring_home_.path().string() +
                     "' gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1")
                        .c_str());
    if (unlocked != 0) throw std::runtime_error("cannot start gnome-keyring-daemon");
  }
  PrivateKeyring(const PrivateKeyring&) = delete;
  PrivateKeyring& operator=(const PrivateKeyring&) = delete;
  ~PrivateKeyring() {
    if (outer_address_) {
      ::setenv("DBUS_SESSION_BUS_ADDRESS", outer_address_->c_str(), 1);
    } else {
      ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    ::kill(bus_pid_, SIGTERM);
  }

 private:
  testing::TempDir keyring_home_;
  pid_t bus_pid_ = -1;
  std::optional<std::string> outer_address_;
};

// The segment the recorder is writing, once it holds samples. The stand-in microphone runs in
// real time and the writer flushes every 8 KiB, so this takes about a quarter of a second.
std::optional<fs::path> wait_for_partial_segment(const fs::path& sessions) {
  for (int attempt = 0; attempt < 400; ++attempt) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(sessions, error), end; !error && it != end;
         it.increment(error)) {
      if (it->path().string().ends_with(".wav.partial") && it->file_size(error) > 44) {
        return it->path();
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::nullopt;
}

json invoke(HeadlessProcess& app, int id, const std::string& command, json args = json::object()) {
  return app.call({{"id", id}, {"invoke", command}, {"args", std::move(args)}});
}

TEST(InterruptedDictation, AKilledDictationIsResumedAndTranscribedAtTheNextStart) {
  testing::ScopedHome home;
  const PrivateKeyring keyring;
  testing::AccountServiceStub stub;
  const HeadlessProcess::Options options{.args = {"--headless", "--api-base", stub.base_url()},
                                         .env = {{"TARNWICK_SELF_TEST", std::nullopt}}};
  const fs::path sessions = home.data_dir() / "History" / "RecordingSessions";

  HeadlessProcess first(options);
  ASSERT_TRUE(testing::is_ready_line(first.next())) << first.stderr_text();
  const auto signed_in = invoke(first, 1, "ensure_anonymous_session", {{"force", false}});
  ASSERT_TRUE(signed_in.contains("ok")) << signed_in << "\n" << first.stderr_text();
  ASSERT_EQ(invoke(first, 2, "start_dictation"), json::parse(R"({"id":2,"ok":null})"))
      << first.stderr_text();
  const auto partial = wait_for_partial_segment(sessions);
  ASSERT_TRUE(partial) << "no audio was recorded\n" << first.stderr_text();
  first.signal(SIGKILL);
  ASSERT_EQ(first.wait_exit(), 128 + SIGKILL);
  ASSERT_TRUE(fs::exists(*partial));

  HeadlessProcess second(options);
  const auto second_ready = second.next();
  ASSERT_TRUE(testing::is_ready_line(second_ready))
      << (second_ready ? second_ready->dump() : "no line") << "\n"
      << second.stderr_text() << testing::read_file(home.log_file());
  ASSERT_TRUE(stub.wait_for_requests("POST", "/v1/transcribe", 1, HeadlessProcess::PATIENCE))
      << second.stderr_text();
  json transcript;
  for (int id = 3; id < 40; ++id) {
    transcript = invoke(second, id, "get_last_transcript")["ok"];
    if (transcript.is_object() && transcript["status"] == "complete") break;
    second.wait_for(
        [](const json& line) { return line.value("event", "") == "transcript:updated"; });
  }
  EXPECT_EQ(transcript["status"], "complete") << transcript << "\n" << second.stderr_text();
  EXPECT_EQ(transcript["finalText"], "hello world");

  // The interrupted segment took its finished name and stays with the transcript.
  fs::path repaired = *partial;
  repaired.replace_extension();
  EXPECT_FALSE(fs::exists(*partial));
  EXPECT_TRUE(fs::exists(repaired));
  EXPECT_EQ(transcript["audioPath"],
            "History/RecordingSessions/" + partial->parent_path().filename().string());
  second.close_input();
  EXPECT_EQ(second.wait_exit(), 0);
}

}  // namespace
}  // namespace tarnwick
