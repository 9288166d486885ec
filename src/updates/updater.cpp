/*
 * Asks update endpoints for a signed manifest and downloads the package it names, verified with
 * minisign. UpdaterBuilder collects settings, endpoints, headers, limits and a stop token,
 * validating each, and build() turns them into an immutable Updater. check() tries the endpoints
 * in order under tighter manifest limits and returns an Update carrying the manifest's origin and
 * the check's headers. download() later compares that origin with the package's to decide whether
 * the Authorization header travels with the package request.
 */
#include "updates/updater.h"

#include <fmt/format.h>
#include <strings.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>

#include "base/try.h"
#include "config/version.h"
#include "crypto/base64.h"
#include "shell/semver_order.h"
#include "updates/manifest.h"
#include "updates/platform_keys.h"
#include "updates/progress_pacer.h"

namespace tarnwick::updates {

namespace {

// A manifest is a few hundred bytes; more is not one, and it comes in seconds or not at all.
constexpr std::uint64_t MAX_MANIFEST_BYTES = 1024 * 1024;
// The manifest fetch takes the smaller of these and the configured limits, so a tighter
// configuration still wins.
constexpr std::chrono::milliseconds MANIFEST_DEADLINE = std::chrono::seconds(60);

// Header names compare without regard to case, as HTTP does; lengths are compared first so
// strncasecmp never reads past the shorter name.
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool has_header(const std::vector<Header>& headers, std::string_view name) {
  return std::ranges::any_of(headers, [&](const Header& h) { return same_name(h.first, name); });
}

// An Accept the caller gave is kept; User-Agent is always appended after the caller's headers.
std::vector<Header> with_defaults(std::vector<Header> headers, std::string_view accept) {
  if (!has_header(headers, "Accept")) headers.emplace_back("Accept", accept);
  headers.emplace_back("User-Agent", user_agent());
  return headers;
}

// Refuses control characters other than tab, and DEL, so a value cannot end the header line (CR,
// LF) and begin another.
bool valid_header_value(std::string_view value) {
  return std::ranges::none_of(value, [](unsigned char c) { return c < 0x20 && c != '\t'; }) &&
         value.find('\x7f') == std::string_view::npos;
}

// A name must be a non-empty run of visible ASCII without separators: "X-Token" passes, "X Token"
// and "a:b" fail.
bool valid_header_name(std::string_view name) {
  constexpr std::string_view SEPARATORS = "()<>@,;:\\\"/[]?={} \t";
  return !name.empty() && std::ranges::all_of(name, [&](unsigned char c) {
    return c > 0x20 && c < 0x7f && SEPARATORS.find(static_cast<char>(c)) == std::string_view::npos;
  });
}

}  // namespace

// The version alone is not enough: the same version at another address or with another signature
// is a different package.
bool same_package(const Update& a, const Update& b) {
  return a.version == b.version && a.download_url == b.download_url && a.signature == b.signature;
}

std::string user_agent() { return "tarnwick-updater/" + std::string(config::version()); }

std::expected<std::optional<Update>, std::string> Updater::check() const {
  std::string last_error = "no update endpoint";
  auto manifest_limits = limits_;
  manifest_limits.max_bytes = std::min(limits_.max_bytes, MAX_MANIFEST_BYTES);
  manifest_limits.total_timeout = std::min(limits_.total_timeout, MANIFEST_DEADLINE);
  // A transport failure or a status outside 2xx records its reason and moves on; the last reason
  // is returned when no endpoint answers.
  for (const auto& endpoint : endpoints_) {
    auto answer = fetch({.url = endpoint.text,
                         .headers = with_defaults(headers_, "application/json"),
                         .stop = stop_},
                        manifest_limits);
    if (!answer) {
      last_error = fmt::format("could not fetch {}: {}", endpoint.text, answer.error());
      continue;
    }
    // 204 is tested before the 2xx range, so an endpoint with nothing to offer ends the check
    // instead of being read as a manifest.
    if (answer->status == 204) return std::nullopt;
    if (answer->status < 200 || answer->status > 299) {
      last_error = fmt::format("the update host answered {} for {}", answer->status, endpoint.text);
      continue;
    }
    // Once an endpoint answers 2xx it decides: a manifest that read_manifest refuses ends the
    // check with that failure, and later endpoints are not tried.
    auto manifest = TRY(read_manifest(answer->body, PLATFORM_KEYS));
    // Equal or older is no update, e.g. a manifest offering 1.4.0 while 1.4.0 runs.
    if (shell::compare_precedence(manifest.version, current_) != std::strong_ordering::greater) {
      return std::nullopt;
    }
    return Update{.version = manifest.version.to_string(),
                  .current_version = current_.to_string(),
                  .date = std::move(manifest.pub_date),
                  .notes = std::move(manifest.notes),
                  .download_url = std::move(manifest.package.url),
                  .signature = std::move(manifest.package.signature),
                  .headers = headers_,
                  .manifest_origin = endpoint.origin(),
                  .raw = std::move(manifest.raw)};
  }
  return std::unexpected(std::move(last_error));
}

std::expected<Package, std::string> Updater::download(
    const Update& update, const ChunkFn& on_chunk, const std::function<void()>& on_finish) const {
  auto url = parse_update_url(update.download_url);
  if (!url) {
    return std::unexpected(
        fmt::format("the package address `{}` is invalid: {}", update.download_url, url.error()));
  }
  TRY_VOID(check_transport(*url));
  // The account's token belongs to the update host; a package elsewhere must not see it.
  auto headers = update.headers;
  if (url->origin() != update.manifest_origin) {
    std::erase_if(headers, [](const Header& h) { return same_name(h.first, "Authorization"); });
  }
  // Written to a private file as it arrives, so memory stays small whatever the package's size.
  auto package = TRY(PackageFile::create());
  ProgressPacer progress(on_chunk);
  // Each chunk is appended to the file as it arrives; progress goes through ProgressPacer instead
  // of reaching on_chunk once per chunk.
  auto answer = TRY(fetch(
      {.url = url->text,
       .headers = with_defaults(std::move(headers), "application/octet-stream"),
       .stop = stop_},
      limits_,
      [&](std::size_t chunk, std::optional<std::uint64_t> total) { progress.add(chunk, total); },
      [&](std::span<const char> chunk) { return package.append(chunk); }));
  if (answer.status < 200 || answer.status > 299) {
    return std::unexpected(fmt::format("the package download answered status {}", answer.status));
  }
  // Delivers progress the pacer still holds, so the byte count is complete before on_finish
  // reports the end.
  progress.flush();
  if (on_finish) on_finish();
  const auto signature_file = crypto::base64::decode_standard(update.signature);
  if (!signature_file) {
    return std::unexpected("the package signature is not base64: " + signature_file.error());
  }
  // The file is sealed before its bytes are verified, and only a verified file is handed out,
  // shared and read-only.
  TRY_VOID(package.seal());
  TRY_VOID(crypto::minisign::verify(package.bytes(), *signature_file, key_));
  return std::make_shared<const PackageFile>(std::move(package));
}

UpdaterBuilder::UpdaterBuilder(shell::UpdaterConfig config, std::string current_version)
    : config_(std::move(config)), current_version_(std::move(current_version)) {}

std::expected<void, std::string> UpdaterBuilder::endpoints(std::vector<UpdateUrl> endpoints) {
  // Every address is checked before any is kept, so one refused address leaves the earlier list
  // untouched.
  for (const auto& endpoint : endpoints) TRY_VOID(check_transport(endpoint));
  endpoints_ = std::move(endpoints);
  return {};
}

std::expected<void, std::string> UpdaterBuilder::header(std::string name, std::string value) {
  if (!valid_header_name(name))
    return std::unexpected(fmt::format("invalid header name `{}`", name));
  if (!valid_header_value(value)) {
    return std::unexpected(fmt::format("invalid value for header `{}`", name));
  }
  headers_.emplace_back(std::move(name), std::move(value));
  return {};
}

UpdaterBuilder& UpdaterBuilder::limits(FetchLimits limits) {
  limits_ = limits;
  return *this;
}

UpdaterBuilder& UpdaterBuilder::stop(std::stop_token stop) {
  stop_ = std::move(stop);
  return *this;
}

std::expected<Updater, std::string> UpdaterBuilder::build() const {
  Updater updater;
  // Endpoints given to endpoints() replace the configured ones entirely; the configured texts are
  // parsed and checked only when none were given.
  if (endpoints_) {
    updater.endpoints_ = *endpoints_;
  } else {
    for (const auto& text : config_.endpoints) {
      auto url = parse_update_url(text);
      if (!url) return std::unexpected(fmt::format("invalid endpoint `{}`: {}", text, url.error()));
      TRY_VOID(check_transport(*url));
      updater.endpoints_.push_back(std::move(*url));
    }
  }
  // Either path can end empty (an empty replacement list, or no configured endpoint), and build
  // refuses that.
  if (updater.endpoints_.empty()) return std::unexpected(std::string("no update endpoint"));
  // Key and running version are parsed here, so a bad key or version text fails the build rather
  // than the first check.
  updater.key_ = TRY(crypto::minisign::parse_encoded_public_key(config_.pubkey));
  updater.current_ = TRY(shell::parse_semver(current_version_));
  updater.headers_ = headers_;
  updater.limits_ = limits_;
  updater.stop_ = stop_;
  return updater;
}

}  // namespace tarnwick::updates
