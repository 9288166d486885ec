#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <vector>

#include "crypto/base64.h"
#include "support/account_service_stub.h"
#include "support/headless_process.h"
#include "support/private_display.h"
#include "support/sample_png.h"
#include "support/status_notifier_host.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using nlohmann::json;
using testing::HeadlessProcess;

// The window's page address once it has loaded, else null. Answered at once: a promise waiting
// for "load" can be dropped with its document when a navigation replaces it, and never settle.
constexpr const char* LOADED = R"(document.readyState === "complete" ? location.href : null)";

// The real program on the display, driven over its channel.
class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under xvfb-run";
    // Whichever window has the keyboard, and the clipboard, belong to the whole display: on the
    // one the other tests share, another program's window can take them from ours.
    display_.emplace();
    ASSERT_EQ(display_->error(), "");
    // A panel shows the tray's item, so the main window waits for it to be opened.
    ASSERT_EQ(tray_host_.error(), "");
    process_.emplace(launch({"--stdio"}));
    ASSERT_TRUE(testing::is_ready_line(process_->next())) << process_->stderr_text();
  }

  // A launch of the program on the test's home.
  HeadlessProcess::Options launch(std::vector<std::string> args) const {
    HeadlessProcess::Options options;
    options.args = std::move(args);
    options.env = {{"HOME", home_.home().string()},
                   {"XDG_DATA_HOME", (home_.home() / "data").string()},
                   {"XDG_STATE_HOME", (home_.home() / "state").string()},
                   {"TARNWICK_SELF_TEST", std::nullopt}};
    return options;
  }

  json control(json message) {
    message["id"] = ++id_;
    return process_->call(message);
  }

  json eval(const std::string& window, const std::string& js) {
    return control({{"control", "page.eval"}, {"window", window}, {"js", js}});
  }

  // Waits for the page of `window` loaded from an address starting with `address`: a page still
  // loading answers null and a navigation under way an error. A question asked as the document
  // is replaced can go unanswered, so each waits only a while before the next is asked.
  void wait_for_page(const std::string& window,
                     const std::string& address = "tarnwick://localhost/") {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < deadline) {
      const json ask = {
          {"id", ++id_}, {"control", "page.eval"}, {"window", window}, {"js", LOADED}};
      process_->send(ask);
      const auto answer = process_->wait_for(
          [&](const json& line) { return line.value("id", json()) == ask["id"]; },
          std::chrono::seconds(5));
      if (answer && answer->contains("ok") && (*answer)["ok"].is_string() &&
          (*answer)["ok"].get<std::string>().starts_with(address)) {
        return;
      }
    }
    FAIL() << "the page of " << window << " never loaded from " << address << "\n"
           << process_->stderr_text();
  }

  void show_main() {
    ASSERT_EQ(control({{"control", "tray.click"}, {"item", "open"}})["ok"], nullptr);
  }

  // First, so that it ends after the program on it.
  std::optional<testing::PrivateDisplay> display_;
  testing::StatusNotifierHost tray_host_;
  testing::ScopedHome home_;
  std::optional<HeadlessProcess> process_;
  int id_ = 0;
};

// The distinct colours of a PNG file; empty when it cannot be read.
std::set<uint32_t> colours_of(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint32_t> pixels(static_cast<std::size_t>(image.width) * image.height);
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  return {pixels.begin(), pixels.end()};
}

TEST_F(DesktopTest, TheTraysOpenItemTogglesTheMainWindowOnScreen) {
  const auto main = [&] { return control({{"control", "window.state"}, {"label", "main"}})["ok"]; };
  ASSERT_EQ(main()["visible"], false);
  show_main();
  EXPECT_EQ(main()["visible"], true);
  // Shown in front, it is put away once the desktop has given it the keyboard, which its page
  // hears (perhaps before the tray's answer came).
  const auto focused = [](const json& line) {
    return line.value("event", json()) == "window:focus-changed" &&
           line.value("target", json()) == "main" && line.value("payload", json()) == true;
  };
  const auto& seen = process_->seen();
  ASSERT_TRUE(std::any_of(seen.begin(), seen.end(), focused) ||
              process_->wait_for(focused, HeadlessProcess::PATIENCE))
      << process_->stderr_text();
  show_main();
  EXPECT_EQ(main()["visible"], false);
}

