#pragma once

#include <string>

namespace tarnwick::shell {

// Where the calling page was served from: the application's own origin, or a remote address.
struct PageOrigin {
  bool local = true;
  std::string url;  // the remote page's address

  static PageOrigin own() { return {}; }
  static PageOrigin remote(std::string url) { return {false, std::move(url)}; }
};

}  // namespace tarnwick::shell
