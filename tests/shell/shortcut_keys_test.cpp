#include "shell/shortcut_keys.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "shell/shortcut_keyboard.h"
#include "support/test_app.h"

namespace tarnwick::shell {
namespace {

// A desktop keyboard that holds the keys it is asked for, unless another application holds them
// already, and presses them when the test says.
class FakeKeyboard final : public ShortcutKeyboard {
 public:
  std::expected<std::unique_ptr<ShortcutGrab>, std::string> grab(const Accelerator& accelerator,
                                                                 KeyHandler on_key) override {
    std::lock_guard lock(mutex_);
    const auto text = accelerator.to_string();
    if (held_elsewhere_.contains(text)) return std::unexpected("another application holds " + text);
    handlers_[text] = std::move(on_key);
    return std::make_unique<Grab>(*this, text);
  }

  void hold_elsewhere(std::string text) { held_elsewhere_.insert(std::move(text)); }
  std::set<std::string> grabbed() {
    std::lock_guard lock(mutex_);
    std::set<std::string> texts;
    for (const auto& [text, handler] : handlers_) texts.insert(text);
    return texts;
  }
  void press(const std::string& text, ShortcutState state) {
    KeyHandler handler;
    {
      std::lock_guard lock(mutex_);
      handler = handlers_.at(text);
    }
    handler(state);
  }

 private:
  class Grab final : public ShortcutGrab {
   public:
    Grab(FakeKeyboard& keyboard, std::string text) : keyboard_(keyboard), text_(std::move(text)) {}
    ~Grab() override {
      std::lock_guard lock(keyboard_.mutex_);
      keyboard_.handlers_.erase(text_);
    }

   private:
    FakeKeyboard& keyboard_;
    std::string text_;
  };

  std::mutex mutex_;
  std::map<std::string, KeyHandler> handlers_;
  std::set<std::string> held_elsewhere_;
};

class ShortcutKeysTest : public ::testing::Test {
 protected:
  ShortcutKeysTest() { use_shortcut_keyboard(app_.app(), keyboard_); }

  std::shared_ptr<FakeKeyboard> keyboard_ = std::make_shared<FakeKeyboard>();
  testing::TestApp app_{{.with_state = false}};
};

TEST_F(ShortcutKeysTest, TheKeyboardsPressesAndReleasesReachTheHandlerUntilUnregistered) {
  std::vector<ShortcutState> heard;
  ASSERT_TRUE(register_global_shortcut(
      app_.app(), "alt+space",
      [&](const Accelerator&, ShortcutState state) { heard.push_back(state); }));
  ASSERT_EQ(keyboard_->grabbed(), std::set<std::string>{"Alt+Space"});
  keyboard_->press("Alt+Space", ShortcutState::Pressed);
  keyboard_->press("Alt+Space", ShortcutState::Released);
  EXPECT_EQ(heard, (std::vector{ShortcutState::Pressed, ShortcutState::Released}));

  ASSERT_TRUE(unregister_global_shortcut(app_.app(), "Alt+Space"));
  EXPECT_TRUE(keyboard_->grabbed().empty());
  EXPECT_TRUE(app_.app().global_shortcuts().registered().empty());
}

TEST_F(ShortcutKeysTest, KeysHeldByAnotherApplicationLeaveTheShortcutUnregistered) {
  keyboard_->hold_elsewhere("Alt+Space");
  const auto registered = register_global_shortcut(app_.app(), "Alt+Space", [](auto&&...) {});
  ASSERT_FALSE(registered);
  EXPECT_EQ(registered.error(), "another application holds Alt+Space");
  EXPECT_TRUE(app_.app().global_shortcuts().registered().empty());
}

}  // namespace
}  // namespace tarnwick::shell
