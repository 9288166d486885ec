#pragma once

#include <span>
#include <string>
#include <string_view>

#include "config/asset_table.h"

namespace tarnwick::config {

// Written into a page where each of its inline scripts (or style elements) should carry a fresh
// nonce; each occurrence becomes a different random number.
inline constexpr std::string_view SCRIPT_NONCE_PLACEHOLDER = "__TARNWICK_SCRIPT_NONCE__";
inline constexpr std::string_view STYLE_NONCE_PLACEHOLDER = "__TARNWICK_STYLE_NONCE__";

// The content security policy of the pages, naming the account service at `account_origin`
// ("https://host", no path) among the hosts pages may load images from and connect to.
std::string page_policy(std::string_view account_origin);

// An HTML page ready to send: its text with nonces filled in, and the policy header that admits
// its scripts.
struct PolicedPage {
  std::string text;
  std::string header;
};

// Adds to `policy` the page's nonces and `hashes` ('self' first where sources are added). The
// directives come out in an order of their own; their sources keep the policy's order.
PolicedPage apply_page_policy(std::string_view policy, std::string page_text,
                              std::span<const PolicyHash> hashes);

}  // namespace tarnwick::config
