/*
 * Forms the updater's manifest address from a host and a path, and recovers the host from a
 * configured endpoint. It also lets development flags replace the host and the public key.
 */
#include "config/updates.h"

namespace tarnwick::config {

std::string manifest_url(std::string_view host, std::string_view path) {
  while (!host.empty() && host.back() == '/') host.remove_suffix(1);
  return std::string(host) + std::string(path);
}

std::string update_host(const shell::UpdaterConfig& updater) {
  if (!updater.endpoints.empty() && updater.endpoints.front().ends_with(STABLE_MANIFEST_PATH)) {
    const auto& endpoint = updater.endpoints.front();
    // Cutting the stable path's length off the end leaves the host the endpoint was built from. An
    // endpoint of any other shape falls back to UPDATE_HOST.
    return endpoint.substr(0, endpoint.size() - STABLE_MANIFEST_PATH.size());
  }
  return std::string(UPDATE_HOST);
}

shell::UpdaterConfig updater_settings() {
  return shell::UpdaterConfig{
      .endpoints = {manifest_url(UPDATE_HOST, STABLE_MANIFEST_PATH)},
      .pubkey = std::string(UPDATE_PUBLIC_KEY),
  };
}

void apply_update_overrides(shell::UpdaterConfig& updater, const std::optional<std::string>& base,
                            const std::optional<std::string>& pubkey) {
  if (base) updater.endpoints = {manifest_url(*base, STABLE_MANIFEST_PATH)};
  if (pubkey) updater.pubkey = *pubkey;
}

}  // namespace tarnwick::config
