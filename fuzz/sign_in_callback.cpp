// The sign-in callback address that a `tarnwick:` deep link or the sign-in page hands back, and
// what the log keeps of any deep link.
#include <cstddef>
#include <cstdint>

#include "app/loggable_link.h"
#include "auth/api/callback_url.h"
#include "support/scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = tarnwick::fuzz::as_text(data, size);
  (void)tarnwick::auth::api::parse_callback_url(text);
  (void)tarnwick::deep_link::loggable_link(text);
  return 0;
}
