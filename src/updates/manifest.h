#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shell/semver.h"

namespace tarnwick::updates {

// Where one platform's package is and its minisign signature (base64 of the signature file).
struct PackageEntry {
  std::string url;
  std::string signature;
};

// An update manifest as the update host serves it (plain JSON, unsigned).
struct Manifest {
  shell::SemVer version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;  // RFC 3339, as written
  PackageEntry package;                 // the entry for this build's platform
  nlohmann::json raw;
};

// Reads a manifest: `version` (or `name`) with any leading "v"s dropped, an optional RFC 3339
// `pub_date`, and the package of the first of `platform_keys` that `platforms` holds; without
// `platforms`, the top-level `url` and `signature` serve every platform. Other keys are ignored.
// Pure; the failure says what is wrong.
[[nodiscard]] std::expected<Manifest, std::string> read_manifest(
    std::string_view body, std::span<const std::string_view> platform_keys);

}  // namespace tarnwick::updates
