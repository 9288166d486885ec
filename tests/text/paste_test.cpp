#include "text/paste.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/stepping_clock.h"
#include "support/test_app.h"

namespace tarnwick::text::paste {
namespace {

using namespace std::chrono_literals;
using focus::DictationSink;
using focus::FocusTarget;
using platform::KeyDirection;
using PostedKeyEvent = platform::StandInKeyEvents::PostedKeyEvent;

constexpr pid_t EDITOR = 4242;
constexpr const char* TEXT = "Hello from TarnWick";

// A trusted app whose editor had a focused field at the start; activation brings the editor to
// the front 50 ms later. Every wait jumps on the stepping clock, so times below are exact.
class PasteTest : public ::testing::Test {
 protected:
  PasteTest() {
    test_.accessibility().set_trusted(true);
    test_.applications().launch(EDITOR, "com.example.editor");
    test_.applications().launch(99, "com.example.browser");
    test_.applications().set_frontmost(99);
    test_.applications().set_front_delay_after_activation(50ms);
  }

  // What the capture records for the editor's focused field.
  DictationSink editor_sink() {
    auto& accessibility = test_.accessibility();
    accessibility.focus_element_of(EDITOR);
    auto element = accessibility.copy_focused_element(*accessibility.create_system_wide()).value();
    return DictationSink::external(
        {"com.example.editor",
         ax::macos::FocusedElement(test_.app().platform().accessibility, std::move(element)),
         EDITOR});
  }

  PasteResult paste(const DictationSink& sink, bool auto_paste = true) {
    paste_started_ = clock_->now();
    return paste_final_text(test_.app(), TEXT, auto_paste, sink);
  }

  std::optional<std::string> clipboard() { return test_.clipboard().read_text().value(); }
  std::vector<PostedKeyEvent> keys() { return test_.key_events().posted(); }
  // Time since the last paste began.
  std::chrono::milliseconds at(runtime::Clock::Instant instant) const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(instant - paste_started_);
  }
  std::size_t logged(std::string_view text) { return test_.logs().matching(text).size(); }

  std::shared_ptr<testing::SteppingClock> clock_ = std::make_shared<testing::SteppingClock>();
  testing::TestApp test_{{.clock = clock_}};
  runtime::Clock::Instant paste_started_;
};

TEST_F(PasteTest, ConfirmedTargetGetsOneCommandVAfterItsFieldIsRefocused) {
  auto sink = editor_sink();

  ASSERT_TRUE(paste(sink).has_value());

  EXPECT_EQ(clipboard(), TEXT);
  EXPECT_EQ(test_.accessibility().refocus_requests(), 1u);
  const auto posted = keys();
  ASSERT_EQ(posted.size(), 2u);
  for (const auto& [event, direction] :
       {std::pair{posted[0], KeyDirection::Down}, std::pair{posted[1], KeyDirection::Up}}) {
    EXPECT_EQ(event.key, 9);
    EXPECT_EQ(event.direction, direction);
    EXPECT_EQ(event.flags, 0x100000u);
    EXPECT_EQ(event.source_state, platform::EventSourceState::HidSystem);
    EXPECT_EQ(event.tap, platform::EventTap::Hid);
  }
  // Confirmed at 180 ms, 30 ms for the refocus to settle, 12 ms from key-down to key-up.
  EXPECT_EQ(at(posted[0].at), 210ms);
  EXPECT_EQ(posted[1].at - posted[0].at, 12ms);
  EXPECT_EQ(logged("re-focused the originating field before ⌘V"), 1u);
  EXPECT_EQ(logged("posted synthetic ⌘V"), 1u);
  const auto done = test_.logs().matching("external paste via clipboard");
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].message,
            "external paste via clipboard + CGEvent ⌘V (bundle=Some(com.example.editor), "
            "pid=Some(4242))");
  EXPECT_EQ(done[0].target, "tarnwick_lib::text::paste");
}