TEST_F(DesktopTest, TheIndicatorOffersTheTraysMenuAndItsOpenItemShowsTheMainWindow) {
  const auto popped_up = control({{"control", "tray.click"}, {"button", "right"}})["ok"]["menu"];
  ASSERT_TRUE(popped_up.is_array()) << popped_up;
  EXPECT_EQ(control({{"control", "tray.indicator"}})["ok"]["menu"], popped_up);
  ASSERT_EQ(control({{"control", "tray.indicator.activate"}, {"item", "open"}})["ok"], nullptr);
  EXPECT_EQ(control({{"control", "window.state"}, {"label", "main"}})["ok"]["visible"], true);
}

TEST_F(DesktopTest, EachPageKnowsItsWindowAndCallsCommandsThroughTheBridge) {
  for (const char* label : {"main", "review"}) {
    SCOPED_TRACE(label);
    ASSERT_NO_FATAL_FAILURE(wait_for_page(label));
    EXPECT_EQ(eval(label, "window.__TARNWICK__.label")["ok"], label);
  }
  const auto settings = eval("main", R"(window.__TARNWICK__.invoke("get_settings"))");
  ASSERT_TRUE(settings.contains("ok")) << settings;
  EXPECT_TRUE(settings["ok"].contains("shortcut")) << settings;
  const auto refused = eval("main", R"(window.__TARNWICK__.invoke("no_such_command").catch(
      (error) => "refused: " + error))");
  EXPECT_EQ(refused["ok"], "refused: Command no_such_command not found");
}

// Resolves with the payload of the page's next "window:moved" once `move` has been called.
constexpr const char* MOVED = R"(new Promise(async (resolve) => {
  const stop = await window.__TARNWICK__.listen("window:moved", (position) => {
    stop();
    resolve(position);
  });
  await window.__TARNWICK__.invoke("window:set_position", { x: 120, y: 80 });
}))";

TEST_F(DesktopTest, AMovedWindowsPageHearsWhereItWent) {
  show_main();
  ASSERT_NO_FATAL_FAILURE(wait_for_page("main"));
  EXPECT_EQ(eval("main", MOVED)["ok"], (json{{"x", 120.0}, {"y", 80.0}}));
}

// Calls posted past the bridge, one with no key and one with a guessed one, then a bridge call:
// answers come back through the bridge's table of pending calls, so its lookups show which ids
// were answered. Calls are handled in order, so the keyed answer comes after any other.
constexpr const char* KEYLESS_CALLS = R"((async () => {
  const asked = [];
  const get = Map.prototype.get;
  Map.prototype.get = function (id) {
    if (id === "keyless" || id === "guessed") asked.push(id);
    return get.call(this, id);
  };
  try {
    const post = (message) =>
      window.webkit.messageHandlers.tarnwick.postMessage(JSON.stringify(message));
    post({ id: "keyless", invoke: "get_settings", args: {} });
    post({ id: "guessed", invoke: "get_settings", args: {}, key: "0".repeat(64) });
    const settings = await window.__TARNWICK__.invoke("get_settings");
    return { answered: asked, keyed: typeof settings };
  } finally {
    Map.prototype.get = get;
  }
})())";

TEST_F(DesktopTest, CallsWithoutTheLaunchKeyGetNoAnswer) {
  ASSERT_NO_FATAL_FAILURE(wait_for_page("main"));
  EXPECT_EQ(eval("main", KEYLESS_CALLS)["ok"],
            (json{{"answered", json::array()}, {"keyed", "object"}}));
}

// An inline script is refused by the policy (so the page does hear violations), then a module of
// the app's own loads with none reported.
constexpr const char* MODULE_UNDER_POLICY = R"((async () => {
  const violated = new Promise((done) =>
    addEventListener("securitypolicyviolation", (event) => done(event.violatedDirective), {
      once: true,
    }));
  const inline = document.createElement("script");
  inline.type = "module";
  inline.textContent = "window.inlineRan = true;";
  document.head.append(inline);
  const refused = await violated;
  const violations = [];
  addEventListener("securitypolicyviolation", (event) => violations.push(event.blockedURI));
  const entry = document.querySelector("script[type=module]").src;
  const own = performance.getEntriesByType("resource").map((resource) => resource.name)
    .find((name) => name.endsWith(".js") && name !== entry) ?? entry;
  const loaded = await new Promise((done) => {
    const module = document.createElement("script");
    module.type = "module";
    module.src = own + "?again";
    module.onload = () => done("loaded");
    module.onerror = () => done("failed");
    document.head.append(module);
  });
  return { refused: refused.startsWith("script-src"), loaded, violations, inlineRan: !!window.inlineRan };
})())";

