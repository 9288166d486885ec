// The review panel as a user meets it after a dictation: it comes up without taking the keyboard,
// takes a click into its text and the keys typed there, keeps the edit, grows in place for its
// menus, and goes away on Escape, handing the keyboard back; a dictation started while it has the
// keyboard still goes to the application the user works in.

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <string>

#include "support/desktop_session.h"
#include "support/temp_dir.h"
#include "support/wav_files.h"

namespace tarnwick {
namespace {

using nlohmann::json;
using testing::DesktopSession;
using testing::RootFrame;
using testing::XWindowId;

// The rectangle of the first element `selector` finds in the page, in the page's points, or null.
std::string rect_of(const std::string& selector) {
  return "(() => { const found = document.querySelector(" + json(selector).dump() +
         "); if (!found) return null; const r = found.getBoundingClientRect();"
         " return {x: r.x, y: r.y, width: r.width, height: r.height}; })()";
}

constexpr const char* TEXT_FIELD = R"(textarea[aria-label="Transcript text"])";
constexpr const char* TONE_BUTTON = R"(button[aria-label="Change tone"])";
constexpr const char* TONE_MENU = R"([aria-label="Tone options"])";

class DesktopReview : public DesktopSession {
 protected:
  // Dictates into a window of another application that has the keyboard, until the review panel
  // is on screen with the pointer resting on it, as the user's hand reaches for it (a card left
  // alone closes itself).
  void dictate_into_another_application() {
    ASSERT_NO_FATAL_FAILURE(launch_for_a_returning_user());
    ASSERT_NO_FATAL_FAILURE(wait_for_page("review"));
    ASSERT_NO_FATAL_FAILURE(dictate_into_a_new_window());
  }
  // As above, with the program already running.
  void dictate_into_a_new_window() {
    // Away from where the panel appears.
    other_ = probe_->open_window("Other", {100, 400, 600, 300});
    probe_->activate(other_);
    ASSERT_TRUE(probe_->wait_until([&] { return probe_->active_window() == other_; }));
    ASSERT_NO_FATAL_FAILURE(dictate(testing::make_speech_wav(dir_.path())));
    ASSERT_TRUE(wait_for_event("transcript:review")) << testing::read_file(home_.log_file());
    review_ = viewable_window(REVIEW);
    ASSERT_NE(review_, 0u);
    const auto frame = probe_->frame(review_);
    ASSERT_TRUE(frame);
    probe_->move_pointer(frame->x + frame->width / 2, frame->y + frame->height / 2);
    // Once more over the card itself, should the pointer have arrived before the card was drawn.
    ASSERT_TRUE(on_screen(TEXT_FIELD)) << "the review card never showed its text";
    probe_->move_pointer(frame->x + frame->width / 2 + 1, frame->y + frame->height / 2 + 1);
    EXPECT_EQ(probe_->active_window(), other_) << "the panel took the keyboard as it appeared";
  }
  // The rectangle of `selector` in the review's page, in root pixels, once the page shows it.
  std::optional<RootFrame> on_screen(const std::string& selector) {
    json rect;
    const bool drawn = probe_->wait_until([&] {
      rect = eval("review", rect_of(selector)).value("ok", json());
      return rect.is_object();
    });
    const auto frame = probe_->frame(review_);
    if (!drawn || !frame) return std::nullopt;
    return RootFrame{frame->x + static_cast<int>(rect["x"].get<double>()),
                     frame->y + static_cast<int>(rect["y"].get<double>()),
                     static_cast<int>(rect["width"].get<double>()),
                     static_cast<int>(rect["height"].get<double>())};
  }
  std::string pending_text() { return invoke("get_pending_review").value("text", ""); }
  // Clicks into the text and types after it, as the user edits the transcript.
  void edit_the_text() {
    const auto field = on_screen(TEXT_FIELD);
    ASSERT_TRUE(field) << "the review card never showed its text";
    // Low in the field, below the one line of text, so that the caret lands after it.
    probe_->click_at(field->x + field->width / 2, field->y + field->height - 10);
    ASSERT_TRUE(probe_->wait_until([&] { return probe_->active_window() == review_; }))
        << "the review panel did not take the keyboard on a click";
    ASSERT_TRUE(probe_->wait_until([&] {
      return eval("review", "document.activeElement?.tagName")["ok"] == "TEXTAREA";
    })) << "the click did not reach the text";
    probe_->type(" edited");
    ASSERT_TRUE(probe_->wait_until([&] { return pending_text() == "hello world edited"; }))
        << pending_text();
  }

