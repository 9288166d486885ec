#pragma once

#include <string>
#include <string_view>

namespace tarnwick::deep_link {

// What the log keeps of a link: its scheme and host, lower case, so that one-time codes, tokens
// and whatever else a link carries (user part, path, query, fragment, even a bare one) never reach
// it: "tarnwick://auth/callback?code=X" is logged as "tarnwick://auth (rest redacted)",
// "tarnwick://open" as it is. A host holding anything but letters, digits, ".", "-", "_" and the
// brackets and colons of an IPv6 address is redacted too.
std::string loggable_link(std::string_view url);

}  // namespace tarnwick::deep_link
