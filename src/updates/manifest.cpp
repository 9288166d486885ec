/*
 * Reads an update manifest into a Manifest, failing with a message that names the faulty key.
 * read_manifest parses the JSON under a depth limit, then reads the version, the notes, pub_date
 * and this platform's package in that order, so the first problem found is the one reported. Text
 * fields go through optional_text, under which a missing key and a JSON null both count as absent
 * while any other non-text value is an error.
 */
#include "updates/manifest.h"

#include <fmt/format.h>

#include "base/json_input.h"
#include "base/try.h"
#include "updates/rfc3339.h"

namespace tarnwick::updates {

namespace {

using Json = nlohmann::json;

std::expected<std::optional<std::string>, std::string> optional_text(const Json& object,
                                                                     std::string_view key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::nullopt;
  if (!found->is_string()) {
    return std::unexpected(fmt::format("the update manifest's `{}` is not text", key));
  }
  return found->get<std::string>();
}

// `where` places the key in the message, as in "the update manifest entry `linux-x86_64` has no
// `signature`".
std::expected<std::string, std::string> required_text(const Json& object, std::string_view key,
                                                      std::string_view where) {
  auto value = TRY(optional_text(object, key));
  if (!value) return std::unexpected(fmt::format("the update manifest {} has no `{}`", where, key));
  return std::move(*value);
}

// `name` is read only when `version` is absent or null; a `version` that is not text fails without
// trying `name`.
std::expected<shell::SemVer, std::string> read_version(const Json& manifest) {
  auto text = TRY(optional_text(manifest, "version"));
  if (!text) text = TRY(optional_text(manifest, "name"));
  if (!text) return std::unexpected(std::string("the update manifest has no `version`"));
  std::string_view version = *text;
  while (!version.empty() && version.front() == 'v') version.remove_prefix(1);
  auto parsed = shell::parse_semver(version);
  if (!parsed) {
    return std::unexpected(
        fmt::format("the update manifest's version `{}` is invalid: {}", *text, parsed.error()));
  }
  return std::move(*parsed);
}

// Needs `url` and `signature` as text; other keys of the entry are ignored.
std::expected<PackageEntry, std::string> read_entry(const Json& entry, std::string_view key) {
  const auto where = fmt::format("entry `{}`", key);
  if (!entry.is_object()) {
    return std::unexpected(fmt::format("the update manifest {} is not an object", where));
  }
  auto url = TRY(required_text(entry, "url", where));
  auto signature = TRY(required_text(entry, "signature", where));
  return PackageEntry{std::move(url), std::move(signature)};
}

std::expected<PackageEntry, std::string> read_package(
    const Json& manifest, std::span<const std::string_view> platform_keys) {
  const auto platforms = manifest.find("platforms");
  // Without a `platforms` object (absent or null), the manifest's own `url` and `signature` are
  // the package.
  if (platforms == manifest.end() || platforms->is_null()) {
    auto url = TRY(required_text(manifest, "url", "without `platforms`"));
    auto signature = TRY(required_text(manifest, "signature", "without `platforms`"));
    return PackageEntry{std::move(url), std::move(signature)};
  }
  if (!platforms->is_object()) {
    return std::unexpected(std::string("the update manifest's `platforms` is not an object"));
  }
  // Every entry must be complete, also those of other platforms.
  for (const auto& [key, entry] : platforms->items()) TRY(read_entry(entry, key));
  // Keys are tried in the caller's order and the first one present wins: with both
  // "linux-x86_64-app" and "linux-x86_64" present, the "-app" entry is used.
  for (const auto key : platform_keys) {
    const auto found = platforms->find(key);
    if (found != platforms->end()) return read_entry(*found, key);
  }
  // Joins every key tried with ", " for the failure message.
  std::string tried;
  for (const auto key : platform_keys) tried += (tried.empty() ? "" : ", ") + std::string(key);
  return std::unexpected(fmt::format("the update manifest has no package for {}", tried));
}

}  // namespace

std::expected<Manifest, std::string> read_manifest(
    std::string_view body, std::span<const std::string_view> platform_keys) {
  // The update host is outside our control, and the manifest is kept and copied on to the pages:
  // a value nested thousands deep would overflow the stack in those copies.
  auto parsed = json_input::parse(body);
  if (!parsed) {
    return std::unexpected(parsed.error().kind == json_input::ParseError::Kind::TooDeep
                               ? fmt::format("the update manifest is {}", json_input::TOO_DEEP)
                               : std::string("the update manifest is not valid JSON"));
  }
  Json manifest = std::move(*parsed);
  if (!manifest.is_object()) {
    return std::unexpected(std::string("the update manifest is not a JSON object"));
  }
  Manifest out;
  out.version = TRY(read_version(manifest));
  out.notes = TRY(optional_text(manifest, "notes"));
  out.pub_date = TRY(optional_text(manifest, "pub_date"));
  // Checked only when present, and kept exactly as written.
  if (out.pub_date && !is_rfc3339(*out.pub_date)) {
    return std::unexpected(fmt::format(
        "the update manifest's `pub_date` `{}` is not an RFC 3339 date", *out.pub_date));
  }
  out.package = TRY(read_package(manifest, platform_keys));
  // Moved in last, once every check has passed; it still holds the keys the struct does not model.
  out.raw = std::move(manifest);
  return out;
}

}  // namespace tarnwick::updates
