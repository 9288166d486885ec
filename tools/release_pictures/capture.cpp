#include "capture.h"

#include <fmt/format.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <stdexcept>

#include "config/version.h"
#include "panels/floating_pill.h"
#include "support/wav_files.h"

namespace tarnwick::release_pictures {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view DEMO_EMAIL = "ada@example.com";
constexpr std::string_view DEMO_NAME = "Ada Lovelace";
constexpr const char* DEMO_VOCABULARY[] = {"TarnWick", "Kubernetes", "Ada Lovelace", "PostgreSQL",
                                           "Grafana",  "OKR",        "Zürich"};
// What the account service hears, oldest first.
constexpr std::string_view DEMO_DICTATIONS[] = {
    "Let's move the design review to Thursday afternoon and invite the whole platform team.",
    "Reminder to send Grafana access to the new hires before Monday.",
    "The PostgreSQL upgrade went through without downtime. Thanks everyone!",
};
// The level meter reports at most every 66 ms of captured audio.
constexpr double LEVEL_INTERVAL_SECS = 0.066;
// Snapshots taken this many page milliseconds apart must agree before a window counts as settled.
constexpr int SETTLE_MS = 300;
constexpr int SETTLE_TRIES = 40;

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

using testing::is_event;

// Cuts a picture down to its top `height` rows.
void keep_top_rows(const fs::path& path, std::uint32_t height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) fail(path.string() + " is no PNG");
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    fail(path.string() + " cannot be read: " + image.message);
  }
  if (image.height < height) fail(path.string() + " is lower than the part to keep");
  image.height = height;
  if (!png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr)) {
    fail(path.string() + " cannot be written: " + image.message);
  }
}

}  // namespace

std::string release_folder() { return std::string(config::version()); }

Capture::Capture(fs::path out) : out_(std::move(out)) {
  for (const auto text : DEMO_DICTATIONS) {
    stub_.script("POST", "/v1/transcribe",
                 testing::Reply::json(200, {{"text", text}, {"language", "en"}}));
  }
  fs::create_directories(home_.data_dir());
  // A returning user who read this version's notes: neither the wizard nor the notes open. The
  // program has no command for these two, so they are stored before it starts.
  testing::write_file(
      home_.data_dir() / "settings.json",
      json{{"onboardingCompleted", true}, {"lastSeenVersion", std::string(config::version())}}
          .dump());
  app_.emplace(
      testing::HeadlessProcess::on_home(home_, {"--stdio", "--api-base", stub_.base_url()}));
  if (!testing::is_ready_line(app_->next())) fail("the program never started\n" + stderr_text());
}

void Capture::sign_in() {
  invoke("request_sign_in_link", {{"email", DEMO_EMAIL}, {"name", DEMO_NAME}});
  const auto link = stub_.last_sign_in_link();
  if (!link) fail("no sign-in link was asked for");
  control("deep_link",
          {{"urls", json::array({fmt::format("tarnwick://auth/callback?code={}&state={}",
                                             link->code, link->state)})}});
  if (!app_->wait_for([](const json& line) { return is_event(line, "auth:updated"); })) {
    fail("the sign-in never finished\n" + stderr_text());
  }
}

void Capture::save_demo_settings() {
  auto settings = invoke("get_settings", json::object());
  settings["overlayPlacement"] = "floating";
  invoke("save_settings_cmd", {{"settings", settings}});
  const auto saved = invoke("get_settings", json::object());
  if (saved.value("overlayPlacement", json()) != "floating") {
    fail("the settings did not keep the floating overlay: " + saved.dump());
  }
}

void Capture::save_demo_words() {
  const auto read = invoke("get_words", json::object());
  const auto snippet = [](const char* id, const char* name, const char* trigger,
                          const char* expansion) {
    return json{{"id", id}, {"name", name}, {"trigger", trigger}, {"expansion", expansion}};
  };
  const json words = {
      {"vocabulary", DEMO_VOCABULARY},
      {"snippets",
       json::array({snippet("s1", "Calendar link", "my calendar", "https://cal.example.com/ada"),
                    snippet("s2", "Sign-off", "best wishes", "Best wishes,\nAda Lovelace")})},
      {"cue", "tarn insert"},
      {"revision", read.at("revision")}};
  const auto saved = invoke("save_words", {{"words", words}});
  for (const auto* term : DEMO_VOCABULARY) {
    const auto& kept = saved.value("vocabulary", json::array());
    if (std::find(kept.begin(), kept.end(), json(term)) == kept.end()) {
      fail(fmt::format("the words did not keep \"{}\": {}", term, saved.dump()));
    }
  }
  if (saved.value("snippets", json::array()).size() != words["snippets"].size() ||
      saved.value("cue", json()) != words["cue"]) {
    fail("the words did not keep the demo's snippets and cue: " + saved.dump());
  }
}

