// A minisign public key: the key file, and the base64 of it that the updater settings carry.
#include <cstddef>
#include <cstdint>

#include "crypto/minisign.h"
#include "support/scratch_folder.h"

namespace minisign = tarnwick::crypto::minisign;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = tarnwick::fuzz::as_text(data, size);
  (void)minisign::parse_public_key(text);
  (void)minisign::parse_encoded_public_key(text);
  return 0;
}
