/*
 * Registers three headless control verbs on the app, each a lambda that takes JSON arguments and
 * answers JSON null, a value or an error message. The accessibility and focus verbs first cast the
 * platform's services to their concrete in-process classes, fail if the cast does not hold, then
 * check each argument with member and wrong_type before changing anything. Reading the clipboard
 * works with whatever clipboard the platform holds. The lambdas keep a reference to
 * app.platform(), so that object must outlive every call to them.
 */
#include "platform/paste_controls.h"

#include <fmt/format.h>

#include <limits>

#include "platform/accessibility_stand_in.h"
#include "platform/applications_stand_in.h"
#include "shell/app.h"

namespace tarnwick::platform {

namespace {

using nlohmann::json;

// Returns a pointer into args, valid only while args lives; a missing key gives, for example,
// focus.set needs "pid".
std::expected<const json*, std::string> member(const json& args, std::string_view verb,
                                               const char* key) {
  const auto found = args.find(key);
  if (found == args.end()) return std::unexpected(fmt::format("{} needs \"{}\"", verb, key));
  return &*found;
}

std::string wrong_type(std::string_view verb, const char* key, std::string_view expected) {
  return fmt::format("{} \"{}\" must be {}", verb, key, expected);
}

template <typename StandIn, typename Service>
std::expected<std::shared_ptr<StandIn>, std::string> stand_in(const std::shared_ptr<Service>& service,
                                                              std::string_view name) {
  // A null service and one of another class both yield null here, so the verb fails without
  // touching the service.
  if (auto ours = std::dynamic_pointer_cast<StandIn>(service)) return ours;
  return std::unexpected(fmt::format("the {} is not a stand-in here", name));
}

}  // namespace

void register_paste_controls(shell::App& app) {
  auto& platform = app.platform();

  app.register_control("accessibility.trusted", [&platform](const json& args) -> std::expected<json, std::string> {
    auto accessibility = stand_in<StandInAccessibility>(platform.accessibility, "Accessibility service");
    if (!accessibility) return std::unexpected(accessibility.error());
    auto value = member(args, "accessibility.trusted", "value");
    if (!value) return std::unexpected(value.error());
    // Only a JSON boolean is taken: the number 1 or the text "true" is refused.
    if (!(*value)->is_boolean()) {
      return std::unexpected(wrong_type("accessibility.trusted", "value", "a boolean"));
    }
    (*accessibility)->set_trusted((*value)->get<bool>());
    return nullptr;
  });

  app.register_control("focus.set", [&platform](const json& args) -> std::expected<json, std::string> {
    auto accessibility = stand_in<StandInAccessibility>(platform.accessibility, "Accessibility service");
    if (!accessibility) return std::unexpected(accessibility.error());
    auto applications = stand_in<StandInApplications>(platform.applications, "workspace");
    if (!applications) return std::unexpected(applications.error());
    auto pid = member(args, "focus.set", "pid");
    if (!pid) return std::unexpected(pid.error());
    // Zero, negatives and anything above 2147483647 are refused, so the cast to pid_t below keeps
    // the value exactly.
    if (!(*pid)->is_number_integer() || (*pid)->get<int64_t>() <= 0 ||
        (*pid)->get<int64_t>() > std::numeric_limits<int32_t>::max()) {
      return std::unexpected(wrong_type("focus.set", "pid", "a positive process identifier"));
    }
    auto bundle = member(args, "focus.set", "bundle");
    if (!bundle) return std::unexpected(bundle.error());
    if (!(*bundle)->is_string()) return std::unexpected(wrong_type("focus.set", "bundle", "text"));
    const auto process = static_cast<pid_t>((*pid)->get<int64_t>());
    (*applications)->launch(process, (*bundle)->get<std::string>());
    (*applications)->set_frontmost(process);
    (*accessibility)->focus_element_of(process);
    return nullptr;
  });

  // The arguments are ignored; a read error passes through, no text answers null, and otherwise
  // the text comes back as a JSON string.
  app.register_control("clipboard.read", [&platform](const json&) -> std::expected<json, std::string> {
    auto text = platform.clipboard->read_text();
    if (!text) return std::unexpected(text.error());
    if (!*text) return nullptr;
    return **text;
  });
}

}  // namespace tarnwick::platform
