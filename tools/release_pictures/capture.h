#pragma once

// Takes the pictures the release notes show: the real program on the display in DISPLAY, signed
// in to a loopback account service with a demo account, its words and a history of its
// dictations, each window photographed once its page has settled. Each step throws a
// std::runtime_error saying what went wrong, with the program's errors; the steps run in the order
// they are declared.

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/account_service_stub.h"
#include "support/headless_process.h"
#include "support/temp_dir.h"

namespace tarnwick::release_pictures {

// The folder of the running version's pictures under the output folder: the one its release notes
// name ("/whats-new/<version>/...").
std::string release_folder();

class Capture {
 public:
  // Starts the program, as a returning user who has read this version's notes, on a home of its
  // own; the pictures go to `out`/<version>/<name>.png.
  explicit Capture(std::filesystem::path out);

  void sign_in();
  // Reads the settings and the words, then saves the demo's over what it read (each save names the
  // revision it was built on) and checks that the program kept them.
  void save_demo_settings();
  void save_demo_words();
  // The first picture: the Words page of the main window.
  void words_page();
  // The floating overlay while it listens, then the review panel, alone and with its translation
  // menu open.
  void first_dictation();
  // The rest of the demo history, then its list in the main window.
  void transcripts_page();
  void quit();

  // The pictures written so far, in order.
  const std::vector<std::filesystem::path>& written() const { return written_; }

 private:
  nlohmann::json call(nlohmann::json message);
  nlohmann::json invoke(std::string_view command, nlohmann::json args);
  nlohmann::json control(std::string_view verb, nlohmann::json fields);
  nlohmann::json eval(std::string_view window, std::string_view js);
  void expect_true(std::string_view window, std::string_view js);
  std::string stderr_text();
  void wait_until(std::string_view window, std::string_view condition);
  void wait_for_page(std::string_view window, bool drawn = true);
  void show_main_window();
  void show_view(std::string_view title);
  bool saw_event(std::string_view name, std::size_t since);
  void start_dictation();
  void finish_dictation();
  void press_shortcut();
  bool wait_for_state(std::string_view state, std::size_t since);
  std::size_t level_readings() const;
  std::filesystem::path snapshot(std::string_view window, const std::string& name);
  void settled_snapshot(std::string_view window, const std::string& name);

  std::filesystem::path out_;
  std::vector<std::filesystem::path> written_;
  testing::AccountServiceStub stub_;
  testing::ScopedHome home_;
  testing::TempDir scratch_;
  std::optional<testing::HeadlessProcess> app_;
  int calls_ = 0;
};

}  // namespace tarnwick::release_pictures
