#pragma once

#include <optional>

#include "storage/settings_model.h"

namespace tarnwick::shell {
class Store;
}

namespace tarnwick::storage::settings {

// The device-wide record as the settings store holds it under "appSettings".
struct DeviceSettings {
  models::StoredAppSettings settings;
  bool migrated = false;  // older keys were rewritten; the store still holds them
};

// The stored record of `store` as read, without writing anything back; none when "appSettings" is
// missing or breaks the reading rules. A record that breaks them is replaced by the defaults at
// the next save, so the file is kept aside first (see base/damaged_file).
std::optional<DeviceSettings> read_device_settings(const shell::Store& store);

}  // namespace tarnwick::storage::settings
