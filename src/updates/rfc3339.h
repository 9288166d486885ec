#pragma once

#include <string_view>

namespace tarnwick::updates {

// True when `text` is an RFC 3339 date-time: "YYYY-MM-DDTHH:MM:SS", optional fraction, then "Z"
// or a "+HH:MM" / "-HH:MM" offset ("T" and "Z" in either case), with real calendar dates.
bool is_rfc3339(std::string_view text);

}  // namespace tarnwick::updates
