#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::auth::api {

// The account service's origin, fixed at build time: https, no path, no trailing "/".
inline constexpr std::string_view DEFAULT_API_BASE = "https://api.tarnwick.app";

// The base address of every account request: the build-time origin, unless the headless
// `--api-base` launch option replaced it. Thread-safe.
std::string resolve_api_base();

// Development and tests only: replaces the build-time origin for the rest of the process
// (nullopt restores it). Start-up calls it once with the `--api-base` launch option, before any
// request is built; tests point it at their loopback stand-in. Thread-safe.
void set_api_base_override(std::optional<std::string> base);

// `base` without its trailing "/" characters, followed by `path` (which begins with "/").
std::string endpoint_url(std::string_view base, std::string_view path);

}  // namespace tarnwick::auth::api
