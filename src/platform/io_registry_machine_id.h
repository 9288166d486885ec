#pragma once

#include <filesystem>

#include "platform/io_registry.h"

namespace tarnwick::platform {

// Linux has no I/O registry; the machine's stable identity is systemd's machine id. This prints
// the entry macOS would, with the id in the UUID's usual upper-case 8-4-4-4-12 form. An id that
// is not 32 hex digits gives an entry without the UUID line, as a machine without one would.
class MachineIdIoRegistry final : public IoRegistry {
 public:
  explicit MachineIdIoRegistry(std::filesystem::path machine_id_file = "/etc/machine-id")
      : machine_id_file_(std::move(machine_id_file)) {}

  std::expected<std::string, std::string> platform_expert_device() override;

 private:
  const std::filesystem::path machine_id_file_;
};

}  // namespace tarnwick::platform
