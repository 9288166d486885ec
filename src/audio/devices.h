#pragma once

#include <expected>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio_input.h"

namespace tarnwick::audio::devices {

inline constexpr const char* NO_INPUT_DEVICE = "No input device available";

// One microphone the user could pick. On the wire: {"name", "isDefault"}.
struct InputDevice {
  std::string name;  // as the device reports it; stored as the pinned device
  bool is_default = false;

  bool operator==(const InputDevice&) const = default;
};

void to_json(nlohmann::json& json, const InputDevice& device);

// The device a recording uses.
struct OpenedInputDevice {
  // The pinned name (trimmed) when a device was pinned and is not the one used.
  std::optional<std::string> missing_pinned;
  std::shared_ptr<platform::AudioDevice> device;  // never null
};

// The pinned device when it is connected, otherwise the system default. Fails with
// NO_INPUT_DEVICE when the default is needed and the machine has none. Runs on the caller's
// thread; thread-safe.
[[nodiscard]] std::expected<OpenedInputDevice, std::string> open_input_device(
    platform::AudioHost& host, const std::optional<std::string>& requested);

// The connected input devices, each name once, without blank names; empty when the host cannot
// list them. Runs on the caller's thread; thread-safe.
std::vector<InputDevice> list_input_devices(platform::AudioHost& host);

}  // namespace tarnwick::audio::devices
