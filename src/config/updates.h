#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/config.h"

namespace tarnwick::config {

// The update host's origin: https, no path, no trailing "/".
inline constexpr std::string_view UPDATE_HOST = "https://updates.tarnwick.app";

// The manifests of the three channels on the update host. The stable address carries no
// placeholders, so every check fetches the same address.
inline constexpr std::string_view STABLE_MANIFEST_PATH = "/stable/latest.json";
inline constexpr std::string_view BETA_MANIFEST_PATH = "/beta/latest_beta.json";
inline constexpr std::string_view DEV_MANIFEST_PATH = "/dev/latest_dev.json";

// The minisign public key every update package must be signed with: standard base64 of the
// 114-byte public-key file (an untrusted comment line ending in the key id, then the key line).
// The private key belongs to the release process and is never kept in the repository.
inline constexpr std::string_view UPDATE_PUBLIC_KEY =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk6IEIyMkM5MkZGMDBDOUI4NDAKUldSQXVNa0EvNUlzc3"
    "RubTduRStGTWs5c3NBOGFra2h1RXkwN2VyVjViQnZCN0tPZDJ1RkpjR1AK";

// `host` without its trailing "/" characters, followed by `path` (which begins with "/").
std::string manifest_url(std::string_view host, std::string_view path);

// The update host the updater's settings point at: the first endpoint without the stable
// manifest's path (so that `--update-base` moves every channel), else the built-in host.
std::string update_host(const shell::UpdaterConfig& updater);

// The updater's settings: the stable manifest on the update host and the public key.
shell::UpdaterConfig updater_settings();

// Development only: `--update-base` replaces the update host and `--update-pubkey` the key.
void apply_update_overrides(shell::UpdaterConfig& updater, const std::optional<std::string>& base,
                            const std::optional<std::string>& pubkey);

}  // namespace tarnwick::config
