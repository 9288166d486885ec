#include "config/updates.h"

namespace tarnwick::config {

std::string manifest_url(std::string_view host, std::string_view path) {
  while (!host.empty() && host.back() == '/') host.remove_suffix(1);
  return std::string(host) + std::string(path);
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
