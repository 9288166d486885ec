/*
 * Derives a stable machine identifier from the platform registry listing. device_hash fetches the
 * listing, and hash_of_listing decodes it leniently and finds the UUID line. The trimmed,
 * upper-cased UUID is then hashed with SHA-256 behind the fixed prefix.
 */
#include "auth/device_identity.h"

#include <optional>

#include "crypto/digest.h"
#include "platform/io_registry.h"
#include "text/unicode.h"

namespace tarnwick::auth::device_identity {

namespace {

// Hashed in front of the UUID. Fixed for all time: changing it gives every device a new identity.
constexpr std::string_view DEVICE_HASH_PREFIX = "tarnwick-device-v1";
static_assert(DEVICE_HASH_PREFIX.size() == 18);

constexpr std::string_view UUID_LINE_START = "\"IOPlatformUUID\" = \"";
static_assert(UUID_LINE_START.size() == 20);

// Scans line by line, tolerating CRLF endings and surrounding blanks. The first line shaped as
// UUID_LINE_START, a value and a closing quote wins.
std::optional<std::string_view> platform_uuid(std::string_view listing) {
  while (!listing.empty()) {
    const auto line_end = listing.find('\n');
    auto line = listing.substr(0, line_end);
    listing =
        line_end == std::string_view::npos ? std::string_view() : listing.substr(line_end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = text::unicode::trim(line);
    // The strict length test excludes a line that is only the opening text, whose own last quote
    // would otherwise make the cut length below -1.
    if (line.size() > UUID_LINE_START.size() && line.starts_with(UUID_LINE_START) &&
        line.ends_with('"')) {
      return line.substr(UUID_LINE_START.size(), line.size() - UUID_LINE_START.size() - 1);
    }
  }
  return std::nullopt;
}

std::expected<std::string, std::string> hash_of_listing(std::string_view listing) {
  const auto text = text::unicode::from_utf8_lossy(listing);
  const auto uuid = platform_uuid(text);
  if (!uuid) return std::unexpected(std::string("IOPlatformUUID not found in ioreg output"));
  return crypto::sha256_hex(std::string(DEVICE_HASH_PREFIX) +
                            text::unicode::to_upper(text::unicode::trim(*uuid)));
}

}  // namespace

std::expected<std::string, std::string> device_hash(platform::IoRegistry& registry) {
  auto listing = registry.platform_expert_device();
  if (!listing) return std::unexpected("ioreg failed: " + listing.error());
  return hash_of_listing(*listing);
}

}  // namespace tarnwick::auth::device_identity
