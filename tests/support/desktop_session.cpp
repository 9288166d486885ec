#include "support/desktop_session.h"

#include <filesystem>
#include <fstream>

namespace tarnwick::testing {

using nlohmann::json;

void DesktopSession::SetUp() {
  ASSERT_EQ(desktop_.error(), "");
  probe_.emplace();
  ASSERT_TRUE(probe_->connected());
  tray_host_.emplace();
  ASSERT_EQ(tray_host_->error(), "");
}

HeadlessProcess::Options DesktopSession::options(std::vector<std::string> args) const {
  return HeadlessProcess::on_home(home_, std::move(args));
}

void DesktopSession::launch(std::vector<std::pair<std::string, std::string>> env) {
  auto start = options({"--stdio", "--api-base", stub_.base_url()});
  for (auto& [name, value] : env) start.env[name] = value;
  process_.emplace(std::move(start));
  ASSERT_TRUE(is_ready_line(process_->next())) << process_->stderr_text();
}

json DesktopSession::call(json message) {
  message["id"] = ++id_;
  return process_->call(message);
}

json DesktopSession::invoke(const std::string& command, json args) {
  const auto answer = call({{"invoke", command}, {"args", std::move(args)}});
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
  return found.value_or(0);
}

void DesktopSession::seed_settings(const json& settings) {
  std::filesystem::create_directories(home_.data_dir());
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

}  // namespace tarnwick::testing
