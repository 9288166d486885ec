/*
 * Checks that the updater's configured key is a two-line minisign public-key file, and that
 * minisign signatures verify only under the key that made them. The checks use small libsodium
 * helpers: base64 both ways, splitting into lines, reading the key line's record, and checking a
 * signature file's main and global signatures. A throwaway key pair made with the minisign tool
 * signs the test message, and UpdateKeyTest skips its tests when that key could not be made. A
 * table test checks that launch overrides replace the update host and key.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "config/inner.h"
#include "config/updates.h"
#include "support/temp_dir.h"

namespace tarnwick::config {
namespace {

// Minisign as the updater will check it, kept to what these tests need: the public-key file, the
// key line's "Ed" record, and a signature file's main and global signatures.
struct PublicKey {
  // The 8 bytes after the "Ed" tag, compared byte for byte with a signature's key id.
  std::array<unsigned char, 8> key_id;
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key;
};

std::optional<std::string> base64_decode(std::string_view text) {
  // Base64 never decodes to more bytes than it has characters, so the text's length is enough
  // room. sodium_base642bin reports the real length, and with no characters to ignore, a newline
  // inside the text fails the decode.
  std::string bytes(text.size(), '\0');
  std::size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                        text.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

std::string base64_encode(std::string_view bytes) {
  // ENCODED_LEN counts the terminating NUL: for 3 bytes it is 5, four characters and the NUL
  // dropped below.
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating NUL
  return text;
}

std::vector<std::string> lines_of(std::string_view text) {
  // A last line without '\n' still counts, and a trailing '\n' adds no empty line: "a\nb\n" gives
  // two lines.
  std::vector<std::string> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

// The key id as minisign prints it: the 8 bytes as a little-endian number in upper-case hex.
std::string key_id_hex(const std::array<unsigned char, 8>& id) {
  std::string hex;
  // Walking the bytes in reverse prints the number little-endian: bytes 01 02 … 08 give
  // "0807060504030201".
  for (auto byte = id.rbegin(); byte != id.rend(); ++byte) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", *byte);
    hex += digits;
  }
  return hex;
}

std::optional<PublicKey> decode_key_line(std::string_view line) {
  const auto record = base64_decode(line);
  // 42 bytes are the 2-byte "Ed" tag, the 8-byte key id and the 32-byte key.
  if (!record || record->size() != 42 || record->substr(0, 2) != "Ed") return std::nullopt;
  PublicKey key;
  std::copy_n(record->begin() + 2, 8, key.key_id.begin());
  std::copy_n(record->begin() + 10, 32, key.key.begin());
  return key;
}

bool verifies(const PublicKey& key, std::string_view message, std::string_view signature_file) {
  const auto lines = lines_of(signature_file);
  // A signature file has four lines: untrusted comment, signature record, trusted comment and
  // global signature.
  if (lines.size() < 4) return false;
  const auto record = base64_decode(lines[1]);
  // 74 bytes are the 2-byte algorithm tag, the 8-byte key id and the 64-byte signature.
  if (!record || record->size() != 74) return false;
  const auto algorithm = record->substr(0, 2);
  // A key id that does not match refuses the file before any signature is checked.
  if (std::memcmp(key.key_id.data(), record->data() + 2, key.key_id.size()) != 0) return false;
  std::string signed_bytes(message);
  // "ED" signs a 64-byte BLAKE2b hash of the message, while "Ed" signs the message itself. Any
  // other tag is refused.
  if (algorithm == "ED") {
    signed_bytes.assign(crypto_generichash_BYTES_MAX, '\0');
    crypto_generichash(reinterpret_cast<unsigned char*>(signed_bytes.data()), signed_bytes.size(),
                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                       nullptr, 0);
  } else if (algorithm != "Ed") {
    return false;
  }
  const auto* signature = reinterpret_cast<const unsigned char*>(record->data() + 10);
  if (crypto_sign_verify_detached(signature,
                                  reinterpret_cast<const unsigned char*>(signed_bytes.data()),
                                  signed_bytes.size(), key.key.data()) != 0) {
    return false;
  }
  constexpr std::string_view TRUSTED = "trusted comment: ";
  const auto global = base64_decode(lines[3]);
  if (!lines[2].starts_with(TRUSTED) || !global || global->size() != 64) return false;
  // The global signature covers the 64 signature bytes followed by the trusted comment without its
  // prefix, so editing the comment breaks it.
  const std::string global_message = record->substr(10, 64) + lines[2].substr(TRUSTED.size());
  return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global->data()),
                                     reinterpret_cast<const unsigned char*>(global_message.data()),
                                     global_message.size(), key.key.data()) == 0;
}

// A throwaway key pair made by Debian's minisign, which also signs: the oracle for the format.
class ThrowawayKey {
 public:
  ThrowawayKey() {
    // -W makes the secret key without a password, so no prompt can block the test. Any failure,
    // including a missing tool, leaves created_ false.
    const auto command = "minisign -G -W -p '" + (dir_ / "key.pub").string() + "' -s '" +
                         (dir_ / "key.sec").string() + "' >/dev/null 2>&1";
    created_ = std::system(command.c_str()) == 0;
  }
  bool created() const { return created_; }
  std::string public_key_file() const { return testing::read_file(dir_ / "key.pub"); }
  // The signature file of `message`, signed with the private key.
  std::string sign(const std::string& message) const {
    const auto path = dir_ / "package.tar.gz";
    testing::write_file(path, message);
    // -t sets the trusted comment that the global signature covers.
    const auto command = "minisign -S -s '" + (dir_ / "key.sec").string() + "' -m '" +
                         path.string() + "' -t 'TarnWick 0.5.7' >/dev/null 2>&1";
    // An empty string stands for a failed signing, and the test asserts against it.
    if (std::system(command.c_str()) != 0) return {};
    return testing::read_file(path.string() + ".minisig");
  }

 private:
  testing::TempDir dir_;
  bool created_ = false;
};

class UpdateKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(sodium_init(), 0);
    // key_ is built with the fixture, before SetUp, so by now its outcome is known.
    if (!key_.created()) GTEST_SKIP() << "minisign is not installed (scripts/setup installs it)";
  }
  ThrowawayKey key_;
};

TEST_F(UpdateKeyTest, ConfiguredKeyIsTheTwoLineMinisignPublicKeyFile) {
  const auto pubkey = inner().updater.pubkey;
  // 152 characters decode to 114 bytes, a multiple of 3, so the text has no '=' padding.
  EXPECT_EQ(pubkey.size(), 152u);
  EXPECT_NE(pubkey.back(), '=');
  const auto file = base64_decode(pubkey);
  ASSERT_TRUE(file);
  // 114 bytes are two 56-character lines, each ending in '\n'.
  ASSERT_EQ(file->size(), 114u);
  const auto lines = lines_of(*file);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), 56u);
  EXPECT_EQ(lines[1].size(), 56u);
  EXPECT_EQ((*file)[56], '\n');
  EXPECT_EQ(file->back(), '\n');
  EXPECT_TRUE(lines[0].starts_with("untrusted comment: ")) << lines[0];
  const auto key = decode_key_line(lines[1]);
  ASSERT_TRUE(key) << "the key line is not \"Ed\", an 8-byte key id and a 32-byte key";
  // minisign ends the untrusted comment with the key id in hex, so the comment must name the key
  // it sits above.
  EXPECT_TRUE(lines[0].ends_with(key_id_hex(key->key_id))) << lines[0];
}

TEST_F(UpdateKeyTest, SignatureOfTheMatchingKeyVerifiesAndAForeignOneIsRefused) {
  const auto throwaway_lines = lines_of(key_.public_key_file());
  ASSERT_EQ(throwaway_lines.size(), 2u);
  // The throwaway key goes through the same form as the configured one.
  const auto throwaway_file = base64_decode(base64_encode(key_.public_key_file()));
  ASSERT_TRUE(throwaway_file);
  const auto throwaway = decode_key_line(lines_of(*throwaway_file)[1]);
  ASSERT_TRUE(throwaway);
  const auto configured = decode_key_line(lines_of(*base64_decode(inner().updater.pubkey))[1]);
  ASSERT_TRUE(configured);

  const std::string package = "the bytes of an update package";
  const auto signature = key_.sign(package);
  ASSERT_FALSE(signature.empty());
  EXPECT_TRUE(verifies(*throwaway, package, signature));
  // A changed message fails the main signature.
  EXPECT_FALSE(verifies(*throwaway, package + " tampered", signature));
  // The configured key's id differs from the signer's, so this fails at the id check.
  EXPECT_FALSE(verifies(*configured, package, signature));
  // A foreign key that claims the signer's key id is refused by the signature itself.
  auto impostor = *configured;
  // With the ids matching, only the Ed25519 check itself can refuse the signature.
  impostor.key_id = throwaway->key_id;
  EXPECT_FALSE(verifies(impostor, package, signature));
}

TEST(UpdateSettingsTest, LaunchOverridesReplaceHostAndKey) {
  const struct {
    std::optional<std::string> base;
    std::optional<std::string> pubkey;
    std::string endpoint;
    std::string key;
  } cases[] = {
      {std::nullopt, std::nullopt, "https://updates.tarnwick.app/stable/latest.json",
       std::string(UPDATE_PUBLIC_KEY)},
      {"http://127.0.0.1:8799", std::nullopt, "http://127.0.0.1:8799/stable/latest.json",
       std::string(UPDATE_PUBLIC_KEY)},
      {"http://127.0.0.1:8799/", "S0VZ", "http://127.0.0.1:8799/stable/latest.json", "S0VZ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base.value_or("(configured host)"));
    auto updater = updater_settings();
    apply_update_overrides(updater, c.base, c.pubkey);
    EXPECT_EQ(updater.endpoints, std::vector<std::string>{c.endpoint});
    EXPECT_EQ(updater.pubkey, c.key);
  }
}

}  // namespace
}  // namespace tarnwick::config