TEST_F(DesktopTest, AModuleScriptLoadsUnderThePagePolicyWithNoViolation) {
  ASSERT_NO_FATAL_FAILURE(wait_for_page("main"));
  EXPECT_EQ(eval("main", MODULE_UNDER_POLICY)["ok"], (json{{"refused", true},
                                                           {"loaded", "loaded"},
                                                           {"violations", json::array()},
                                                           {"inlineRan", false}}));
}

// A call nested deeper than any input is read is refused by the bridge, not left hanging.
constexpr const char* DEEP_CALL = R"((() => {
  let deep = {};
  for (let i = 0; i < 200; i++) deep = { deep };
  return window.__TARNWICK__.invoke("get_settings", deep).then(
    () => "answered", (error) => "refused: " + error);
})())";

// A page raises no native dialog: each is answered at once as if dismissed.
TEST_F(DesktopTest, APagesAlertConfirmAndPromptAreAnsweredAsDismissedWithoutADialog) {
  ASSERT_NO_FATAL_FAILURE(wait_for_page("main"));
  const auto answer =
      eval("main", R"([alert("Hello"), confirm("Delete everything?"), prompt("Name?", "me")])");
  EXPECT_EQ(answer.value("ok", json()), (json{nullptr, false, nullptr})) << answer;
  for (const auto& line : process_->seen()) EXPECT_FALSE(line.contains("dialog")) << line;
}

TEST_F(DesktopTest, ACallNestedTooDeeplyIsRefusedWithTheReason) {
  ASSERT_NO_FATAL_FAILURE(wait_for_page("main"));
  EXPECT_EQ(eval("main", DEEP_CALL)["ok"], "refused: JSON nested too deeply");
}

// The question is answered with an error, whichever comes first: WebKit dropping the call or the
// new document replacing the one asked.
TEST_F(DesktopTest, AQuestionToAPageThatReplacesItselfIsAnswered) {
  ASSERT_NO_FATAL_FAILURE(wait_for_page("main"));
  const auto answer = eval("main", "(location.reload(), new Promise(() => {}))");
  EXPECT_TRUE(answer.contains("err")) << answer;
  EXPECT_THAT(answer.value("err", ""),
              ::testing::AnyOf("the page was replaced before answering",
                               "Completion handler for function call is no longer reachable"));
}

TEST_F(DesktopTest, APageNavigatedAwayFromTheAppHasNoBridge) {
  testing::AccountServiceStub elsewhere;
  testing::Reply page;
  page.body = "<!doctype html><title>elsewhere</title><p>elsewhere</p>";
  page.content_type = "text/html";
  elsewhere.script("GET", "/elsewhere", page);
  ASSERT_NO_FATAL_FAILURE(wait_for_page("main"));
  const std::string address = elsewhere.base_url() + "/elsewhere";
  // The page goes away under the call, which may or may not be answered.
  (void)eval("main", "(location.href = " + json(address).dump() + ", true)");
  ASSERT_NO_FATAL_FAILURE(wait_for_page("main", address));
  EXPECT_EQ(eval("main", "typeof window.__TARNWICK__")["ok"], "undefined");
}

TEST_F(DesktopTest, ARestartAskedByAPageStartsTheProgramAgain) {
  ASSERT_NO_FATAL_FAILURE(wait_for_page("main"));
  const auto launch_key = process_->page_key();
  // Sent without waiting: the answer may be lost with the process image it was meant for.
  process_->send({{"id", ++id_},
                  {"control", "page.eval"},
                  {"window", "main"},
                  {"js", R"(window.__TARNWICK__.invoke("process:restart"))"}});
  const auto ready = process_->wait_for(
      [](const json& line) { return testing::is_ready_line(line); }, std::chrono::seconds(60));
  ASSERT_TRUE(ready) << process_->stderr_text();
  EXPECT_NE(ready->value("key", ""), launch_key);
  EXPECT_TRUE(std::filesystem::exists(home_.data_dir() / ".window-state.json"));
  ASSERT_NO_FATAL_FAILURE(wait_for_page("main"));
}

