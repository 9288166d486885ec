/*
 * Checks the page permission table and the command gate built from it. GlobPattern matches the
 * whole text, case-sensitively, with each star spanning any run, including an empty one.
 * CommandAuthority admits an operation only when it is granted to the calling window's exact name
 * and the page is the app's own. The opener scope limits URLs to a few schemes and reveal paths to
 * files inside resolved scope folders. PageCallsTest sends calls through a TestApp to see refusals
 * and effects, and two tests drive the real headless program to cover app-only events and the
 * launch key.
 */
#include "config/page_permissions.h"

#include <gtest/gtest.h>

#include "base/event_names.h"
#include "shell/app.h"
#include "shell/command_authority.h"
#include "shell/glob_pattern.h"
#include "shell/opener_scope.h"
#include "support/headless_process.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace tarnwick::shell {
namespace {

using nlohmann::json;

// A star may match nothing ("mailto:" and the empty text pass), but each literal character needs a
// character of its own: "a*a" fails on "a" because both a's cannot share one.
TEST(GlobPattern, MatchesTheWholeTextWithStarsOverAnyRun) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  const Case cases[] = {
      {"main", "main", true},
      {"main", "main2", false},
      {"main", "Main", false},
      {"https://*", "https://a.example/b/c?d", true},
      {"https://*", "https:/", false},
      {"http://*", "https://a.example", false},
      {"mailto:*", "mailto:", true},
      {"*", "", true},
      {"a*b*c", "abc", true},
      {"a*b*c", "acb", false},
      {"a*a", "a", false},
      {"*.example/*", "x.example/y", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.text);
    EXPECT_EQ(GlobPattern(c.pattern).matches(c.text), c.matches);
  }
}

// Window names are compared exactly ("Bubble" is refused). A remote origin is refused even for an
// operation the window holds, and operations such as maximize, close or set_title are refused even
// from main. Every refusal carries the same "not allowed by ACL" message.
TEST(PagePermissions, AdmitOnlyGrantedOperationsFromTheNamedWindowsOfLocalPages) {
  const CommandAuthority authority(config::page_permissions());
  struct Case {
    const char* operation;
    const char* window;
    PageOrigin origin;
    bool admitted;
  };
  const Case cases[] = {
      {"window:set_size", "bubble", PageOrigin::own(), true},
      {"window:set_size", "whats-new", PageOrigin::own(), true},
      {"window:set_size", "settings", PageOrigin::own(), true},
      {"window:set_size", "stranger", PageOrigin::own(), false},
      {"window:set_size", "Bubble", PageOrigin::own(), false},
      {"window:set_size", "bubble", PageOrigin::remote("https://evil.example/"), false},
      {"window:internal_toggle_maximize", "main", PageOrigin::own(), true},
      {"window:maximize", "main", PageOrigin::own(), false},
      {"window:set_decorations", "bubble", PageOrigin::own(), false},
      {"window:set_shadow", "bubble", PageOrigin::own(), false},
      {"window:close", "main", PageOrigin::own(), false},
      {"window:set_title", "main", PageOrigin::own(), false},
      {"dialog:message", "main", PageOrigin::own(), false},
      {"global_shortcut:register", "main", PageOrigin::own(), false},
      {"window_state:save_window_state", "main", PageOrigin::own(), false},
      {"get_settings", "main", PageOrigin::remote("https://evil.example/"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.operation) + " from " + c.window);
    const auto admitted = authority.admit(c.operation, c.window, c.window, c.origin);
    EXPECT_EQ(admitted.has_value(), c.admitted);
    if (!c.admitted) {
      EXPECT_EQ(admitted.error(), std::string("Command ") + c.operation + " not allowed by ACL");
    }
  }
  // passes_unchecked separates commands let through for own pages without the per-window check:
  // get_settings is one of them, window:show is not.
  EXPECT_TRUE(authority.passes_unchecked("get_settings", PageOrigin::own()));
  EXPECT_FALSE(authority.passes_unchecked("window:show", PageOrigin::own()));
}

