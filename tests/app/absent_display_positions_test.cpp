// The places the bar and the pill keep for a display that is unplugged: the whole program on one
// data folder, its displays set through the headless control, started again over the same folder.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/monitors.h"
#include "storage/settings.h"
#include "support/headless_process.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using nlohmann::json;
using testing::HeadlessProcess;

json rect(double x, double y, double width, double height) {
  return {{"x", x}, {"y", y}, {"width", width}, {"height", height}};
}

// Global coordinates, y up: the laptop's 1920 x 1080 at the origin, its menu bar 25 points high,
// and a 3840 x 2160 display to its right, the two bottom edges in line.
json laptop() {
  return {{"name", "Laptop"},
          {"frame", rect(0, 0, 1920, 1080)},
          {"visible", rect(0, 0, 1920, 1055)},
          {"scale", 1},
          {"inset", 0},
          {"left_ear", nullptr},
          {"right_ear", nullptr}};
}
json external() {
  return {{"name", "External"},
          {"frame", rect(1920, 0, 3840, 2160)},
          {"visible", rect(1920, 0, 3840, 2135)},
          {"scale", 1},
          {"inset", 0},
          {"left_ear", nullptr},
          {"right_ear", nullptr}};
}

// Where the bar's corner is held with the laptop alone, as the reach of the displays has it.
json held_on_laptop(double x, double y) {
  const std::vector<platform::ScreenInfo> screens{
      {.name = "Laptop", .frame = {0, 0, 1920, 1080}, .visible = {0, 0, 1920, 1055}}};
  const auto corner = platform::onto_work_area(platform::monitors_of(screens), {x, y}, 660, 104);
  return {corner.x, corner.y};
}

class Session {
 public:
  explicit Session(const testing::ScopedHome& home) : process_(HeadlessProcess::on_home(home)) {
    const auto line = process_.next();
    EXPECT_TRUE(testing::is_ready_line(line)) << line.value_or(nullptr) << process_.stderr_text();
  }
  ~Session() {
    process_.close_input();
    EXPECT_EQ(process_.wait_exit(), 0);
  }

  json call(json message) {
    message["id"] = ++id_;
    return process_.call(message);
  }
  json screens(const json& list) { return call({{"control", "screens.set"}, {"screens", list}}); }
  json invoke(const std::string& command, json args, const std::string& window = "main") {
    return call({{"invoke", command}, {"args", std::move(args)}, {"window", window}});
  }
  json settings() { return invoke("get_settings", json::object()).at("ok"); }
  // The page's save of what it read, changed by `edit`.
  json save(const std::function<void(json&)>& edit) {
    auto page = settings();
    edit(page);
    return invoke("save_settings_cmd", {{"settings", page}});
  }

 private:
  HeadlessProcess process_;
  int id_ = 0;
};

// What a settings record holds of the bar's corner and the external display's pill offset.
json kept(const json& settings) {
  return {settings["companionX"], settings["companionY"],
          settings["floatingOverlayPositions"].value("External", json())};
}

struct Row {
  std::string what;
  // What the page, or the bar's page reporting its window, does.
  std::function<json(Session&)> act;
  json corner;
};

TEST(AbsentDisplayPositionsTest, PlacesKeptForAnUnpluggedDisplayOutlastSavesAndARestart) {
  testing::ScopedHome home;
  const json offset = {{"x", 3000}, {"y", 1800}};
  const auto answered = [](const json& answer) {
    return answer.contains("ok") && answer["ok"].is_null();
  };
  const auto check = [&](Session& session, const Row& row) {
    SCOPED_TRACE(row.what);
    const auto answer = row.act(session);
    EXPECT_TRUE(answered(answer)) << answer;
    EXPECT_EQ(kept(session.settings()), json({row.corner[0], row.corner[1], offset}));
  };
  const auto tone = [](const std::string& tone) {
    return [tone](Session& session) {
      return session.save([&tone](json& page) { page["tone"] = tone; });
    };
  };
  const auto bar_reports = [](double x, double y) {
    return [x, y](Session& session) {
      return session.invoke("update_companion_position", {{"x", x}, {"y", y}}, "bubble");
    };
  };
  const Row unplugged[] = {
      {"the tone changed", tone("professional"), {4000, -500}},
      {"the bar shown at its corner reports it", bar_reports(4000, -500), {4000, -500}},
      {"the bar shown on the laptop reports where it stands",
       [](Session& session) {
         const auto at = held_on_laptop(4000, -500);
         return session.invoke("update_companion_position", {{"x", at[0]}, {"y", at[1]}}, "bubble");
       },
       {4000, -500}},
      {"the tone changed back", tone("natural"), {4000, -500}},
  };
  {
    Session first(home);
    ASSERT_TRUE(answered(first.screens(json::array({laptop(), external()}))));
    ASSERT_TRUE(answered(first.save([&offset](json& page) {
      page["companionX"] = 4000;
      page["companionY"] = -500;
      page["floatingOverlayPositions"] = {{"External", offset}};
    })));
    ASSERT_EQ(kept(first.settings()), json({4000, -500, offset}));
    const auto unplugging = first.screens(json::array({laptop()}));
    ASSERT_TRUE(answered(unplugging)) << unplugging;
    for (const auto& row : unplugged) check(first, row);
  }
  const auto file =
      json::parse(testing::read_file(home.data_dir() / storage::settings::STORE_FILE));
  EXPECT_EQ(kept(file.at(storage::settings::APP_SETTINGS_KEY)), json({4000, -500, offset}));

  Session second(home);
  ASSERT_TRUE(answered(second.screens(json::array({laptop()}))));
  EXPECT_EQ(kept(second.settings()), json({4000, -500, offset}));
  const Row moved[] = {
      {"the corner moved on the page is pulled onto the laptop",
       [](Session& session) { return session.save([](json& page) { page["companionX"] = 5000; }); },
       held_on_laptop(5000, -500)},
      {"the bar dragged onto the laptop", bar_reports(500, 300), {500, 300}},
  };
  for (const auto& row : moved) check(second, row);
}

}  // namespace
}  // namespace tarnwick