void Capture::words_page() {
  show_main_window();
  wait_for_page("main");
  show_view("Words");
  wait_until("main", R"(document.body.innerText.includes("Kubernetes"))");
  settled_snapshot("main", "0.5.2/words.png");
}

// The first dictation: the floating overlay while it listens, then the review panel, alone and
// with its translation menu open.
void Capture::first_dictation() {
  wait_for_page("notch", false);
  wait_for_page("review", false);
  start_dictation();
  wait_until("notch", R"(document.querySelector("#root")?.childElementCount > 0)");
  // The pill sits at the top of its window, which keeps room below it for notices.
  keep_top_rows(snapshot("notch", release_folder() + "/floating-overlay.png"),
                static_cast<std::uint32_t>(notch_overlay::PILL_HEIGHT));
  finish_dictation();
  wait_until("review", fmt::format(R"(document.querySelector("textarea")?.value === "{}")",
                                   DEMO_DICTATIONS[0]));
  // Under the pointer the panel stays open.
  expect_true("review", R"((() => {
    const text = document.querySelector("textarea");
    text?.dispatchEvent(new PointerEvent("pointerover", { bubbles: true }));
    return Boolean(text);
  })())");
  settled_snapshot("review", "0.5.5/review-panel.png");
  // The menu grows the window.
  expect_true("review", R"((() => {
    const translate = [...document.querySelectorAll("button")]
      .find((button) => button.textContent.trim() === "Translate");
    translate?.click();
    return Boolean(translate);
  })())");
  wait_until("review", "innerHeight === 370");
  settled_snapshot("review", release_folder() + "/translate.png");
}

// The rest of the demo history, then its list in the main window.
void Capture::transcripts_page() {
  for (std::size_t i = 1; i < std::size(DEMO_DICTATIONS); ++i) {
    start_dictation();
    finish_dictation();
  }
  show_view("Transcripts");
  wait_until("main", fmt::format(R"(document.body.innerText.includes("{}"))",
                                 DEMO_DICTATIONS[0].substr(0, 24)));
  settled_snapshot("main", release_folder() + "/transcripts.png");
}

void Capture::quit() {
  app_->close_input();
  app_->wait_exit();
}

json Capture::call(json message) {
  message["id"] = ++calls_;
  auto answer = app_->call(message);
  if (!answer.contains("ok")) fail(message.dump() + " -> " + answer.dump());
  return answer["ok"];
}
json Capture::invoke(std::string_view command, json args) {
  return call({{"invoke", command}, {"args", std::move(args)}});
}
json Capture::control(std::string_view verb, json fields) {
  fields["control"] = verb;
  return call(std::move(fields));
}
json Capture::eval(std::string_view window, std::string_view js) {
  return control("page.eval", {{"window", window}, {"js", js}});
}
// Runs a script in the page that answers whether it found what it acts on.
void Capture::expect_true(std::string_view window, std::string_view js) {
  if (eval(window, js) != true) fail(fmt::format("{}: found nothing for {}", window, js));
}
std::string Capture::stderr_text() { return app_->stderr_text(); }

// Asks again until the page answers true; every answer waits a little in the page.
void Capture::wait_until(std::string_view window, std::string_view condition) {
  const auto ask =
      fmt::format("new Promise((done) => setTimeout(() => done(Boolean({})), 100))", condition);
  for (int i = 0; i < 300; ++i) {
    // A page still loading answers an error; that is asked again like a false.
    const json message = {
        {"id", ++calls_}, {"control", "page.eval"}, {"window", window}, {"js", ask}};
    if (app_->call(message).value("ok", json()) == true) return;
  }
  fail(fmt::format("{}: never true: {}\n{}", window, condition, stderr_text()));
}
// The panels' pages draw nothing until a dictation shows them; the main window's draws at once.
void Capture::wait_for_page(std::string_view window, bool drawn) {
  wait_until(window, drawn ? R"(document.readyState === "complete" &&
                                document.querySelector("#root")?.childElementCount > 0)"
                           : R"(document.readyState === "complete")");
  eval(window, "document.fonts.ready.then(() => true)");
}

