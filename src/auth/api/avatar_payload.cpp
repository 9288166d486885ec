/*
 * Checks an avatar's content type, then its size estimated from the base64 length, then decodes
 * the data and checks the exact size, giving the decoded byte count.
 */
#include "auth/api/avatar_payload.h"

#include "crypto/base64.h"

namespace tarnwick::auth::api {

error::AppResult<std::size_t> validate_avatar_payload(std::string_view data_base64,
                                                      std::string_view content_type) {
  using error::AppError;
  // The comparison is exact, so "image/PNG" or "image/jpg" is refused.
  if (content_type != "image/png" && content_type != "image/jpeg") {
    return std::unexpected(AppError::invalid("Avatar must be a PNG or JPEG image."));
  }
  const auto too_large = [] {
    return std::unexpected(AppError::invalid("Image is too large. Pick an image under 1 MB."));
  };
  // Refused by its length first, so that an oversized call costs no decoding.
  if (crypto::base64::least_decoded_size(data_base64) > MAX_AVATAR_BYTES) return too_large();
  const auto image = crypto::base64::decode_standard(data_base64);
  if (!image) return std::unexpected(AppError::invalid("Image data is not valid base64."));
  // Exactly 1,048,576 decoded bytes pass, and 1,048,577 fail with the same message as the length
  // check.
  if (image->size() > MAX_AVATAR_BYTES) return too_large();
  return image->size();
}

}  // namespace tarnwick::auth::api
