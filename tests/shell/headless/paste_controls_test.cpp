/*
 * Exercises the paste-related control verbs: accessibility trust, clipboard reading and focus
 * setting. The fixture starts the real headless program on a temporary home and waits for its
 * ready line. Every request goes through call(), which numbers it, checks the echoed id and strips
 * it, so expectations compare only the {"ok": ...} or {"err": ...} part. The destructor closes the
 * program's input and requires a zero exit. A separate in-process test checks that focus.set
 * changes what a dictation sink captures, and that clipboard.read reflects copy_to_clipboard.
 */
#include "shell/headless/paste_controls.h"

#include <gtest/gtest.h>

#include <future>

#include "support/headless_process.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "text/focus.h"
#include "text/paste.h"

namespace tarnwick::shell::headless {
namespace {

using nlohmann::json;
using testing::HeadlessProcess;

// The real binary on a temp HOME; the keyring is the test session's (scripts/with-keyring).
class PasteControlsTest : public ::testing::Test {
 protected:
  // process_ is built from options(), which reads home_; this works only because home_ is declared
  // before process_ and so is constructed first.
  PasteControlsTest() : process_(options()) {
    EXPECT_TRUE(testing::is_ready_line(process_.next()));
  }
  // Closing the input lets the program end, and the exit code must be zero for every test.
  ~PasteControlsTest() override {
    process_.close_input();
    EXPECT_EQ(process_.wait_exit(), 0);
  }

  HeadlessProcess::Options options() const { return HeadlessProcess::on_home(home_); }

  json invoke(const char* command) { return call({{"invoke", command}, {"args", json::object()}}); }
  // The verb is stored under "control" in the same object as its arguments, replacing any key of
  // that name.
  json control(const char* verb, json args = json::object()) {
    args["control"] = verb;
    return call(std::move(args));
  }
  // The answer without its id, once the id is checked.
  json call(json message) {
    // Ids count up from 1 within one fixture, so each answer can be matched to its request.
    message["id"] = ++id_;
    auto answer = process_.call(message);
    EXPECT_EQ(answer["id"], id_);
    answer.erase("id");
    return answer;
  }
  // Builds the shape an answer has once call() has removed its id.
  static json ok(json value) { return {{"ok", std::move(value)}}; }

  testing::ScopedHome home_;
  HeadlessProcess process_;
  int id_ = 0;
};

TEST_F(PasteControlsTest, TrustControlDrivesTheAccessibilityCommands) {
  // A fresh home starts untrusted.
  EXPECT_EQ(invoke("check_accessibility"), ok(false));
  EXPECT_EQ(control("accessibility.trusted", {{"value", true}}), ok(nullptr));
  EXPECT_EQ(invoke("check_accessibility"), ok(true));
  EXPECT_EQ(invoke("request_accessibility"), ok(nullptr));
  EXPECT_EQ(control("accessibility.trusted", {{"value", false}}), ok(nullptr));
  EXPECT_EQ(invoke("check_accessibility"),
            ok(true));  // the probe sees a working API after the prompt
}

TEST_F(PasteControlsTest, ClipboardStartsEmptyAndFocusIsSetForAnApplication) {
  // An empty clipboard reads as null, not as an empty string.
  EXPECT_EQ(control("clipboard.read"), ok(nullptr));
  EXPECT_EQ(control("focus.set", {{"pid", 4242}, {"bundle", "com.example.editor"}}), ok(nullptr));
}

TEST_F(PasteControlsTest, MalformedControlArgumentsAreRefused) {
  // Both a fractional pid (1.5) and zero get the same message, so the pid must be a whole number
  // above zero; a null bundle is refused as not text.
  const struct {
    const char* verb;
    json args;
    const char* error;
  } cases[] = {
      {"accessibility.trusted", json::object(), "accessibility.trusted needs \"value\""},
      {"accessibility.trusted",
       {{"value", 1}},
       "accessibility.trusted \"value\" must be a boolean"},
      {"focus.set", {{"bundle", "com.example.editor"}}, "focus.set needs \"pid\""},
      {"focus.set",
       {{"pid", 1.5}, {"bundle", "x"}},
       "focus.set \"pid\" must be a positive process identifier"},
      {"focus.set",
       {{"pid", 0}, {"bundle", "x"}},
       "focus.set \"pid\" must be a positive process identifier"},
      {"focus.set", {{"pid", 7}, {"bundle", nullptr}}, "focus.set \"bundle\" must be text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    // A refusal comes back as a single "err" member holding the message.
    EXPECT_EQ(control(c.verb, c.args), (json{{"err", c.error}}));
  }
}

TEST(PasteControlsEffectTest, FocusSetMakesThatApplicationTheCaptureTarget) {
  testing::TestApp test;
  register_paste_controls(test.app());

  ASSERT_TRUE(test.app().control("focus.set", {{"pid", 4242}, {"bundle", "com.example.editor"}}));
  // The capture runs on another thread, and get() blocks until it returns, so sink holds the
  // finished capture.
  const auto sink = std::async(std::launch::async, [&] {
                      return text::focus::DictationSink::capture(test.app());
                    }).get();

  const auto* target = sink.external_target();
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->pid, 4242);
  EXPECT_EQ(target->bundle_id, "com.example.editor");
  EXPECT_TRUE(target->element.has_value());
  // The clipboard reads null before anything is copied, and holds exactly the copied text
  // afterwards.
  EXPECT_EQ(test.app().control("clipboard.read", json::object()), json(nullptr));
  ASSERT_TRUE(text::paste::copy_to_clipboard(test.app(), "dictated"));
  EXPECT_EQ(test.app().control("clipboard.read", json::object()), json("dictated"));
}

}  // namespace
}  // namespace tarnwick::shell::headless