void Capture::show_view(std::string_view title) {
  expect_true("main", fmt::format(R"((() => {{
    const view = [...document.querySelectorAll('nav[aria-label="Main"] button')]
      .find((button) => button.textContent.trim() === "{}");
    view?.click();
    return Boolean(view);
  }})())",
                                  title));
}

// Shows the main window. On a display where no tray can be shown, as the pictures' one, the
// program shows it at start already, and the tray's Open item toggles it: it is chosen only while
// the window is hidden.
void Capture::show_main_window() {
  const auto shown = [this] {
    return control("window.state", {{"label", "main"}}).value("visible", false);
  };
  if (!shown()) control("tray.click", {{"item", "open"}});
  for (int i = 0; i < 100 && !shown(); ++i) {
    eval("main", "new Promise((done) => setTimeout(() => done(true), 100))");
  }
  if (!shown()) fail("the main window never showed\n" + stderr_text());
}

// Whether an event named `name` came after the first `since` lines, waiting for it if not yet.
bool Capture::saw_event(std::string_view name, std::size_t since) {
  const auto& seen = app_->seen();
  for (std::size_t i = since; i < seen.size(); ++i) {
    if (is_event(seen[i], name)) return true;
  }
  return app_->wait_for([&](const json& line) { return is_event(line, name); }).has_value();
}

// Starts a dictation of the demo speech and returns once all of it was heard.
void Capture::start_dictation() {
  const auto speech = testing::make_speech_wav(scratch_.path());
  const double speech_secs =
      static_cast<double>(testing::read_pcm16_wav(speech).samples.size()) / 16000.0;
  const auto since = app_->seen().size();
  const auto heard_before = level_readings();
  control("microphone.feed", {{"wav", speech.string()}});
  press_shortcut();
  if (!wait_for_state("listening", since)) {
    fail("the dictation never listened\n" + stderr_text());
  }
  const auto readings =
      heard_before + static_cast<std::size_t>(std::ceil(speech_secs / LEVEL_INTERVAL_SECS));
  if (!app_->wait_for([&](const json&) { return level_readings() >= readings; })) {
    fail("the microphone was never heard");
  }
}

// Stops the dictation and returns once it is idle again with its review shown.
void Capture::finish_dictation() {
  const auto since = app_->seen().size();
  press_shortcut();
  if (!saw_event("transcript:review", since) || !wait_for_state("idle", since)) {
    fail("the dictation never finished\n" + stderr_text());
  }
}

void Capture::press_shortcut() {
  control("shortcut.press", json::object());
  control("shortcut.release", json::object());
}
bool Capture::wait_for_state(std::string_view state, std::size_t since) {
  const auto reached = [&](const json& line) { return testing::is_state(line, state); };
  const auto& seen = app_->seen();
  if (std::any_of(seen.begin() + static_cast<std::ptrdiff_t>(since), seen.end(), reached)) {
    return true;
  }
  return app_->wait_for(reached).has_value();
}
std::size_t Capture::level_readings() const {
  std::size_t count = 0;
  for (const auto& line : app_->seen()) count += is_event(line, "audio-level") ? 1 : 0;
  return count;
}

fs::path Capture::snapshot(std::string_view window, const std::string& name) {
  const auto path = out_ / name;
  fs::create_directories(path.parent_path());
  control("window.snapshot", {{"label", window}, {"path", path.string()}});
  if (std::ranges::find(written_, path) == written_.end()) written_.push_back(path);
  return path;
}

// A snapshot once two taken apart agree: fades and slides have ended. A page that is not shown
// does not animate, so its fades never end: it is waited for until it is shown.
void Capture::settled_snapshot(std::string_view window, const std::string& name) {
  wait_until(window, R"(document.visibilityState === "visible")");
  std::string last;
  for (int i = 0; i < SETTLE_TRIES; ++i) {
    eval(window, fmt::format("new Promise((done) => setTimeout(() => done(true), {}))", SETTLE_MS));
    auto bytes = testing::read_file(snapshot(window, name));
    if (bytes == last) return;
    last = std::move(bytes);
  }
  fail(fmt::format("{} never settled", window));
}

}  // namespace tarnwick::release_pictures
