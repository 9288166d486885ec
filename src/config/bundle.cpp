/*
 * Supplies the build settings after checking, with libcurl's URL parser, that the development
 * server address parses, so a malformed constant stops context construction with std::logic_error.
 */
#include "config/bundle.h"

#include <curl/curl.h>

#include <memory>
#include <stdexcept>

namespace tarnwick::config {

namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const noexcept { curl_url_cleanup(url); }
};

void require_url(std::string_view text) {
  const std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (!url) throw std::bad_alloc();
  const std::string owned(text);
  // curl_url_set needs a NUL-terminated string, hence the owned copy of the view.
  if (curl_url_set(url.get(), CURLUPART_URL, owned.c_str(), 0) != CURLUE_OK) {
    throw std::logic_error("invalid development server address: " + owned);
  }
}

}  // namespace

shell::BuildConfig build_settings() {
  require_url(DEV_URL);
  return shell::BuildConfig{.dev_url = std::string(DEV_URL),
                            .frontend_dist = std::string(FRONTEND_DIST)};
}

}  // namespace tarnwick::config