TEST_F(PasteTest, ClipboardOnlyWhenAutoPasteIsOffOrTheTargetIsInApp) {
  const struct {
    const char* name;
    bool auto_paste;
    bool external;
    const char* log_line;
  } cases[] = {
      {"auto-paste off", false, true, "auto-paste off — clipboard only"},
      {"in-app sink", true, false, "InApp sink — clipboard only (no external paste)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto sink = c.external ? editor_sink() : DictationSink::in_app("main");

    ASSERT_TRUE(paste(sink, c.auto_paste).has_value());

    EXPECT_EQ(clipboard(), TEXT);
    EXPECT_EQ(logged(c.log_line), 1u);
    EXPECT_TRUE(test_.applications().activations().empty());
    EXPECT_TRUE(keys().empty());
  }
}

TEST_F(PasteTest, TargetNeverInFrontLeavesTheTextOnTheClipboardAfterOneSecond) {
  test_.applications().set_front_delay_after_activation(std::nullopt);
  auto sink = editor_sink();

  const auto pasted = paste(sink);

  ASSERT_FALSE(pasted.has_value());
  EXPECT_EQ(pasted.error().kind, PasteError::Kind::Message);
  EXPECT_EQ(pasted.error().display(), "Text copied to clipboard — press Ctrl+V to paste.");
  EXPECT_EQ(at(clock_->now()), 1000ms);
  EXPECT_EQ(clipboard(), TEXT);
  EXPECT_TRUE(keys().empty());
  EXPECT_EQ(
      logged(
          "skipping ⌘V — target not frontmost (bundle=Some(com.example.editor), pid=Some(4242))"),
      1u);
}

TEST_F(PasteTest, UntrustedPasteIsDeniedAfterTheClipboardWriteWithoutActivating) {
  auto sink = editor_sink();
  test_.accessibility().set_trusted(false);

  const auto pasted = paste(sink);

  ASSERT_FALSE(pasted.has_value());
  EXPECT_EQ(pasted.error().kind, PasteError::Kind::AccessibilityDenied);
  EXPECT_EQ(pasted.error().display(), "Accessibility permission denied");
  EXPECT_EQ(clipboard(), TEXT);
  EXPECT_TRUE(test_.applications().activations().empty());
  EXPECT_TRUE(keys().empty());
}

TEST_F(PasteTest, ClipboardFailureStopsEverythingElse) {
  auto sink = editor_sink();
  test_.clipboard().fail_next_write("pasteboard is locked");

  const auto pasted = paste(sink);

  ASSERT_FALSE(pasted.has_value());
  EXPECT_EQ(pasted.error().kind, PasteError::Kind::Clipboard);
  EXPECT_EQ(pasted.error().detail, "pasteboard is locked");
  EXPECT_EQ(pasted.error().display(), "Clipboard error: pasteboard is locked");
  EXPECT_EQ(clipboard(), std::nullopt);
  EXPECT_TRUE(test_.applications().activations().empty());
}

TEST_F(PasteTest, HeldModifiersDelayCommandVForAtMost300ms) {
  constexpr std::string_view HELD_WARNING =
      "modifiers still held at paste time (flags=0x080000); posting ⌘V anyway";
  const struct {
    const char* name;
    platform::EventFlags flags;
    std::optional<std::chrono::milliseconds> released_after;  // counted from the confirmation
    std::chrono::milliseconds key_down_at;
    bool warned;
  } cases[] = {
      {"Option released after 100 ms", 0x080000, 130ms, 310ms, false},
      {"Option held throughout", 0x080000, std::nullopt, 510ms, true},
      {"Caps Lock does not count", 0x010000, std::nullopt, 210ms, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_.applications().set_frontmost(99);
    std::optional<runtime::Clock::Instant> release;
    if (c.released_after) release = clock_->now() + 180ms + *c.released_after;
    test_.key_events().hold_modifiers(c.flags, release);
    auto sink = editor_sink();
    const auto keys_before = keys().size();
    const auto warnings_before = logged(HELD_WARNING);

    ASSERT_TRUE(paste(sink).has_value());

    const auto posted = keys();
    ASSERT_EQ(posted.size(), keys_before + 2);
    EXPECT_EQ(at(posted[keys_before].at), c.key_down_at);
    EXPECT_EQ(posted[keys_before].flags, 0x100000u);
    EXPECT_EQ(logged(HELD_WARNING) - warnings_before, c.warned ? 1u : 0u);
  }
}

TEST_F(PasteTest, FailedRefocusIsLoggedAndThePasteGoesOnWithoutTheSettlePause) {
  test_.accessibility().set_refocus_result(platform::AX_FAILURE);
  auto sink = editor_sink();

  ASSERT_TRUE(paste(sink).has_value());

  EXPECT_EQ(logged("could not re-focus the originating field; ⌘V targets the frontmost field"), 1u);
  ASSERT_EQ(keys().size(), 2u);
  EXPECT_EQ(at(keys()[0].at), 180ms);
}

TEST_F(PasteTest, TargetWithoutElementIsPastedWithoutRefocus) {
  test_.applications().set_frontmost(EDITOR);
  test_.accessibility().clear_focused_element();
  auto sink = DictationSink::capture(test_.app());
  ASSERT_FALSE(sink.external_target()->element.has_value());

  ASSERT_TRUE(paste(sink).has_value());

  EXPECT_EQ(test_.accessibility().refocus_requests(), 0u);
  EXPECT_EQ(keys().size(), 2u);
}

TEST_F(PasteTest, KeyEventsThatCannotBeMadeFailThePasteWithoutPostingAnything) {
  const struct {
    const char* name;
    std::function<void(platform::StandInKeyEvents&)> arrange;
    const char* display;
  } cases[] = {
      {"source", [](auto& keys) { keys.fail_source_creation(true); },
       "Paste error: CGEventSource::new failed"},
      {"key-down", [](auto& keys) { keys.fail_keyboard_events(KeyDirection::Down); },
       "Paste error: CGEvent key-down failed"},
      {"key-up", [](auto& keys) { keys.fail_keyboard_events(KeyDirection::Up); },
       "Paste error: CGEvent key-up failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_.key_events().fail_source_creation(false);
    test_.key_events().fail_keyboard_events(std::nullopt);
    c.arrange(test_.key_events());
    auto sink = editor_sink();

    const auto pasted = paste(sink);

    ASSERT_FALSE(pasted.has_value());
    EXPECT_EQ(pasted.error().kind, PasteError::Kind::Paste);
    EXPECT_EQ(pasted.error().display(), c.display);
    EXPECT_TRUE(keys().empty());
    EXPECT_EQ(clipboard(), TEXT);
  }
}

TEST_F(PasteTest, BlockingPoolPasteAnswersThroughItsReceiver) {
  auto sink = editor_sink();

  auto answer = paste_on_blocking_pool(test_.app(), TEXT, true, sink.retain()).recv();

  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->has_value());
  EXPECT_EQ(keys().size(), 2u);
  // The caller's sink still holds its element.
  EXPECT_EQ(test_.accessibility().live_elements(), 1);
}

}  // namespace
}  // namespace tarnwick::text::paste