  testing::TempDir dir_;
  XWindowId other_ = 0;
  XWindowId review_ = 0;
};

TEST_F(DesktopReview, AClickIntoTheTextTakesTheKeysAndEscapeClosesThePanel) {
  ASSERT_NO_FATAL_FAILURE(dictate_into_another_application());
  ASSERT_EQ(pending_text(), "hello world");

  ASSERT_NO_FATAL_FAILURE(edit_the_text());

  probe_->press_key(XK_Escape);
  EXPECT_TRUE(probe_->wait_until([&] { return !probe_->viewable(review_); }))
      << "Escape left the review panel on screen";
  EXPECT_EQ(invoke("get_pending_review"), nullptr);
  EXPECT_TRUE(probe_->wait_until([&] { return probe_->active_window() == other_; }))
      << "the keyboard did not go back to the application the user dictated into";
}

// The panel has the keyboard once the user clicked into its text, yet the next dictation's text
// goes to the application the user was working in before.
TEST_F(DesktopReview, ADictationStartedFromTheEditedPanelPastesIntoTheApplicationBefore) {
  ASSERT_NO_FATAL_FAILURE(dictate_into_another_application());
  ASSERT_NO_FATAL_FAILURE(edit_the_text());

  // From now on the user has the text pasted, and dictates again with the panel still in front.
  change_settings({{"autoPaste", true}});
  ASSERT_NO_FATAL_FAILURE(dictate(testing::make_speech_wav(dir_.path())));

  EXPECT_TRUE(probe_->wait_until([&] { return probe_->pasted_into(other_) == "hello world"; },
                                 std::chrono::seconds(60)))
      << "pasted: \"" << probe_->pasted_into(other_) << "\"\n"
      << testing::read_file(home_.log_file());
  EXPECT_EQ(probe_->active_window(), other_);
}

// The user, in the editor, clicks into the panel's text so soon after the editor took the keyboard
// that the editor was the active window only for a moment, and dictates at once with the
// shortcut: the text is pasted into the editor.
TEST_F(DesktopReview, ADictationRightAfterAQuickClickFromAnotherApplicationPastesIntoIt) {
  ASSERT_NO_FATAL_FAILURE(launch_for_a_returning_user());
  ASSERT_NO_FATAL_FAILURE(wait_for_page("review"));
  // Behind the window the first dictation goes to, away from the panel.
  const XWindowId editor = probe_->open_window("Editor", {760, 360, 440, 300});
  ASSERT_TRUE(probe_->wait_until([&] { return probe_->active_window() == editor; }));
  ASSERT_NO_FATAL_FAILURE(dictate_into_a_new_window());
  change_settings({{"autoPaste", true}});
  const auto field = on_screen(TEXT_FIELD);
  ASSERT_TRUE(field) << "the review card never showed its text";

  probe_->click_at(980, 510);
  // The click into the panel follows as soon as the window manager has given the editor the
  // keyboard: a window manager slower than the app would otherwise hand it to the editor after the
  // panel took it, a click's order the user never makes.
  ASSERT_TRUE(probe_->wait_until([&] { return probe_->active_window() == editor; }))
      << "the editor did not take the keyboard on a click";
  probe_->click_at(field->x + field->width / 2, field->y + field->height - 10);
  ASSERT_TRUE(probe_->wait_until([&] { return probe_->active_window() == review_; }))
      << "the review panel did not take the keyboard on a click";
  ASSERT_NO_FATAL_FAILURE(dictate(testing::make_speech_wav(dir_.path()), /*on_keyboard=*/true));

  EXPECT_TRUE(probe_->wait_until([&] { return probe_->pasted_into(editor) == "hello world"; },
                                 std::chrono::seconds(60)))
      << "pasted into the editor: \"" << probe_->pasted_into(editor) << "\", into the other: \""
      << probe_->pasted_into(other_) << "\"\n"
      << testing::read_file(home_.log_file());
  EXPECT_EQ(probe_->active_window(), editor);
}

TEST_F(DesktopReview, AMenuGrowsThePanelInPlaceAndEscapeClosesTheMenuFirst) {
  ASSERT_NO_FATAL_FAILURE(dictate_into_another_application());
  const auto shown = probe_->frame(review_);
  ASSERT_TRUE(shown);
  // Centred on the 1280 x 800 display, 56 points below its top.
  ASSERT_EQ(*shown, (RootFrame{400, 56, 480, 220}));

  const auto tone = on_screen(TONE_BUTTON);
  ASSERT_TRUE(tone) << "the review card never showed its tone button";
  probe_->click_at(tone->x + tone->width / 2, tone->y + tone->height / 2);
  ASSERT_TRUE(on_screen(TONE_MENU)) << "the tone menu did not open";
  EXPECT_TRUE(probe_->wait_until([&] {
    return probe_->frame(review_) == RootFrame{400, 56, 480, 370};
  })) << "the panel did not grow in place for the menu: height "
      << probe_->frame(review_).value_or(RootFrame{}).height;

  probe_->press_key(XK_Escape);
  EXPECT_TRUE(probe_->wait_until([&] {
    return probe_->frame(review_) == RootFrame{400, 56, 480, 220};
  })) << "the panel did not shrink back in place: height "
      << probe_->frame(review_).value_or(RootFrame{}).height;
  // It leaves with a short animation.
  EXPECT_TRUE(probe_->wait_until([&] {
    return eval("review", rect_of(TONE_MENU))["ok"].is_null();
  })) << "Escape left the menu open";
  EXPECT_TRUE(probe_->viewable(review_)) << "Escape with a menu open closed the review";
  EXPECT_EQ(pending_text(), "hello world");

  probe_->press_key(XK_Escape);
  EXPECT_TRUE(probe_->wait_until([&] { return !probe_->viewable(review_); }))
      << "the second Escape left the review panel on screen";
}

}  // namespace
}  // namespace tarnwick
