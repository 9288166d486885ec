#pragma once

#include <cstddef>
#include <string_view>

#include "base/error.h"

namespace tarnwick::auth::api {

// The largest avatar image the service takes, in bytes once decoded (1 MiB; exactly this is fine).
inline constexpr std::size_t MAX_AVATAR_BYTES = 1'048'576;

// Checks an avatar before anything is sent: the content type is exactly "image/png" or
// "image/jpeg", the data is strict standard base64 (see crypto::base64::decode_standard) and it
// decodes to at most MAX_AVATAR_BYTES. Gives the decoded size, or an `Invalid` error with the
// message for the page. Pure; thread-safe.
error::AppResult<std::size_t> validate_avatar_payload(std::string_view data_base64,
                                                      std::string_view content_type);

}  // namespace tarnwick::auth::api
