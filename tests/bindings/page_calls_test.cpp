#include <gtest/gtest.h>

#include "storage/db.h"
#include "support/test_app.h"

namespace tarnwick::bindings {
namespace {

// What a page gets back for names the program does not know and for arguments of the wrong shape,
// through the real command table.
TEST(PageCallsTest, UnknownNamesAndMalformedArgumentsAreRefusedWithTheirTexts) {
  struct Case {
    std::string command;
    nlohmann::json body;
    std::string refusal;
  };
  const Case cases[] = {
      {"get_setting", {}, "Command get_setting not found"},
      {"Get_settings", {}, "Command Get_settings not found"},
      {"get_wor", {}, "Command get_wor not found"},
      {"set_floating_overlay_click_throughs",
       {},
       "Command set_floating_overlay_click_throughs not found"},
      {"get_stats_for_month", nlohmann::json::object(),
       "invalid args `month` for command `get_stats_for_month`: command get_stats_for_month "
       "missing required key month"},
      {"get_stats_for_month",
       {{"month", 5}},
       "invalid args `month` for command `get_stats_for_month`: invalid type: integer `5`, "
       "expected a string"},
      {"retry_transcript",
       {{"id", 1.5}},
       "invalid args `id` for command `retry_transcript`: invalid type: floating point `1.5`, "
       "expected i32"},
      {"retry_transcript",
       {{"id", 4294967296}},
       "invalid args `id` for command `retry_transcript`: invalid value: integer `4294967296`, "
       "expected i32"},
      {"retry_transcript",
       {{"id", true}},
       "invalid args `id` for command `retry_transcript`: invalid type: boolean `true`, expected "
       "i32"},
      {"repolish_review_transcript",
       {{"id", 3}, {"tone", "Natural"}},
       "invalid args `tone` for command `repolish_review_transcript`: unknown variant `Natural`, "
       "expected `natural` or `professional`"},
  };
  testing::TestApp test;
  // A running app always has its history open, so the history commands reach their arguments.
  test.use_history(storage::db::Database::open(test.home().home() / "tarnwick.db",
                                               test.app().platform().keychain)
                       .value());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " " + c.body.dump());
    EXPECT_EQ(test.invoke(c.command, c.body), std::unexpected(c.refusal));
  }
}

}  // namespace
}  // namespace tarnwick::bindings