TEST(PagePermissions, OpenerAdmitsOnlyWebMailAndPhoneAddressesWithoutANamedApplication) {
  const CommandAuthority authority(config::page_permissions());
  const Scope* scope = authority.facility_scope("opener");
  struct Case {
    const char* url;
    std::optional<std::string_view> application;
    const char* refusal;  // null when admitted
  };
  const Case cases[] = {
      {"https://tarnwick.app/changelog", std::nullopt, nullptr},
      {"http://localhost:8080/", std::nullopt, nullptr},
      {"mailto:hello@tarnwick.app", std::nullopt, nullptr},
      {"tel:+3212345678", std::nullopt, nullptr},
      {"file:///etc/passwd", std::nullopt, "Not allowed to open url file:///etc/passwd"},
      {"tarnwick://localhost/index.html", std::nullopt,
       "Not allowed to open url tarnwick://localhost/index.html"},
      {"HTTPS://tarnwick.app", std::nullopt, "Not allowed to open url HTTPS://tarnwick.app"},
      {"https://tarnwick.app", "firefox",
       "Not allowed to open url https://tarnwick.app with firefox"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const auto allowed = check_open_url(scope, c.url, c.application);
    if (c.refusal == nullptr) {
      EXPECT_TRUE(allowed) << allowed.error();
    } else {
      ASSERT_FALSE(allowed);
      EXPECT_EQ(allowed.error(), c.refusal);
    }
  }
}

TEST(PagePermissions, RevealAdmitsOnlyLocalPathsInsideTheScopesFolders) {
  namespace fs = std::filesystem;
  const CommandAuthority authority(config::page_permissions());
  const Scope* scope = authority.facility_scope("opener");
  testing::TempDir root;
  // Both roots pass through weakly_canonical, so the expected folders match resolved paths even
  // when the temporary directory sits behind a symlink.
  const auto downloads = fs::weakly_canonical(root / "Downloads");
  const auto data = fs::weakly_canonical(root / "data");
  fs::create_directories(downloads / "cards");
  fs::create_directories(root / "DownloadsElsewhere");
  // A link from inside Downloads to /etc: a path through it lies textually inside the folder but
  // resolves outside it, and is refused.
  fs::create_directory_symlink("/etc", downloads / "etc-link");
  // $DOWNLOAD comes back with a trailing separator and every other variable resolves to nothing,
  // so paths under the unresolved log folder are refused.
  const ScopeFolders folders = [&](std::string_view variable) -> std::optional<fs::path> {
    if (variable == "$DOWNLOAD") return downloads / "";  // as a folder variable may spell it
    if (variable == "$APPDATA") return data;
    return std::nullopt;  // the log folder cannot be resolved here
  };
  const std::string in_downloads = (downloads / "card.png").string();
  struct Case {
    std::string path;
    std::optional<fs::path> shown;  // none when refused
  };
  const Case cases[] = {
      {in_downloads, downloads},
      {(downloads / "cards" / "story.png").string(), downloads / "cards"},
      {(downloads / "cards" / ".." / "card.png").string(), std::nullopt},
      {(data / "tarnwick.db").string(), data},
      {(data / "Recordings" / "new.wav").string(), data / "Recordings"},
      {(downloads / "etc-link" / "shadow").string(), std::nullopt},
      {(root / "DownloadsElsewhere" / "x.png").string(), std::nullopt},
      {(root / "logs" / "TarnWick.log").string(), std::nullopt},
      {downloads.string(), std::nullopt},
      {"/etc/shadow", std::nullopt},
      {"/" + in_downloads, std::nullopt},
      {in_downloads + "\n", std::nullopt},
      {"smb://attacker/share/x", std::nullopt},
      {"javascript:alert(1)//x", std::nullopt},
      {"file://" + in_downloads, std::nullopt},
      {"file:///etc/shadow", std::nullopt},
      {"-x/y", std::nullopt},
      {"tarnwick://auth/callback?code=X&state=Y/z", std::nullopt},
      {"Downloads/card.png", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto shown = check_reveal_path(scope, c.path, folders);
    if (c.shown) {
      ASSERT_TRUE(shown) << shown.error();
      EXPECT_EQ(*shown, *c.shown);
    } else {
      // The streamed *shown is evaluated only when the assertion fails, that is when shown holds a
      // value, so the dereference is valid.
      ASSERT_FALSE(shown) << *shown;
      EXPECT_EQ(shown.error(), "Not allowed to reveal path " + c.path);
    }
  }
  // Without a scope, nothing is revealed.
  EXPECT_FALSE(check_reveal_path(nullptr, in_downloads, folders));
}

class PageCallsTest : public ::testing::Test {
 protected:
  testing::TestApp test_;
};

TEST_F(PageCallsTest, AWindowOperationActsOnTheCallingWindowOnceAdmitted) {
  // An admitted window operation acts on the calling window itself, here setting bubble's width.
  EXPECT_EQ(test_.invoke("window:set_size", {{"width", 600}, {"height", 90}}, "bubble"),
            json(nullptr));
  EXPECT_EQ(test_.app().windows().get("bubble")->width, 600);
  EXPECT_EQ(test_.invoke("window:outer_position", {}, "bubble"), (json{{"x", 0.0}, {"y", 0.0}}));
  EXPECT_EQ(test_.invoke("window:set_size", {{"width", 1}, {"height", 1}}, "stranger").error(),
            "Command window:set_size not allowed by ACL");
  // An argument of the wrong type is refused before the operation runs, so the width below is
  // still 600.
  EXPECT_EQ(test_.invoke("window:set_size", {{"width", "wide"}, {"height", 1}}, "bubble").error(),
            "invalid args `width` for command `window:set_size`");
  EXPECT_EQ(test_.app().windows().get("bubble")->width, 600);
  // Granted, but nothing on this backend answers to it.
  EXPECT_EQ(test_.invoke("menu:new", {}, "main").error(), "Command menu:new not found");
}

TEST_F(PageCallsTest, TheOpenerOpensOnlyAdmittedAddresses) {
  EXPECT_EQ(test_.invoke("opener:open_url", {{"url", "file:///etc/passwd"}}).error(),
            "Not allowed to open url file:///etc/passwd");
  EXPECT_EQ(test_.invoke("opener:open_url", {{"url", "tarnwick://localhost/"}}).error(),
            "Not allowed to open url tarnwick://localhost/");
  EXPECT_EQ(test_.invoke("opener:open_url", {{"url", "https://tarnwick.app/changelog"}}),
            json(nullptr));
  EXPECT_EQ(test_.opener().opened(), std::vector<std::string>{"https://tarnwick.app/changelog"});
}

TEST_F(PageCallsTest, LinksHoldingControlCharactersAreNeverOpened) {
  using namespace std::string_literals;
  // A line break in a mail link becomes a header of the mail; the others reach the handler's
  // command line, or show the link as another.
  for (const auto& url :
       {"mailto:ann@example.com?subject=Hi\nBcc: eve@example.com"s,
        "mailto:ann@example.com\r\nBcc:eve@example.com"s, "https://tarnwick.app/\x1b[2J"s,
        "https://tarnwick.app/\x7f"s, "https://tarnwick.app/\u0085next"s,
        "https://tarnwick.app/\u202Egnp.exe"s, "https://tarnwick.app/\u2028"s, "tel:+1\0 555"s,
        "https://tarnwick.app/\xff"s}) {
    // The replace handler lets the trace be built for the lone 0xff byte, which is not valid UTF-8
    // and would otherwise make dump throw.
    SCOPED_TRACE(json(url).dump(-1, ' ', false, json::error_handler_t::replace));
    // The list covers raw line breaks, escape and delete, the C1 next-line character, a
    // bidirectional override, a line separator, an embedded NUL and an invalid byte; each gets the
    // same refusal.
    EXPECT_EQ(
        test_.invoke("opener:open_url", {{"url", url}}),
        std::unexpected(std::string("Not allowed to open a link holding control characters")));
  }
  EXPECT_TRUE(test_.opener().opened().empty());
  // A line break written percent-encoded holds no raw control character, so the same mail link is
  // admitted.
  EXPECT_EQ(test_.invoke("opener:open_url", {{"url", "mailto:ann@example.com?subject=Hi%0ABye"}}),
            json(nullptr));
}

TEST_F(PageCallsTest, EventsOnlyTheAppRaisesAreRefusedFromPages) {
  std::vector<std::string> heard;
  const auto hear = [&](const Event& event) { heard.push_back(event.name); };
  std::vector<std::string> native_only = {"deep-link://new-url", "updater:download-progress",
                                          "updater:install-progress", "window:moved",
                                          "window:focus-changed"};
  // Every name in event_names::ALL except the two a page may raise joins the fixed list, so a
  // newly added app event is covered without editing this test.
  for (const auto name : event_names::ALL) {
    if (name != event_names::NOTCH_HELLO_COMPLETE && name != event_names::TRANSCRIPT_UPDATED)
      native_only.emplace_back(name);
  }
  // The page event count before the loop; refused emits must add nothing to it.
  const auto delivered = test_.pages().events().size();
  for (const auto& name : native_only) {
    SCOPED_TRACE(name);
    test_.app().events().listen(name, hear);
    const auto refusal = "event `" + name + "` is sent by the app only";
    EXPECT_EQ(
        test_.invoke("event:emit", {{"event", name}, {"payload", json::array({"x"})}}, "bubble")
            .error(),
        refusal);
    EXPECT_EQ(test_
                  .invoke("event:emit_to",
                          {{"target", "main"}, {"event", name}, {"payload", nullptr}}, "notch")
                  .error(),
              refusal);
  }
  // Listeners were attached for each refused name, so an empty list shows none of them fired.
  EXPECT_TRUE(heard.empty());
  EXPECT_EQ(test_.pages().events().size(), delivered);

  // The two shared app events and a name the app does not define all pass from a page, and each
  // reaches its listener in order.
  for (const auto name : {"notch:hello-complete", "transcript:updated", "page:own-event"}) {
    SCOPED_TRACE(name);
    test_.app().events().listen(name, hear);
    EXPECT_EQ(test_.invoke("event:emit", {{"event", name}}, "notch"), json(nullptr));
  }
  EXPECT_EQ(heard, (std::vector<std::string>{"notch:hello-complete", "transcript:updated",
                                             "page:own-event"}));
}

// Over the real channel, as a page in a sign-in would try it: the forged callback never reaches
// the deep-link handler.
TEST(PageEvents, APageCannotPlayTheDeepLinkEvent) {
  testing::ScopedHome home;
  testing::HeadlessProcess app(testing::HeadlessProcess::on_home(home));
  ASSERT_TRUE(testing::is_ready_line(app.next())) << app.stderr_text();
  // The refusal comes back as an err answer that carries the call's id.
  EXPECT_EQ(app.call({{"id", 1},
                      {"emit", "deep-link://new-url"},
                      {"payload", {"tarnwick://auth/callback?code=X&state=WRONG"}},
                      {"window", "bubble"}}),
            (json{{"id", 1}, {"err", "event `deep-link://new-url` is sent by the app only"}}));
  app.close_input();
  EXPECT_EQ(app.wait_exit(), 0);
  // The log must not show the deep-link handler having run.
  EXPECT_EQ(testing::read_file(home.log_file()).find("deep link opened"), std::string::npos);
}

TEST_F(PageCallsTest, TheOpenerRevealsOnlyFilesInTheScopesFoldersAsTheirFolder) {
  const auto downloads = std::filesystem::weakly_canonical(test_.home().home() / "Downloads");
  // Refusals hold for more than one window, and each message repeats the path verbatim.
  for (const auto window : {"notch", "review"}) {
    for (const auto path :
         {"smb://attacker/share/x", "javascript:alert(1)//x", "file:///etc/shadow", "-x/y",
          "tarnwick://auth/callback?code=X&state=Y/z", "/etc/shadow"}) {
      SCOPED_TRACE(std::string(window) + " " + path);
      EXPECT_EQ(test_.invoke("opener:reveal_item_in_dir", {{"path", path}}, window).error(),
                std::string("Not allowed to reveal path ") + path);
    }
  }
  EXPECT_EQ(test_.invoke("opener:reveal_item_in_dir",
                         {{"path", (downloads / "tarnwick-activity-wide.png").string()}}, "main"),
            json(nullptr));
  // The opener is given the Downloads folder, not the file, matching what check_reveal_path
  // returns.
  EXPECT_EQ(test_.opener().opened(), std::vector<std::string>{downloads.string()});
}

TEST_F(PageCallsTest, OwnCommandsAnswerAnyLocalWindowButNoPageFromElsewhere) {
  // Own commands answer a window name that window operations refuse; a misspelled command is
  // reported as not found rather than refused.
  EXPECT_TRUE(test_.invoke("get_dictation_state", {}, "stranger"));
  EXPECT_EQ(test_.invoke("get_setting", {}, "main").error(), "Command get_setting not found");
  const auto remote = PageOrigin::remote("https://evil.example/");
  // A remote origin is refused for own commands and for app:version alike.
  EXPECT_EQ(test_.invoke("get_dictation_state", {}, "main", remote).error(),
            "Command get_dictation_state not allowed by ACL");
  EXPECT_EQ(test_.invoke("app:version", {}, "main", remote).error(),
            "Command app:version not allowed by ACL");
}

TEST_F(PageCallsTest, TheThemeRequestFollowsThePreference) {
  EXPECT_EQ(test_.invoke("app:set_theme", {{"theme", "dark"}}), json(nullptr));
  EXPECT_EQ(test_.app().theme(), "dark");
  // A null theme clears the preference, and an unknown name such as "sepia" is refused.
  EXPECT_EQ(test_.invoke("app:set_theme", {{"theme", nullptr}}), json(nullptr));
  EXPECT_EQ(test_.app().theme(), std::nullopt);
  EXPECT_FALSE(test_.invoke("app:set_theme", {{"theme", "sepia"}}));
  EXPECT_EQ(test_.invoke("app:version"), json(test_.app().config().version));
}

// Over the real channel: a call without this launch's key is dropped unanswered, and so is an
// event sent without it.
TEST(PageKey, CallsWithoutTheLaunchKeyGetNoAnswer) {
  testing::ScopedHome home;
  testing::HeadlessProcess app(testing::HeadlessProcess::on_home(home));
  ASSERT_TRUE(testing::is_ready_line(app.next())) << app.stderr_text();
  // None of these three sends is answered, and no reply is awaited for them.
  app.send({{"id", 1}, {"invoke", "get_dictation_state"}, {"key", nullptr}});
  app.send({{"id", 2}, {"invoke", "get_dictation_state"}, {"key", std::string(64, '0')}});
  app.send({{"id", 3}, {"emit", "transcript:updated"}, {"key", "guess"}});
  // Page calls are handled in order, so once the keyed call is answered the others had their turn.
  const auto answered = app.call({{"id", 4}, {"invoke", "get_dictation_state"}});
  EXPECT_EQ(answered, (json{{"id", 4}, {"ok", "idle"}}));
  // No line seen so far carries an id other than 4, so the three earlier requests were dropped
  // without any reply.
  for (const auto& line : app.seen()) {
    EXPECT_FALSE(line.contains("id") && line["id"] != 4) << line.dump();
  }
  // An event sent the same way as the answered call is accepted, so the earlier emit failed only
  // because of its key.
  EXPECT_EQ(app.call({{"id", 5}, {"emit", "transcript:updated"}, {"window", "main"}}),
            (json{{"id", 5}, {"ok", nullptr}}));
}

}  // namespace
}  // namespace tarnwick::shell
