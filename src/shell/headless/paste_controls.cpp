#include "shell/headless/paste_controls.h"

#include <fmt/format.h>

#include <limits>

#include "base/try.h"
#include "platform/accessibility_stand_in.h"
#include "platform/applications_stand_in.h"
#include "shell/app.h"

namespace tarnwick::shell::headless {

namespace {

using nlohmann::json;
using platform::Platform;
using platform::StandInAccessibility;
using platform::StandInApplications;
using ControlResult = std::expected<json, std::string>;

// Points into args rather than copying, so the pointer is good only while args lives. A missing
// key gives, for example, `focus.set needs "pid"`.
std::expected<const json*, std::string> member(const json& args, std::string_view verb,
                                               const char* key) {
  const auto found = args.find(key);
  if (found == args.end()) return std::unexpected(fmt::format("{} needs \"{}\"", verb, key));
  return &*found;
}

std::string wrong_type(std::string_view verb, const char* key, std::string_view expected) {
  return fmt::format("{} \"{}\" must be {}", verb, key, expected);
}

// Checks the dynamic type of the shared service and hands back a raw, non-owning pointer that
// stays valid while the platform holds the service.
template <typename StandIn, typename Service>
std::expected<StandIn*, std::string> stand_in(const std::shared_ptr<Service>& service,
                                              std::string_view name) {
  if (auto* ours = dynamic_cast<StandIn*>(service.get())) return ours;
  return std::unexpected(fmt::format("the {} is not a stand-in here", name));
}

ControlResult set_trusted(Platform& platform, const json& args) {
  auto* accessibility =
      TRY(stand_in<StandInAccessibility>(platform.accessibility, "Accessibility service"));
  const auto* value = TRY(member(args, "accessibility.trusted", "value"));
  if (!value->is_boolean()) {
    return std::unexpected(wrong_type("accessibility.trusted", "value", "a boolean"));
  }
  accessibility->set_trusted(value->get<bool>());
  return nullptr;
}

// The application runs, is frontmost and has a focused field, as after the user clicked into it.
ControlResult set_focus(Platform& platform, const json& args) {
  auto* accessibility =
      TRY(stand_in<StandInAccessibility>(platform.accessibility, "Accessibility service"));
  auto* applications = TRY(stand_in<StandInApplications>(platform.applications, "workspace"));
  const auto* pid = TRY(member(args, "focus.set", "pid"));
  // Bounds the pid to 1..INT32_MAX before the cast to pid_t below, so 0, -4 and 2147483648 are
  // refused. Fractional numbers fail is_number_integer.
  if (!pid->is_number_integer() || pid->get<int64_t>() <= 0 ||
      pid->get<int64_t>() > std::numeric_limits<int32_t>::max()) {
    return std::unexpected(wrong_type("focus.set", "pid", "a positive process identifier"));
  }
  const auto* bundle = TRY(member(args, "focus.set", "bundle"));
  if (!bundle->is_string()) return std::unexpected(wrong_type("focus.set", "bundle", "text"));

  const auto process = static_cast<pid_t>(pid->get<int64_t>());
  applications->launch(process, bundle->get<std::string>());
  applications->set_frontmost(process);
  accessibility->focus_element_of(process);
  return nullptr;
}

ControlResult read_clipboard(Platform& platform) {
  // An absent clipboard text becomes JSON null rather than an error, while a failed read becomes
  // the error.
  auto text = TRY(platform.clipboard->read_text());
  if (!text) return nullptr;
  return std::move(*text);
}

}  // namespace

void register_paste_controls(App& app) {
  auto& platform = app.platform();
  app.register_control("accessibility.trusted",
                       [&platform](const json& args) { return set_trusted(platform, args); });
  app.register_control("focus.set",
                       [&platform](const json& args) { return set_focus(platform, args); });
  app.register_control("clipboard.read",
                       [&platform](const json&) { return read_clipboard(platform); });
}

}  // namespace tarnwick::shell::headless
