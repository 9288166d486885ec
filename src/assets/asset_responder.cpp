/*
 * Answers each page request from the asset table. It resolves the request path through a list of
 * fallback keys. It runs HTML through the page policy and sends the header that produces. It types
 * every answer from its bytes or path.
 */
#include "assets/asset_responder.h"

#include <optional>

#include "assets/asset_request.h"
#include "assets/content_type.h"
#include "config/page_policy.h"
#include "text/unicode.h"

namespace tarnwick::assets {

namespace {

struct Found {
  std::string key;
  std::string bytes;
};

// A stream that does not decompress counts as missing, so the next candidate gets its chance.
std::optional<Found> look_up(const config::AssetTable& table, const std::string& path) {
  // Keys are tried in order, so "about" tries "/about", "/about.html", "/about/index.html" and
  // then "/index.html". Because the root index comes last, a path that names no file gets the
  // entry page.
  for (auto key :
       {"/" + path, "/" + path + ".html", "/" + path + "/index.html", std::string("/index.html")}) {
    if (auto bytes = table.load(key)) return Found{std::move(key), std::move(*bytes)};
  }
  return std::nullopt;
}

}  // namespace

AssetResponse AssetResponder::answer(std::string_view url) const {
  const auto path = request_path(url);
  AssetResponse response;
  // Added before the lookup, so the error answer carries it too.
  response.headers.emplace_back("Access-Control-Allow-Origin", shell::PAGE_ORIGIN);
  auto found = look_up(*table_, path);
  if (!found) {
    // Reached only when even "/index.html" fails to load; the answer is 500, not 404.
    response.status = 500;
    response.headers.emplace_back("Content-Type", "text/plain");
    response.body = "asset not found: " + path;
    return response;
  }
  std::optional<std::string> policy_header;
  // Decided by the key that was found, not by the request: "about" served from "/about.html" gets
  // the policy.
  if (found->key.ends_with(".html")) {
    const auto hashes = table_->hashes_for_page(found->key);
    auto page =
        config::apply_page_policy(policy_, text::unicode::from_utf8_lossy(found->bytes), hashes);
    found->bytes = std::move(page.text);
    policy_header = std::move(page.header);
  }
  // The type uses the request path, not the found key. "about" has no dot, so it matches no
  // ending; its bytes are sniffed, else it is "text/html".
  response.headers.emplace_back("Content-Type", content_type(path, found->bytes));
  if (policy_header) {
    response.headers.emplace_back("Content-Security-Policy", std::move(*policy_header));
  }
  response.body = std::move(found->bytes);
  return response;
}

}  // namespace tarnwick::assets
