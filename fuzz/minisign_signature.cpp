// A minisign signature file, as the update manifest carries it for a package, checked against a
// fixed key and package. The seeds were signed with this key over this package, so that mutations
// of them reach the checks that follow the parsing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "crypto/minisign.h"
#include "support/scratch_folder.h"

namespace minisign = tarnwick::crypto::minisign;

namespace {

constexpr std::string_view KEY_FILE =
    "untrusted comment: minisign public key F25227C4A88E308D\n"
    "RWSNMI6oxCdS8rYgFQ91qYVoWxx0Adt2+bbxHB7h+IxBCs/dKe+VVlkc\n";
constexpr std::string_view PACKAGE = "TarnWick 0.5.7 package\n";

const minisign::PublicKey& key() {
  static const minisign::PublicKey parsed = [] {
    auto key = minisign::parse_public_key(KEY_FILE);
    if (!key) std::abort();
    return *key;
  }();
  return parsed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto package =
      std::span(reinterpret_cast<const std::uint8_t*>(PACKAGE.data()), PACKAGE.size());
  (void)minisign::verify(package, tarnwick::fuzz::as_text(data, size), key());
  return 0;
}
