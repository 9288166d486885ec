#include <gtest/gtest.h>

#include <functional>

#include "support/test_app.h"
#include "text/ax/macos.h"

namespace tarnwick::text::ax::macos {
namespace {

using testing::TestApp;

class AccessibilityTrustTest : public ::testing::Test {
 protected:
  AccessibilityTrustTest() { reset_prompt_invoked_for_testing(); }
  ~AccessibilityTrustTest() override { reset_prompt_invoked_for_testing(); }

  TestApp test_;
};

TEST_F(AccessibilityTrustTest, CheckAnswersTheTrustWithoutTouchingTheSystemBeforeAnyPrompt) {
  EXPECT_EQ(test_.invoke("check_accessibility"), nlohmann::json(false));
  test_.accessibility().set_trusted(true);
  EXPECT_EQ(test_.invoke("check_accessibility"), nlohmann::json(true));

  EXPECT_EQ(test_.accessibility().system_wide_requests(), 0u);
  EXPECT_EQ(test_.accessibility().prompt_count(), 0u);
  EXPECT_FALSE(PROMPT_INVOKED.load());
}

TEST_F(AccessibilityTrustTest, RequestShowsThePromptAndAnswersNull) {
  test_.accessibility().set_trusted(true);

  EXPECT_EQ(test_.invoke("request_accessibility"), nlohmann::json(nullptr));

  EXPECT_EQ(test_.accessibility().prompt_count(), 1u);
  EXPECT_TRUE(PROMPT_INVOKED.load());
}

// After the prompt the trust query may lag behind the user's grant; the API's own answer decides.
TEST_F(AccessibilityTrustTest, AfterThePromptAGrantIsSeenThroughTheFocusedElementProbe) {
  const struct {
    const char* name;
    std::function<void(platform::StandInAccessibility&)> arrange;
    bool trusted;
  } cases[] = {
      {"the probe finds a focused element", [](auto& ax) { ax.focus_element_of(4242); }, true},
      {"the probe finds nothing focused", [](auto& ax) { ax.clear_focused_element(); }, true},
      {"the probe fails for another reason",
       [](auto& ax) { ax.fail_focused_element_copy(platform::AX_NO_VALUE); }, true},
      {"the API is disabled",
       [](auto& ax) { ax.fail_focused_element_copy(platform::AX_API_DISABLED); }, false},
      {"no system-wide element: the trust query again",
       [](auto& ax) { ax.set_system_wide_available(false); }, false},
  };
  ASSERT_EQ(test_.invoke("request_accessibility"), nlohmann::json(nullptr));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_.accessibility().set_system_wide_available(true);
    c.arrange(test_.accessibility());

    EXPECT_EQ(test_.invoke("check_accessibility"), nlohmann::json(c.trusted));
    // Whatever the probe copied is released at once.
    EXPECT_EQ(test_.accessibility().live_elements(), 0);
  }
}

}  // namespace
}  // namespace tarnwick::text::ax::macos