TEST_F(DesktopTest, ALaterLaunchHandsItsLinkToTheRunningOne) {
  HeadlessProcess later(launch({"tarnwick://auth/callback?code=handed-code&state=handed-state"}));
  EXPECT_EQ(later.wait_exit(), 0) << later.stderr_text();
  // No sign-in was started here, so the running launch refuses the callback.
  const auto refused = process_->wait_for(
      [](const json& line) { return line.value("event", json()) == "auth:error"; });
  ASSERT_TRUE(refused) << process_->stderr_text();
  std::ifstream log_file(home_.home() / "state" / "com.brisendal.tarnwick" / "logs" /
                         "TarnWick.log");
  const std::string logged((std::istreambuf_iterator<char>(log_file)),
                           std::istreambuf_iterator<char>());
  EXPECT_NE(logged.find("deep link opened: tarnwick://auth (rest redacted)"), std::string::npos)
      << logged;
  EXPECT_EQ(logged.find("handed-code"), std::string::npos) << logged;
}

TEST_F(DesktopTest, TheScreensAreTheDisplaysMonitors) {
  ASSERT_NO_FATAL_FAILURE(wait_for_page("main"));
  const auto size = eval("main", "({ width: screen.width, height: screen.height })")["ok"];
  const auto screens = control({{"control", "screens.get"}})["ok"];
  ASSERT_EQ(screens.size(), 1u) << screens;
  EXPECT_EQ(screens[0]["frame"],
            (json{{"x", 0.0}, {"y", 0.0}, {"width", size["width"]}, {"height", size["height"]}}));
}

// Text painted over whatever the page shows, fixed in view: a page still loading may draw nothing
// yet, and one filling the window would push text appended below it out of the visible region.
constexpr const char* WITH_TEXT = R"(new Promise((resolve) => {
  document.body.insertAdjacentHTML("beforeend", "<h1 style='position:fixed;top:0;left:0;" +
    "z-index:2147483647;margin:0;color:#000;background:#fff;font-size:48px'>TarnWick snapshot</h1>");
  requestAnimationFrame(() => requestAnimationFrame(() => resolve(true)));
}))";

TEST_F(DesktopTest, ASnapshotOfTheShownMainWindowIsNotBlank) {
  show_main();
  ASSERT_NO_FATAL_FAILURE(wait_for_page("main"));
  ASSERT_EQ(eval("main", WITH_TEXT)["ok"], true);
  const auto path = home_.home() / "main.png";
  const auto taken =
      control({{"control", "window.snapshot"}, {"label", "main"}, {"path", path.string()}});
  ASSERT_TRUE(taken.contains("ok")) << taken;
  EXPECT_GT(colours_of(path).size(), 1u);
}

TEST_F(DesktopTest, APictureAPageCopiesIsOnTheDesktopsClipboard) {
  ASSERT_NO_FATAL_FAILURE(wait_for_page("main"));
  const auto png = crypto::base64::encode_standard(testing::SAMPLE_PNG);
  const auto copied = eval("main", "window.__TARNWICK__.invoke(\"clipboard:write_image\", " +
                                       json{{"pngBase64", png}}.dump() + ")");
  ASSERT_TRUE(copied.contains("ok")) << copied;
  // Read as any other program would; GTK gives up on an owner that never answers.
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  GdkPixbuf* image = gtk_clipboard_wait_for_image(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  ASSERT_NE(image, nullptr) << process_->stderr_text();
  EXPECT_EQ(gdk_pixbuf_get_width(image), static_cast<int>(testing::SAMPLE_PNG_WIDTH));
  EXPECT_EQ(gdk_pixbuf_get_height(image), static_cast<int>(testing::SAMPLE_PNG_HEIGHT));
  g_object_unref(image);
}

}  // namespace
}  // namespace tarnwick
