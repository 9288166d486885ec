#pragma once

#include <string_view>

namespace tarnwick::assets {

// The media type of an answer: from the leading bytes of `body` where they carry a known
// signature, otherwise (and always for SVG) from the ending of `path`; "text/html" when neither
// tells.
std::string_view content_type(std::string_view path, std::string_view body);

}  // namespace tarnwick::assets
