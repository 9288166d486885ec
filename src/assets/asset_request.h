#pragma once

#include <string>
#include <string_view>

namespace tarnwick::assets {

// The path a request on the pages' origin asks for, without query, fragment, one trailing "/" and
// the leading "/"; percent escapes decoded, ill-formed UTF-8 as U+FFFD. The bare origin asks for
// "index.html"; a URL of another origin for "".
std::string request_path(std::string_view url);

}  // namespace tarnwick::assets
