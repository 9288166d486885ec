/*
 * Checks `crypto::minisign::verify` against signatures from `MinisignKeys` in both the legacy and
 * prehashed formats. The fixture builds one key pair in a temporary folder, parses its public key
 * and signs a single message. Valid signatures must verify. A changed message, a foreign key, an
 * edited trusted comment and non-signature text must each be refused with an error that starts
 * with the expected text.
 */
#include <gtest/gtest.h>

#include "crypto/base64.h"
#include "crypto/minisign.h"
#include "support/minisign_keys.h"
#include "support/temp_dir.h"

namespace tarnwick::testing {
namespace {

using Format = MinisignKeys::Format;

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class SignatureTest : public ::testing::Test {
 protected:
  TempDir folder;
  MinisignKeys keys{folder.path()};
  // `value()` throws if the key setting does not parse, which fails every test in the fixture.
  crypto::minisign::PublicKey key =
      crypto::minisign::parse_encoded_public_key(keys.public_key_setting()).value();
  // The message is 100000 'a' bytes followed by "package", 100007 bytes in all.
  std::string message = std::string(100000, 'a') + "package";
};

TEST_F(SignatureTest, SignaturesOfTheMinisignProgramVerify) {
  for (const auto format : {Format::Legacy, Format::Prehashed}) {
    const auto signature = keys.sign(message, format);
    EXPECT_TRUE(crypto::minisign::verify(bytes_of(message), signature, key)) << signature;
  }
}

TEST_F(SignatureTest, AlteredSignaturesAreRefused) {
  TempDir other_folder;
  // A second key pair in its own folder signs the same message, so the signature is valid but made
  // with a different key.
  const MinisignKeys other(other_folder.path());
  const auto edit_comment = [](std::string file) {
    // "\ntrusted comment: " is 18 characters, so the "x" goes right at the start of the comment
    // text, after the label.
    file.insert(file.find("\ntrusted comment: ") + 18, "x");
    return file;
  };
  auto flipped = message;
  // Flips the lowest bit of the final 'e' (0x65 to 0x64), so the message ends in "packagd".
  flipped.back() ^= 0x01;
  struct Case {
    std::string name;
    std::string message;
    std::string signature;
    std::string error_start;
  };
  for (const auto format : {Format::Legacy, Format::Prehashed}) {
    const Case cases[] = {
        {"flipped byte", flipped, keys.sign(message, format),
         "the signature does not match the package"},
        {"foreign key", message, other.sign(message, format), "the signature was made with key "},
        {"edited trusted comment", message, edit_comment(keys.sign(message, format)),
         "the trusted comment of the signature was altered"},
        {"not a signature", message, "hello", "the signature is not a minisign signature file"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      const auto verified = crypto::minisign::verify(bytes_of(c.message), c.signature, key);
      ASSERT_FALSE(verified);
      // Only the start of the error is compared, because the foreign-key message goes on past the
      // fixed prefix.
      EXPECT_TRUE(verified.error().starts_with(c.error_start)) << verified.error();
    }
  }
}

}  // namespace
}  // namespace tarnwick::testing
