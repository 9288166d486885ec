#pragma once

#include <expected>
#include <string>

namespace tarnwick::platform {
class IoRegistry;
}

namespace tarnwick::auth::device_identity {

// The anonymous identifier of this machine that the account service sees: 64 lower-case hex
// digits of SHA-256 over a fixed prefix and the upper-cased platform UUID, which itself never
// leaves the machine. Nothing is cached; each call asks the registry again and blocks while it
// answers. Failures: "ioreg failed: {}" and "IOPlatformUUID not found in ioreg output".
std::expected<std::string, std::string> device_hash(platform::IoRegistry& registry);

}  // namespace tarnwick::auth::device_identity
