/*
 * Turns a request URL into the asset path it names.
 */
#include "assets/asset_request.h"

#include "shell/page_assets.h"
#include "text/unicode.h"
#include "text/url.h"

namespace tarnwick::assets {

std::string request_path(std::string_view url) {
  // Trace: the origin followed by "/docs%20a/?q=1" loses "?q=1", then the origin, then the
  // trailing "/". It decodes to "/docs a" and returns "docs a".
  url = url.substr(0, url.find_first_of("?#"));
  auto path = url.starts_with(shell::PAGE_ORIGIN) ? url.substr(shell::PAGE_ORIGIN.size())
                                                  : std::string_view();
  if (path.ends_with('/')) path.remove_suffix(1);
  auto decoded = text::unicode::from_utf8_lossy(text::url::percent_decode(path));
  if (decoded.empty()) return "index.html";
  // Only one leading "/" is removed.
  if (decoded.front() == '/') decoded.erase(0, 1);
  return decoded;
}

}  // namespace tarnwick::assets
