// The sign-in callback address that a `tarnwick:` deep link or the sign-in page hands back.
#include <cstddef>
#include <cstdint>

#include "auth/api/callback_url.h"
#include "support/scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)tarnwick::auth::api::parse_callback_url(tarnwick::fuzz::as_text(data, size));
  return 0;
}
