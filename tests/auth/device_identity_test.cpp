/*
 * Checks device_hash, which reads a platform-expert listing from an IoRegistry, takes the
 * IOPlatformUUID value, upper-cases it and returns the SHA-256 hex of the salt
 * "tarnwick-device-v1" followed by that UUID. ListingRegistry hands over canned text, which pins
 * which line formats are accepted. MachineIdIoRegistry shows a machine-id file producing the same
 * hash as the matching UUID. Registry failures and a missing UUID line come back as error strings.
 */
#include "auth/device_identity.h"

#include <gtest/gtest.h>

#include "crypto/digest.h"
#include "platform/io_registry_machine_id.h"
#include "support/temp_dir.h"

namespace tarnwick::auth::device_identity {
namespace {

// Returns its fixed listing and never fails, so only device_hash's own parsing is exercised.
class ListingRegistry final : public platform::IoRegistry {
 public:
  explicit ListingRegistry(std::string listing) : listing_(std::move(listing)) {}
  std::expected<std::string, std::string> platform_expert_device() override { return listing_; }

 private:
  std::string listing_;
};

constexpr const char* UUID = "A1B2C3D4-0000-4000-8000-00000000ABCD";

// Folds success and failure into one string, prefixing errors with "error: ", so either can be
// compared with EXPECT_EQ.
std::string hash_of(std::string listing) {
  ListingRegistry registry(std::move(listing));
  auto hash = device_hash(registry);
  return hash ? *hash : "error: " + hash.error();
}

TEST(DeviceHash, IsTheSaltedDigestOfTheUpperCasedUuid) {
  const auto expected = crypto::sha256_hex(std::string("tarnwick-device-v1") + UUID);
  EXPECT_EQ(hash_of("+-o Mac  <class IOPlatformExpertDevice>\n  {\n    \"IOPlatformUUID\" = \"" +
                    std::string(UUID) + "\"\n  }\n"),
            expected);
  // 64 hex characters: a 32-byte SHA-256 digest at two digits per byte.
  EXPECT_EQ(expected.size(), 64u);

  struct Case {
    const char* label;
    std::string listing;
  };
  // Each listing must hash like the canonical UUID. Letter case, indentation, CRLF line ends and
  // spaces inside the quotes make no difference, and when the key appears twice only the first
  // line counts.
  const Case same_identity[] = {
      {"lower case, leading spaces",
       "      \"IOPlatformUUID\" = \"a1b2c3d4-0000-4000-8000-00000000abcd\"\n"},
      {"windows line ends", "{\r\n  \"IOPlatformUUID\" = \"" + std::string(UUID) + "\"\r\n}\r\n"},
      {"first of two lines",
       "\"IOPlatformUUID\" = \"" + std::string(UUID) + "\"\n\"IOPlatformUUID\" = \"OTHER\""},
      {"spaces inside the quotes", "\"IOPlatformUUID\" = \" " + std::string(UUID) + " \""},
  };
  for (const auto& c : same_identity) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(hash_of(c.listing), expected);
  }
  // An empty quoted value is still found, so the hash covers the salt alone.
  EXPECT_EQ(hash_of("\"IOPlatformUUID\" = \"\""), crypto::sha256_hex("tarnwick-device-v1"));
}

TEST(DeviceHash, MissingUuidLineIsReported) {
  // The line must have a space on each side of "=" and a closing quote. An unterminated value, "="
  // without spaces, or another key all count as not found.
  for (const std::string listing : {"", "\"IOPlatformUUID\" = \"", "\"IOPlatformUUID\"=\"X\"",
                                    "\"IOPlatformSerial\" = \"X\""}) {
    SCOPED_TRACE(listing);
    EXPECT_EQ(hash_of(listing), "error: IOPlatformUUID not found in ioreg output");
  }
}

TEST(DeviceHash, MachineIdStandsInForThePlatformUuid) {
  testing::TempDir dir;
  // A 32-digit lower-case id without dashes hashes the same as the dashed upper-case UUID.
  testing::write_file(dir / "machine-id", "a1b2c3d400004000800000000000abcd\n");
  platform::MachineIdIoRegistry registry(dir / "machine-id");
  EXPECT_EQ(device_hash(registry), crypto::sha256_hex(std::string("tarnwick-device-v1") + UUID));

  // Content that is not such an id gives the same not-found error as a listing without the line. A
  // missing file reports the system error after "ioreg failed: ".
  testing::write_file(dir / "machine-id", "not-an-id\n");
  EXPECT_EQ(device_hash(registry),
            std::unexpected(std::string("IOPlatformUUID not found in ioreg output")));

  platform::MachineIdIoRegistry missing(dir / "absent");
  EXPECT_EQ(device_hash(missing),
            std::unexpected(std::string("ioreg failed: No such file or directory")));
}

}  // namespace
}  // namespace tarnwick::auth::device_identity
