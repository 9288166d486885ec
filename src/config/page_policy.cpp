/*
 * Builds the content security policy for the app's pages and fits it to one page before it is
 * sent. page_policy fills a fixed template with the deployment hosts and the account origin.
 * apply_page_policy parses that text into a directive map and replaces each nonce placeholder in
 * the page with a fresh random number. It then adds those nonces and the matching hashes to
 * script-src and style-src and writes the map back out as the header.
 */
#include "config/page_policy.h"

#include <fmt/format.h>
#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "shell/page_assets.h"

namespace tarnwick::config {

namespace {

// Deployment values. The images of the release notes and other media come from our content host.
// No page of this build reaches an AI provider, the edge functions or the local development API;
// their directives stay, pointed at hosts of ours. The analytics hosts are those the pages'
// analytics library talks to by default.
constexpr std::string_view CONTENT_HOST = "https://content.tarnwick.app";
constexpr std::string_view EDGE_HOSTS = "https://*.edge.tarnwick.app";
constexpr std::string_view AI_PROVIDER_HOST = "https://ai.tarnwick.app";
constexpr std::string_view LOCAL_API_SERVER = "http://127.0.0.1:8787";
constexpr std::string_view ANALYTICS_INGESTION_HOST = "https://us.i.posthog.com";
constexpr std::string_view ANALYTICS_ASSET_HOST = "https://us-assets.i.posthog.com";

using Directives = std::map<std::string, std::vector<std::string>, std::less<>>;

// Splits on ';' and then on ' ' after trimming spaces from each piece's ends. The first word names
// the directive and the rest are appended to its sources, so a repeated directive merges: "a x; a
// y" gives a with sources x and y.
Directives parse(std::string_view policy) {
  Directives directives;
  std::size_t start = 0;
  // The <= makes the text after the last ';' count; find returns npos there, and min clamps it to
  // the end.
  while (start <= policy.size()) {
    const auto end = std::min(policy.find(';', start), policy.size());
    auto piece = policy.substr(start, end - start);
    while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
    while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
    if (!piece.empty()) {
      std::vector<std::string> words;
      std::size_t word = 0;
      while (word <= piece.size()) {
        const auto space = std::min(piece.find(' ', word), piece.size());
        words.emplace_back(piece.substr(word, space - word));
        word = space + 1;
      }
      auto& sources = directives[words.front()];
      sources.insert(sources.end(), words.begin() + 1, words.end());
    }
    start = end + 1;
  }
  return directives;
}

// Each occurrence of `placeholder` becomes a fresh random number; gives their nonce sources.
std::vector<std::string> fill_nonces(std::string& text, std::string_view placeholder) {
  std::vector<std::string> nonces;
  // The search resumes just past the inserted number, so a number is never rescanned and
  // placeholders are filled left to right.
  for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at)) {
    std::uint64_t value = 0;
    // Each nonce is 64 random bits written in decimal.
    randombytes_buf(&value, sizeof value);
    const auto number = std::to_string(value);
    text.replace(at, placeholder.size(), number);
    at += number.size();
    nonces.push_back("'nonce-" + number + "'");
  }
  return nonces;
}

void admit(Directives& directives, std::string_view name, const std::vector<std::string>& nonces,
           std::span<const PolicyHash> hashes, PolicyHash::Kind kind) {
  const bool has_hash = std::any_of(hashes.begin(), hashes.end(),
                                    [kind](const PolicyHash& hash) { return hash.kind == kind; });
  // A directive is touched only when there is something to admit, so with no nonces and no hashes
  // of this kind it keeps the policy's own sources.
  if (nonces.empty() && !has_hash) return;
  auto& sources = directives[std::string(name)];
  // 'self' is added only when absent, so it never appears twice, and it precedes the nonces and
  // hashes appended here.
  if (std::find(sources.begin(), sources.end(), "'self'") == sources.end()) {
    sources.emplace_back("'self'");
  }
  sources.insert(sources.end(), nonces.begin(), nonces.end());
  for (const auto& hash : hashes) {
    if (hash.kind == kind) sources.emplace_back(hash.source);
  }
}

std::string write(const Directives& directives) {
  std::vector<std::string> written;
  for (const auto& [name, sources] : directives) {
    // A directive with no sources is written as its bare name.
    written.push_back(sources.empty() ? name : fmt::format("{} {}", name, fmt::join(sources, " ")));
  }
  // Directives come out in the map's name order, joined by "; ".
  return fmt::format("{}", fmt::join(written, "; "));
}

}  // namespace

std::string page_policy(std::string_view account_origin) {
  return fmt::format(
      "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
      "img-src 'self' data: blob: {content} {account} {edge} {local}; "
      "media-src 'self' {content}; "
      "connect-src 'self' {origin} {account} {edge} {ai} {local} {ingestion} {analytics_assets}",
      fmt::arg("content", CONTENT_HOST), fmt::arg("account", account_origin),
      fmt::arg("edge", EDGE_HOSTS), fmt::arg("local", LOCAL_API_SERVER),
      fmt::arg("origin", shell::PAGE_ORIGIN), fmt::arg("ai", AI_PROVIDER_HOST),
      fmt::arg("ingestion", ANALYTICS_INGESTION_HOST),
      fmt::arg("analytics_assets", ANALYTICS_ASSET_HOST));
}

PolicedPage apply_page_policy(std::string_view policy, std::string page_text,
                              std::span<const PolicyHash> hashes) {
  auto directives = parse(policy);
  // Script placeholders are filled before style ones; each list holds one nonce source per
  // placeholder replaced.
  const auto script_nonces = fill_nonces(page_text, SCRIPT_NONCE_PLACEHOLDER);
  const auto style_nonces = fill_nonces(page_text, STYLE_NONCE_PLACEHOLDER);
  admit(directives, "script-src", script_nonces, hashes, PolicyHash::Kind::Script);
  admit(directives, "style-src", style_nonces, hashes, PolicyHash::Kind::Style);
  return PolicedPage{std::move(page_text), write(directives)};
}

}  // namespace tarnwick::config
