#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "crypto/minisign.h"
#include "shell/config.h"
#include "updates/fetch.h"
#include "updates/package_file.h"
#include "updates/progress_pacer.h"
#include "updates/update_url.h"

namespace tarnwick::updates {

// A newer build that a manifest offers.
struct Update {
  std::string version = {};          // the manifest's, in its normal form
  std::string current_version = {};  // the running program's
  std::optional<std::string> date = std::nullopt;
  std::optional<std::string> notes = std::nullopt;
  std::string download_url = {};
  std::string signature = {};        // base64 of the minisign signature file
  std::vector<Header> headers = {};  // the check's own headers
  std::string manifest_origin = {};  // where the manifest came from
  nlohmann::json raw = {};
};

// Whether two updates offer the same package: a package downloaded for one is the other's.
bool same_package(const Update& a, const Update& b);

// The shell's updater: asks manifests and fetches the packages they name, verified against the
// configured minisign key. Built by UpdaterBuilder. Immutable; thread-safe.
class Updater {
 public:
  // The first endpoint that answers decides. 204 means no update; a manifest whose version is not
  // strictly above the running one is none either.
  [[nodiscard]] std::expected<std::optional<Update>, std::string> check() const;

  // Fetches the package into a private file, reporting the bytes received (the first chunk at
  // once, then at most about four reports a second), then `on_finish` once the last byte is in,
  // then verifies the signature. The "Authorization" header goes only to the manifest's own origin.
  [[nodiscard]] std::expected<Package, std::string> download(
      const Update& update, const ChunkFn& on_chunk, const std::function<void()>& on_finish) const;

 private:
  friend class UpdaterBuilder;
  Updater() = default;

  std::vector<UpdateUrl> endpoints_;
  std::vector<Header> headers_;
  crypto::minisign::PublicKey key_;
  shell::SemVer current_;
  FetchLimits limits_;
  std::stop_token stop_;
};

// Collects what an Updater needs: the updater settings, then replaced endpoints, added headers and
// limits. Not thread-safe.
class UpdaterBuilder {
 public:
  UpdaterBuilder(shell::UpdaterConfig config, std::string current_version);

  // Replaces the endpoint list; refuses addresses the updater may not use.
  [[nodiscard]] std::expected<void, std::string> endpoints(std::vector<UpdateUrl> endpoints);
  // Adds a request header to the check (and to the download of what it finds).
  [[nodiscard]] std::expected<void, std::string> header(std::string name, std::string value);
  UpdaterBuilder& limits(FetchLimits limits);
  UpdaterBuilder& stop(std::stop_token stop);

  // Fails when the settings are incomplete: no endpoint, or no usable key or running version.
  [[nodiscard]] std::expected<Updater, std::string> build() const;

 private:
  shell::UpdaterConfig config_;
  std::string current_version_;
  std::optional<std::vector<UpdateUrl>> endpoints_;
  std::vector<Header> headers_;
  FetchLimits limits_;
  std::stop_token stop_;
};

// The user-agent text of the updater's requests.
std::string user_agent();

}  // namespace tarnwick::updates
