#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "config/updates.h"
#include "support/app_bundle.h"
#include "support/minisign_keys.h"
#include "support/tar_gz.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "support/update_host.h"
#include "updates/platform_keys.h"

namespace tarnwick::testing {

inline constexpr std::string_view BETA_MANIFEST = "/beta/latest_beta.json";
inline constexpr std::string_view DEV_MANIFEST = "/dev/latest_dev.json";
inline constexpr std::string_view PACKAGE_PATH = "/packages/TarnWick-0.6.0-linux-x86_64.tar.gz";

// An application bundle whose version file and program name `version` (and the program
// `channel`, see bundle_entries), as an update package holds it.
inline std::string bundle_package(std::string_view version, std::string_view channel = {}) {
  return make_tar_gz(bundle_entries(version, channel));
}

// A real app whose updater settings point at a loopback update host and a throwaway key.
class UpdateFixture : public ::testing::Test {
 protected:
  // A manifest for `version` whose entry for this build names the package on the host.
  nlohmann::json manifest(std::string_view version, std::string_view package) const {
    return {{"version", version},
            {"pub_date", "2026-01-02T03:04:05Z"},
            {"platforms",
             {{std::string(updates::PLATFORM_KEYS[0]),
               {{"url", host.base_url() + std::string(PACKAGE_PATH)},
                {"signature", keys.manifest_signature(package)}}}}}};
  }
  // Serves a manifest at `manifest_path` offering `package` as `version`.
  void publish(std::string_view manifest_path, std::string_view version, std::string package,
               bool with_length = true) {
    host.serve(std::string(manifest_path),
               {.status = 200, .body = manifest(version, package).dump()});
    host.serve(std::string(PACKAGE_PATH),
               {.status = 200, .body = std::move(package), .with_length = with_length});
  }
  shell::UpdaterConfig updater_config() const {
    return {.endpoints = {config::manifest_url(host.base_url(), config::STABLE_MANIFEST_PATH)},
            .pubkey = keys.public_key_setting()};
  }
  std::vector<nlohmann::json> progress(std::string_view event) {
    std::vector<nlohmann::json> payloads;
    for (const auto& sent : test.pages().events_named(event)) payloads.push_back(sent.payload);
    return payloads;
  }

  TempDir key_folder;
  MinisignKeys keys{key_folder.path()};
  UpdateHost host;
  TestApp test{{.updater = updater_config()}};
};

}  // namespace tarnwick::testing
