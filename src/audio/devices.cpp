/*
 * Lists the microphones and picks the one a recording uses. open_input_device checks a requested
 * name against the host's listed input names, then finds that device again. If it is the default,
 * or gone, the default is used and a pin that was not used is reported as missing.
 * list_input_devices removes blank and repeated names and marks the default by comparing names.
 */
#include "audio/devices.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "text/unicode.h"

namespace tarnwick::audio::devices {

namespace {

// The names of the devices that take input, in the host's order; none when the list fails.
std::vector<std::string> input_device_names(platform::AudioHost& host) {
  std::vector<std::string> names;
  auto devices = host.devices();
  // When listing fails, every requested name ends up reported as missing.
  if (!devices) return names;
  for (const auto& device : *devices) {
    if (!device->supports_input()) continue;
    // Devices without a readable name are left out, so they can never be pinned.
    if (auto name = device->name()) names.push_back(std::move(*name));
  }
  return names;
}

std::optional<std::string> device_name(const std::shared_ptr<platform::AudioDevice>& device) {
  if (!device) return std::nullopt;
  auto name = device->name();
  if (!name) return std::nullopt;
  return std::move(*name);
}

std::shared_ptr<platform::AudioDevice> find_input_device(platform::AudioHost& host,
                                                         const std::string& name) {
  auto devices = host.devices();
  if (!devices) return nullptr;
  for (const auto& device : *devices) {
    // The first input device with that name wins.
    if (device->supports_input() && device_name(device) == name) return device;
  }
  return nullptr;
}

}  // namespace

void to_json(nlohmann::json& json, const InputDevice& device) {
  json = nlohmann::json{{"name", device.name}, {"isDefault", device.is_default}};
}

std::expected<OpenedInputDevice, std::string> open_input_device(
    platform::AudioHost& host, const std::optional<std::string>& requested) {
  std::optional<std::string> pinned;
  std::optional<std::string> missing;
  if (requested) {
    std::string trimmed(text::unicode::trim(*requested));
    // A request that is blank after trimming counts as no pin: it is neither pinned nor missing.
    if (!trimmed.empty()) {
      const auto names = input_device_names(host);
      if (std::find(names.begin(), names.end(), trimmed) != names.end()) {
        pinned = std::move(trimmed);
      } else {
        missing = std::move(trimmed);
      }
    }
  }

  auto default_device = host.default_input_device();
  // A pin naming the default device is served from the default with nothing missing. With no
  // default, device_name gives nullopt, the names differ and the search runs.
  if (pinned && device_name(default_device) != pinned) {
    // The device may have gone away since the names were read.
    if (auto device = find_input_device(host, *pinned))
      return OpenedInputDevice{std::nullopt, device};
    // The pinned device vanished between listing and search, so it becomes missing and the default
    // is tried.
    missing = std::move(pinned);
  }
  if (!default_device) return std::unexpected(std::string(NO_INPUT_DEVICE));
  // Example: pin "USB Mic" unplugged, default present, gives {"USB Mic", default}.
  return OpenedInputDevice{std::move(missing), std::move(default_device)};
}

std::vector<InputDevice> list_input_devices(platform::AudioHost& host) {
  const auto default_name = device_name(host.default_input_device());
  std::vector<InputDevice> listed;
  std::set<std::string, std::less<>> seen;
  for (auto& name : input_device_names(host)) {
    // Blank names are skipped, and a repeated name keeps only its first entry. `seen` holds
    // untrimmed names, so " A" and "A" are both listed.
    if (text::unicode::trim(name).empty() || !seen.insert(name).second) continue;
    // With no default, or no name for it, no entry is marked default.
    const bool is_default = default_name == name;
    listed.push_back(InputDevice{std::move(name), is_default});
  }
  return listed;
}

}  // namespace tarnwick::audio::devices
