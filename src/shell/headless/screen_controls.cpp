#include "shell/headless/screen_controls.h"

#include <fmt/format.h>

#include "base/json_args.h"
#include "base/try.h"
#include "platform/screens_stand_in.h"
#include "platform/spaces_stand_in.h"
#include "shell/app.h"

namespace tarnwick::shell::headless {

namespace {

using nlohmann::json;
using platform::EarArea;
using platform::ScreenInfo;
using platform::ScreenRect;
using ControlResult = std::expected<json, std::string>;

std::expected<double, std::string> number_of(const json& object, const char* key,
                                             std::string_view where) {
  const auto found = object.find(key);
  // A missing key and an undecodable value both give the same message. For a frame lacking width
  // it reads `screens.set needs "width" of frame as a number`.
  auto number = found == object.end()
                    ? std::expected<double, std::string>(std::unexpected(std::string()))
                    : json_args::decode_json_argument(*found, std::type_identity<double>{});
  if (!number) {
    return std::unexpected(fmt::format("screens.set needs \"{}\" of {} as a number", key, where));
  }
  return *number;
}

std::expected<ScreenRect, std::string> rect_of(const json& screen, const char* key) {
  const auto found = screen.find(key);
  if (found == screen.end() || !found->is_object()) {
    return std::unexpected(fmt::format("screens.set needs \"{}\" as a rectangle", key));
  }
  return ScreenRect{TRY(number_of(*found, "x", key)), TRY(number_of(*found, "y", key)),
                    TRY(number_of(*found, "width", key)), TRY(number_of(*found, "height", key))};
}

std::expected<std::optional<EarArea>, std::string> ear_of(const json& screen, const char* key) {
  const auto found = screen.find(key);
  // An absent or null ear means the display has none; any other value must be an object with width
  // and height.
  if (found == screen.end() || found->is_null()) return std::nullopt;
  if (!found->is_object()) {
    return std::unexpected(fmt::format("screens.set needs \"{}\" as an area or null", key));
  }
  return EarArea{TRY(number_of(*found, "width", key)), TRY(number_of(*found, "height", key))};
}

std::expected<ScreenInfo, std::string> screen_of(const json& screen) {
  if (!screen.is_object()) return std::unexpected(std::string("screens.set needs display objects"));
  ScreenInfo info;
  // The name is optional, and a name that is not text is ignored rather than refused.
  if (const auto name = screen.find("name"); name != screen.end() && name->is_string()) {
    info.name = name->get<std::string>();
  }
  info.frame = TRY(rect_of(screen, "frame"));
  info.visible = TRY(rect_of(screen, "visible"));
  info.scale = TRY(number_of(screen, "scale", "the display"));
  info.inset = TRY(number_of(screen, "inset", "the display"));
  info.left_ear = TRY(ear_of(screen, "left_ear"));
  info.right_ear = TRY(ear_of(screen, "right_ear"));
  return info;
}

ControlResult set_screens(platform::Screens& service, const json& args) {
  auto* screens = dynamic_cast<platform::StandInScreens*>(&service);
  if (!screens) return std::unexpected(std::string("the displays are not a stand-in here"));
  const auto list = args.find("screens");
  if (list == args.end() || !list->is_array()) {
    return std::unexpected(std::string("screens.set needs \"screens\" as a list"));
  }
  std::vector<ScreenInfo> infos;
  for (const auto& screen : *list) infos.push_back(TRY(screen_of(screen)));
  std::optional<std::size_t> main;
  // An absent or null main passes nullopt. A negative or fractional index fails
  // is_number_unsigned, and the index is not checked against the list's length here.
  if (const auto index = args.find("main"); index != args.end() && !index->is_null()) {
    if (!index->is_number_unsigned()) {
      return std::unexpected(std::string("screens.set needs \"main\" as an index"));
    }
    main = index->get<std::size_t>();
  }
  screens->set(std::move(infos), main);
  return nullptr;
}

ControlResult change_space(platform::Spaces& service) {
  auto* spaces = dynamic_cast<platform::StandInSpaces*>(&service);
  if (!spaces) return std::unexpected(std::string("the spaces are not a stand-in here"));
  spaces->change_active_space();
  return nullptr;
}

}  // namespace

void register_screen_controls(App& app) {
  auto& platform = app.platform();
  // The lambdas hold a reference to the platform and dereference its services on every call.
  app.register_control("screens.set", [&platform](const json& args) {
    return set_screens(*platform.screens, args);
  });
  app.register_control("space.change",
                       [&platform](const json&) { return change_space(*platform.spaces); });
}

}  // namespace tarnwick::shell::headless
