/*
 * Starts the real program on the fixture's own home, talks to it over its stdio channel with
 * numbered JSON messages, and watches the desktop through the probe. SetUp must run first: it
 * fails the test when the managed desktop reported an error, then connects the probe and the tray
 * host. invoke and control unwrap an answer's "ok", change_settings and the launch helpers build
 * on them, and dictate combines a fed WAV file, two shortcut presses and a count of audio-level
 * events.
 */
#include "support/desktop_session.h"

#include <X11/keysym.h>

#include <cmath>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <initializer_list>

#include "support/wav_files.h"

namespace tarnwick::testing {

using nlohmann::json;

void DesktopSession::SetUp() {
  ASSERT_EQ(desktop_.error(), "");
  // The probe connects to the display only after the desktop has reported no error.
  probe_.emplace();
  ASSERT_TRUE(probe_->connected());
  tray_host_.emplace();
  ASSERT_EQ(tray_host_->error(), "");
}

HeadlessProcess::Options DesktopSession::options(std::vector<std::string> args) const {
  return HeadlessProcess::on_home(home_, std::move(args));
}

void DesktopSession::launch(std::vector<std::pair<std::string, std::string>> env) {
  // The program reaches the account stub rather than a real service; `env` entries replace any of
  // the same name that on_home set.
  auto start = options({"--stdio", "--api-base", stub_.base_url()});
  for (auto& [name, value] : env) start.env[name] = value;
  process_.emplace(std::move(start));
  // The first line the program writes must be its ready line, or the test stops with its stderr.
  ASSERT_TRUE(is_ready_line(process_->next())) << process_->stderr_text();
}

json DesktopSession::call(json message) {
  // Each message gets the next id (1, 2, 3, ...), since id_ starts at 0.
  message["id"] = ++id_;
  return process_->call(message);
}

json DesktopSession::invoke(const std::string& command, json args) {
  const auto answer = call({{"invoke", command}, {"args", std::move(args)}});
  // Without "ok" the test fails without stopping, and the caller gets a null json.
  EXPECT_TRUE(answer.contains("ok")) << command << " -> " << answer;
  return answer.value("ok", json());
}

json DesktopSession::control(const std::string& verb, json fields) {
  fields["control"] = verb;
  const auto answer = call(std::move(fields));
  EXPECT_TRUE(answer.contains("ok")) << verb << " -> " << answer;
  return answer.value("ok", json());
}

json DesktopSession::eval(const std::string& window, const std::string& js) {
  return call({{"control", "page.eval"}, {"window", window}, {"js", js}});
}

void DesktopSession::change_settings(const json& patch) {
  constexpr int ATTEMPTS = 5;
  json answer;
  // Up to five read-and-save rounds: a loop ends on success or on any error other than the stale
  // read; after five stale reads the last answer fails the expectation below.
  for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
    auto settings = invoke("get_settings");
    settings.merge_patch(patch);
    answer = call({{"invoke", "save_settings_cmd"}, {"args", {{"settings", settings}}}});
    if (answer.contains("ok") ||
        answer.value("err", "") != "The settings changed since they were read") {
      break;
    }
  }
  EXPECT_TRUE(answer.contains("ok")) << "save_settings_cmd -> " << answer;
}

void DesktopSession::wait_for_page(const std::string& window) {
  // Answered at once: null while loading; a navigation under way answers an error.
  const std::string drawn = R"(document.readyState === "complete" &&
      document.querySelector("#root")?.childElementCount > 0)";
  const bool loaded = probe_->wait_until(
      [&] { return eval(window, drawn).value("ok", json()) == true; }, std::chrono::seconds(60));
  ASSERT_TRUE(loaded) << "the page of " << window << " never drew\n" << process_->stderr_text();
}

XWindowId DesktopSession::viewable_window(const std::string& title,
                                          std::chrono::milliseconds timeout) {
  std::optional<XWindowId> found;
  const bool shown = probe_->wait_until(
      [&] {
        found = probe_->window_titled(title);
        return found && probe_->viewable(*found);
      },
      timeout);
  EXPECT_TRUE(shown) << title << " is not on screen\n" << process_->stderr_text();
  // Gives 0 when the window never showed, after the failed expectation.
  return found.value_or(0);
}

void DesktopSession::seed_settings(const json& settings) {
  std::filesystem::create_directories(home_.data_dir());
  // Overwrites any earlier settings.json in the home.
  std::ofstream(home_.data_dir() / "settings.json") << settings.dump();
}

void DesktopSession::launch_for_a_returning_user(
    std::vector<std::pair<std::string, std::string>> env) {
  seed_settings({{"onboardingCompleted", true}});
  ASSERT_NO_FATAL_FAILURE(launch(std::move(env)));
  invoke("ensure_anonymous_session", {{"force", false}});
  // Openbox keeps the default, Alt+Space, for its window menu; the user picks keys that are free.
  change_settings({{"shortcut", DICTATION_SHORTCUT}});
}

bool DesktopSession::wait_for_event(std::string_view name, std::string_view state) {
  return process_
      ->wait_for([&](const json& line) {
        return line.contains("event") && line["event"] == name &&
               (state.empty() || line["payload"]["state"] == state);
      })
      .has_value();
}

bool DesktopSession::press_shortcut(bool on_keyboard, std::string_view state) {
  if (!on_keyboard) {
    control("shortcut.press");
    control("shortcut.release");
    return wait_for_event("dictation:state", state);
  }
  const std::initializer_list<unsigned long> keys = {XK_Control_L, XK_Alt_L, XK_Shift_L, XK_F8};
  // The keys stay down until the program answers, then are let go in the opposite order.
  probe_->hold_keys(keys);
  const bool answered = wait_for_event("dictation:state", state);
  probe_->let_go_of_keys(keys);
  return answered;
}

void DesktopSession::dictate(const std::filesystem::path& speech, bool on_keyboard) {
  // Assumes 16 kHz samples: 33000 samples give 2.0625 s, so ceil(31.25) + 3 = 35 readings below.
  const double speech_secs = static_cast<double>(read_pcm16_wav(speech).samples.size()) / 16000.0;
  control("microphone.feed", {{"wav", speech.string()}});
  ASSERT_TRUE(press_shortcut(on_keyboard, "listening")) << read_file(home_.log_file());
  // The level meter reports at most every 66 ms of captured audio.
  const auto readings = static_cast<std::size_t>(std::ceil(speech_secs / 0.066)) + 3;
  std::size_t heard = 0;
  ASSERT_TRUE(process_->wait_for([&](const json& line) {
    // heard counts only audio-level events, because && stops before ++ on other lines.
    return line.contains("event") && line["event"] == "audio-level" && ++heard >= readings;
  })) << read_file(home_.log_file());
  // The second press ends the recording and accepts any state.
  ASSERT_TRUE(press_shortcut(on_keyboard)) << read_file(home_.log_file());
}

}  // namespace tarnwick::testing
