#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tarnwick::testing {

// A throwaway minisign key pair made, and used, by Debian's `minisign` program: the oracle the
// updater's own verification is held against. Not thread-safe.
class MinisignKeys {
 public:
  enum class Format { Legacy, Prehashed };

  // Generates the pair in `folder`, which must exist.
  explicit MinisignKeys(std::filesystem::path folder);

  // The public-key file as the updater settings carry it (standard base64).
  std::string public_key_setting() const;
  // The signature file `minisign -S` writes for `bytes`.
  std::string sign(std::string_view bytes, Format format = Format::Prehashed,
                   std::string_view trusted_comment = "timestamp:1 file:package.tar.gz") const;
  // The base64 of that file, as a manifest's `signature`.
  std::string manifest_signature(std::string_view bytes, Format format = Format::Prehashed) const;

 private:
  std::filesystem::path folder_;
};

}  // namespace tarnwick::testing
